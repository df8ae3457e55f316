/*
 * Asks where an operation's toolpath should go, into the drawing or into a DXF file, and then puts
 * it there. RunToolpathToGeometry runs TTLP2Geo modally. While the dialog is open, the radio
 * buttons write the shared Tlp2DXF flag and the file button writes AppConfig->FilePath_T2Dxf. Only
 * the OK button sets OK. After exec the command reads those shared values: ToolpathToDxf wraps
 * each curve in TCurveAdapter for the DXF exporter, and otherwise the operation draws itself into
 * the drawing.
 */
#include "UnitTLP2Geo.h"

#include "QVCmp.h"
#include "QVDXFExport.h"
#include "QVFileDialog.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVVariabili.h"
#include "UnitConfig.h"
#include "UnitOpManager.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString Text(int Key)
{
    return QString::fromStdString(GetLangString(Key));
}

// A toolpath curve as the DXF export reads it.
class TCurveAdapter : public TToolpathCurve3D {
public:
    // Holds a reference, not a copy, so the adapter must not outlive the curve. ToolpathToDxf
    // keeps this true by using its adapters only during the export.
    explicit TCurveAdapter(const TCurva3d& C) : Curve(C) {}
    size_t VertexCount() const override { return Curve.Vertices.size(); }
    const TAVertice3d& Vertex(size_t Index) const override { return Curve.Vertices[Index]; }

private:
    const TCurva3d& Curve;
};

} // namespace

TTLP2Geo::TTLP2Geo(QWidget* Parent, TQV_01Cmp2D& Drawing, std::function<void()> LayerDialog)
    : QDialog(Parent), FDrawing(Drawing), FLayerDialog(std::move(LayerDialog))
{
    setObjectName("TLP2Geo");
    setWindowTitle(Text(2870));
    resize(300, 220);
    if (Parent)
        move(Parent->x() + 10, Parent->y() + 10);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(Text(2871), this);
    auto* g = new QVBoxLayout(group);
    FLayer = new QRadioButton(Text(2872), group);
    FLayer->setObjectName("rbtTlpLayer");
    FDxf = new QRadioButton(Text(2873), group);
    FDxf->setObjectName("rbtTlpDxf");
    // A folder without a file name: the file "t.dxf" in it.
    if (AppConfig && (AppConfig->FilePath_T2Dxf.empty() || AppConfig->FilePath_T2Dxf.back() == '/'))
        AppConfig->FilePath_T2Dxf += "t.dxf";
    FFile = new QPushButton(group);
    FFile->setObjectName("sbtTlpFile");
    FLayerButton = new QPushButton(group);
    FLayerButton->setObjectName("sbtTlpLayer");
    // The casts give the initializer list a single element type. The order here is the order in
    // the group: the two choices, the file button, then the layer button.
    for (QWidget* w : {static_cast<QWidget*>(FLayer), static_cast<QWidget*>(FDxf),
                       static_cast<QWidget*>(FFile), static_cast<QWidget*>(FLayerButton)})
        g->addWidget(w);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(Text(2876), this);
    ok->setObjectName("sbtTlpOk");
    auto* cancel = new QPushButton(Text(2877), this);
    cancel->setObjectName("sbtTlpCancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(FLayer, &QRadioButton::clicked, this, [this] { TargetClicked(false); });
    connect(FDxf, &QRadioButton::clicked, this, [this] { TargetClicked(true); });
    connect(FFile, &QPushButton::clicked, this, [this] { GuardedCall([&] { FileClicked(); }); });
    connect(FLayerButton, &QPushButton::clicked, this, [this] { GuardedCall([&] { LayerClicked(); }); });
    // OK is set before accept so the caller can tell a confirmation apart from Cancel or closing
    // the window, which both leave it false.
    connect(ok, &QPushButton::clicked, this, [this] {
        OK = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowFile();
    ShowLayer();
}

// Each showing restores the last choice. setChecked emits no clicked signal, so TargetClicked is
// called by hand to enable or disable the file button.
void TTLP2Geo::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // The last choice, as if clicked.
    (Tlp2DXF ? FDxf : FLayer)->setChecked(true);
    TargetClicked(Tlp2DXF);
}

// The shared flag changes at once, so a choice made before Cancel is kept for the next time the
// dialog opens.
void TTLP2Geo::TargetClicked(bool Dxf)
{
    Tlp2DXF = Dxf;
    FFile->setEnabled(Dxf);
}

void TTLP2Geo::ShowFile()
{
    const QString path = AppConfig ? QString::fromStdString(AppConfig->FilePath_T2Dxf) : QString();
    const QString caption = Text(2875) + " ";
    // The path is cut in the middle to fit beside the caption, with at least 60 pixels. At width
    // 300 and a caption 100 pixels wide it gets 140. The tooltip keeps the whole path.
    const int room = std::max(60, width() - 60 - QFontMetrics(FFile->font()).horizontalAdvance(caption));
    FFile->setText(caption + QFontMetrics(FFile->font()).elidedText(path, Qt::ElideMiddle, room));
    FFile->setToolTip(path);
}

void TTLP2Geo::ShowLayer()
{
    FLayerButton->setText(Text(2874) + " " + QString::number(FDrawing.CurrentLayer));
}

void TTLP2Geo::FileClicked()
{
    if (!AppConfig)
        return;
    TFileDialogRequest request;
    request.Save = true;
    request.Start = AppConfig->FilePath_T2Dxf;
    request.Filter = "Dxf files (*.dxf *.DXF)";
    request.DefaultSuffix = "dxf";
    // An empty name, as when the file dialog is dismissed, keeps the old path.
    const std::string name = AskFileName(request);
    if (name.empty())
        return;
    AppConfig->FilePath_T2Dxf = name;
    ShowFile();
}

void TTLP2Geo::LayerClicked()
{
    if (FLayerDialog)
        FLayerDialog();
    ShowLayer();
}

void ToolpathToDxf(const TOpManagerField& Op, const std::string& FileName, TQV_01Cmp2D& Drawing)
{
    std::vector<TCurveAdapter> adapters;
    adapters.reserve(Op.Curves.size());
    for (const auto& c : Op.Curves)
        adapters.emplace_back(*c);
    std::vector<const TToolpathCurve3D*> curves;
    // Pointers are taken only after all adapters exist, so no later growth of the vector can move
    // them.
    for (const TCurveAdapter& a : adapters)
        curves.push_back(&a);
    TDXF2DExport dxf(FileName, &Drawing);
    // The layer index is cut to a byte, so only the low eight bits of the current layer count:
    // layer 260 reads layer 4.
    const std::string layer = Drawing.Layers.GetLayer(static_cast<uint8_t>(Drawing.CurrentLayer & 0xFF)).Name;
    dxf.Export(curves, layer);
    dxf.Finish();
}

bool RunToolpathToGeometry(QWidget* Parent, TOpManagerField& Op, TQV_01Cmp2D& Drawing,
                           std::function<void()> LayerDialog)
{
    if (Op.OpType == otLaserEngrave)
        return false;
    TTLP2Geo dialog(Parent, Drawing, std::move(LayerDialog));
    dialog.exec();
    if (!dialog.OK)
        return false;
    // Without AppConfig there is no file name, so a DXF choice falls back to the drawing.
    if (Tlp2DXF && AppConfig)
        ToolpathToDxf(Op, AppConfig->FilePath_T2Dxf, Drawing);
    else
        Op.ToolpathToGeometry(Drawing);
    return true;
}
