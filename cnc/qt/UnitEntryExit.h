#pragma once
// The small dialogs that edit what the machining pages only summarise on a button: the milling
// lead-in and lead-out, the lathe entry and exit moves (a length and one of eight directions)
// and the lathe insert's geometry. Built in code at the tool window's place; the caller shows
// them modally and reads the result.
#include "QVTypes.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QComboBox;
class QLineEdit;
class QRadioButton;
class TDatiUtTornio;
class TParametriOperazione;

// The frame of the three: a fixed-size form with its close button.
class TBaseEntryExit : public QDialog {
public:
    TBaseEntryExit(QWidget* Parent, int Width, int Height, int CaptionKey);

protected:
    QWidget* CloseButton = nullptr;
};

// Milling lead-in (0) and lead-out (1): a kind (0 none, 1 line, 2 arc) and a length each.
class TFresaEntryExit : public TBaseEntryExit {
public:
    TFresaEntryExit(QWidget* Parent, const TParametriOperazione& Params);

    int32_t GetKind(int Index) const;
    // The length typed; Old when the text is no number ("", ".", "1.2.").
    double GetValue(int Index, double Old) const;
    // The lead-in's kind and length into the lead-out ("->").
    void CopyEntryToExit();
    // Kinds and lengths into the parameters; a length that is no number keeps its old value.
    void Store(TParametriOperazione& Params) const;

private:
    std::array<QComboBox*, 2> FKind{};
    std::array<QLineEdit*, 2> FValue{};
};

// A lathe entry or exit move: its length in an edit, its direction chosen among eight buttons
// (k x 45 degrees), drawn as an arrow. The move's own angle is shown, with the button nearest to
// it, until the user picks a direction: a move between two buttons is never turned by opening
// and closing the dialog.
class TLatEntryExit : public TBaseEntryExit {
public:
    // Exit false: the entry move (texts 3010, 3011), true: the exit move (3020, 3021).
    TLatEntryExit(QWidget* Parent, bool Exit, const TVector2D& Move);

    // The move: the length turned counter-clockwise by the angle shown. The move as it was when
    // the user changed neither, or typed a length that is no number.
    TVector2D GetMove() const;
    // The button of direction K chosen, as a click does.
    void DirectionClicked(int K);
    int Direction() const { return FDirection; }

protected:
    void showEvent(QShowEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    TVector2D FMove;
    int FDirection = 0;
    // Degrees counter-clockwise from the X axis: the move's own, then the one picked.
    double FAngleDegrees = 0;
    bool FPicked = false;
    QString FShownLength;
    QLineEdit* FLength = nullptr;
    QLineEdit* FAngle = nullptr;
    std::array<QRadioButton*, 8> FButtons{};
};

// The lathe insert: name, shape, nose radius, the two edges' widths and angles and the side,
// written into the tool at each change (no cancel), with a sketch of the insert.
class TLatToolGeoDef : public TBaseEntryExit {
public:
    TLatToolGeoDef(QWidget* Parent, TDatiUtTornio& Tool);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    // An edit changed: its field takes the value; a text that is no number changes nothing.
    void FieldChanged(int Tag, const QString& Text);

    TDatiUtTornio& FTool;
    bool FBuilt = false;
};
