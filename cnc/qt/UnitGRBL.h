#pragma once
// The GRBL window (`TfrmGRBL`, form UnitGRBL.ui): connects to a GRBL controller, shows its state
// and position, jogs and zeroes the machine, runs its system commands, sends typed lines and
// macros, and streams a G-code file; a full and a compact layout. The connection (port, status
// timer and link) lives from the window's showing by the main window's command to its hiding.
// `TGRBLCont` holds the six work-offset buttons and the six macros.
#include "GrblSession.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TfrmGRBL;
}
class QGroupBox;
class QLineEdit;
class QPushButton;

// The work-offset buttons G54 to G59 on the jog group and the six macro lines with their send
// buttons on the macro group; the macros are read from and written back to the section
// "GRBLMacros" of the configuration's ini file (keys "Macro0" to "Macro5").
class TGRBLCont {
public:
    TGRBLCont(QWidget* MdiGroup, QWidget* MacroGroup, std::string IniFileName);
    // Writes the macros back when one was changed, keeping the rest of the file as it is then.
    ~TGRBLCont();
    TGRBLCont(const TGRBLCont&) = delete;
    TGRBLCont& operator=(const TGRBLCont&) = delete;

    std::function<void(int Index)> OnWorkOffset;
    std::function<void(int Index)> OnMacro;

    // Shows the button of Index pressed and the others released.
    void ShowWorkOffset(int Index);
    std::string Macro(int Index) const;
    void EnableMacros(bool Enable);
    bool MacrosChanged() const { return Changed; }

    std::array<QPushButton*, 6> WorkOffsetButtons{};
    std::array<QLineEdit*, 6> MacroEdits{};
    std::array<QPushButton*, 6> MacroButtons{};

private:
    std::string IniFileName;
    bool Changed = false;
};

class TfrmGRBL : public QWidget {
public:
    explicit TfrmGRBL(QWidget* Parent = nullptr);
    ~TfrmGRBL() override;
    TfrmGRBL(const TfrmGRBL&) = delete;
    TfrmGRBL& operator=(const TfrmGRBL&) = delete;

    // The main window's GRBL command: a new connection, then the window shown.
    void ShowWithNewLink();
    // The connection while the window is shown; null otherwise.
    TGrblSession* GrblLink() const { return Session.get(); }
    TGRBLCont* Panel() const { return Cont.get(); }
    bool IsCompact() const { return Compact; }

    // The configuration's ini file that the macros live in.
    std::string MacroIniFile;
    // The folder the file dialog starts in, and the last G-code file written ("Last").
    std::function<std::string()> GCodeFolder;
    std::function<std::string()> LastGCodeFile;
    // The machine's position in the drawing view: started, moved, ended.
    std::function<void()> StartMachineView;
    std::function<void(double X, double Y, double Z)> MoveMachineView;
    std::function<void()> HideMachineView;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void FormShow();
    void FormHide();
    void FillPorts();
    void EnaDisControlli(bool Enable);
    void UpdateControls();
    void GRBLOpenCloseCom(bool KeepClosed);
    void ShowPortClosed();
    void ShowStatus();
    void ChooseFile(const std::string& FileName);
    void sbtGRBLOpenClick();
    void sbtGRBL_WPosClick();
    void sbtGRLBPauseClick();
    void chkGRBLShowGPosClick();
    void chkGRBLCheckClick();
    void sbtGrblCompClick();
    void WorkOffsetClick(int Index);
    void AppendMemo(const QString& Line);
    void DropMemoLines(int Count);

    std::unique_ptr<Ui::TfrmGRBL> ui;
    std::unique_ptr<TGrblSession> Session;
    std::unique_ptr<TGRBLCont> Cont;
    QGroupBox* CompactBox = nullptr;
    bool Compact = false;
    bool MachineViewShown = false;
};
