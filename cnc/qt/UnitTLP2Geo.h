#pragma once
// Where an operation's toolpath goes when it is turned into geometry: into the drawing as lines
// and arcs on the current layer, or into an R12 DXF file. The dialog remembers the last choice
// (Tlp2DXF) and the file (TAppConfig::FilePath_T2Dxf).
#include <QDialog>

#include <functional>
#include <string>

class QAbstractButton;
class QPushButton;
class QRadioButton;
class TOpManagerField;
class TQV_01Cmp2D;

class TTLP2Geo : public QDialog {
public:
    // LayerDialog opens the layer dialog (which may change the current layer).
    TTLP2Geo(QWidget* Parent, TQV_01Cmp2D& Drawing, std::function<void()> LayerDialog);

    // The user confirmed.
    bool OK = false;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void TargetClicked(bool Dxf);
    void FileClicked();
    void LayerClicked();
    void ShowFile();
    void ShowLayer();

    TQV_01Cmp2D& FDrawing;
    std::function<void()> FLayerDialog;
    QRadioButton* FLayer = nullptr;
    QRadioButton* FDxf = nullptr;
    QPushButton* FFile = nullptr;
    QPushButton* FLayerButton = nullptr;
};

// The operation's toolpath as an R12 DXF file, its entities on a layer named after the drawing's
// current layer. Failures (the file cannot be written) reach the caller; the old file then stays.
void ToolpathToDxf(const TOpManagerField& Op, const std::string& FileName, TQV_01Cmp2D& Drawing);
// The toolpath-to-geometry command on Op: nothing for laser engraving; else the dialog, and when
// it is confirmed the toolpath into the file or the drawing. True when something was made.
bool RunToolpathToGeometry(QWidget* Parent, TOpManagerField& Op, TQV_01Cmp2D& Drawing,
                           std::function<void()> LayerDialog);
