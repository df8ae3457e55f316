/*
 * Builds the two text pages of the tool window, one for TrueType fonts and one for stroke fonts,
 * and hosts them on its sheets. Both pages write their height, spacings, angle, font and
 * resolution into the shared Testo2Container, then convert the memo's lines into a container that
 * the interaction program starts placing. Edits convert again at once only while their page shows.
 * Plain widgets on the forms get glyph previews through an event filter.
 */
#include "TextPages.h"

#include "CADExceptions.h"
#include "QVContainer.h"
#include "QVFonts.h"
#include "QVFormat.h"
#include "QVGuard.h"
#include "QVKeyFilters.h"
#include "QVLanguage.h"
#include "QVPatterns.h"
#include "QVPrg2D.h"
#include "QVVariabili.h"
#include "ShellMessages.h"
#include "UnitTesto2.h"
#include "UnitToolWin.h"
#include "ui_TextSLPage.h"
#include "ui_TextTTPage.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// Paints a glyph preview on a plain widget of the form.
class TGlyphPreview : public QObject {
public:
    // Parented to Box, the filter is freed with the widget it paints.
    TGlyphPreview(QWidget* Box, std::function<void(QWidget&, QPainter&)> Paint)
        : QObject(Box), Box(Box), Paint(std::move(Paint))
    {
        Box->installEventFilter(this);
    }
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Returning true keeps the widget's own painting out; every other event goes on as usual.
        if (Watched == Box && Event->type() == QEvent::Paint) {
            GuardedCall([this] {
                QPainter p(Box);
                p.fillRect(Box->rect(), Qt::white);
                Paint(*Box, p);
            });
            return true;
        }
        return false;
    }

private:
    QWidget* Box;
    std::function<void(QWidget&, QPainter&)> Paint;
};

void Square(QPainter& P, int X, int Y, int Half)
{
    P.setPen(Qt::green);
    P.drawRect(X - Half, Y - Half, 2 * Half, 2 * Half);
}

// The glyph's strokes scaled into the box with a margin of 10 pixels, Y up; a red line each and
// a green square at each start.
void PaintTrueTypeGlyph(QWidget& Box, QPainter& P, const std::string& Family, uint32_t Code)
{
    TTTFConv conv;
    conv.SetFont(Family);
    conv.SetResolution(Testo2Container.Resolution);
    const std::unique_ptr<TStrokeCollection> strokes = conv.GetCharStrokes(Code);
    if (!strokes)
        return;
    const TStrokeBounds r = strokes->GetBounds();
    const int w = Box.width(), h = Box.height();
    // The extents count both end pixels, so a zero-width glyph still gives a finite scale. For a
    // 220×120 box and bounds 0..99 by 0..199, s = min(200/100, 100/200) = 0.5, which keeps the
    // aspect.
    const double s =
        std::min(double(w - 20) / (r.Right - r.Left + 1), double(h - 20) / (r.Bottom - r.Top + 1));
    const auto x = [&](int32_t X) { return int(std::lround((X - r.Left) * s)) + 10; };
    // Y is flipped: Y = Top lands 10 pixels above the bottom row, at h - 11.
    const auto y = [&](int32_t Y) { return h - (int(std::lround((Y - r.Top) * s)) + 10) - 1; };
    for (const TStroke& st : strokes->Strokes) {
        P.setPen(Qt::red);
        P.drawLine(x(st.X1), y(st.Y1), x(st.X2), y(st.Y2));
        Square(P, x(st.X1), y(st.Y1), 2);
    }
}

// The current stroke font's glyph at 100 pixels to the unit, its base line 110 pixels down.
void PaintStrokeGlyph(QPainter& P, uint8_t Code)
{
    const TVectFont* font = nullptr;
    try {
        // With no font in the current slot, the preview stays white.
        font = CADCoreFindFontByIndex(Testo2Container.CurrentFont);
    } catch (const ECADObjClassNotFound&) {
        return;
    }
    const TVectChar* glyph = font->GetChar(Code);
    if (!glyph)
        return;
    for (int32_t i = 0; i < glyph->StrokesCount(); ++i) {
        const TPointsSet2D* stroke = glyph->GetStroke(i);
        if (!stroke)
            continue;
        const auto& pts = stroke->Points();
        for (size_t k = 1; k < pts.size(); ++k) {
            // A point (0.5, 0.3) is drawn at (50, 80), so Y goes up from the base line at 110.
            const QPoint a(int(std::lround(100 * pts[k - 1].X)), int(std::lround(110 - 100 * pts[k - 1].Y)));
            const QPoint b(int(std::lround(100 * pts[k].X)), int(std::lround(110 - 100 * pts[k].Y)));
            P.setPen(Qt::red);
            P.drawLine(a, b);
            // Unlike the TrueType preview, the square marks each segment's end point.
            Square(P, b.x(), b.y(), 2);
        }
    }
}

// Starts placing the text: the last one placing is cancelled first; no strokes, nothing.
void Place(std::unique_ptr<TContainer2D> Text)
{
    if (!CADProgram)
        return;
    // The cancel goes out before the emptiness check, so an empty text still ends any placing that
    // was under way.
    CADProgram->SendUserEvent(ueCancel);
    if (!Text || Text->Objects.Count() == 0)
        return;
    StartPlacing(*CADProgram, std::move(Text));
}

} // namespace

// The connections and filters are parented to this object, itself a child of the tool window, so
// they go with it.
TTextPages::TTextPages(TfrmToolWin& W)
    : QObject(&W), Window(W), TT(new Ui::TextTTPage), SL(new Ui::TextSLPage)
{
    TTPage = new QWidget;
    TT->setupUi(TTPage);
    W.HostPage("tabTextTT", TTPage);
    SLPage = new QWidget;
    SL->setupUi(SLPage);
    W.HostPage("tabTextSL", SLPage);
    ConnectTrueType();
    ConnectStrokeText();
}

TTextPages::~TTextPages() = default;

// Splits on '\n' only. An empty memo gives one empty line, and "a\nb\n" gives "a", "b" and "".
std::vector<std::string> TTextPages::Lines(const QString& Text)
{
    std::vector<std::string> lines;
    for (const QString& l : Text.split('\n'))
        lines.push_back(l.toStdString());
    return lines;
}

void TTextPages::SetFamily(const std::string& F)
{
    FFamily = F;
    TT->lblTTChar->setFont(QFont(QString::fromStdString(F), 28));
    TT->PBoxTT->update();
}

// ControlsReady and both visibilities must hold, so a change made while the controls are filled,
// or while the page is hidden, stores values without converting.
bool TTextPages::Showing(bool TrueType) const
{
    QWidget* page = TrueType ? TTPage : SLPage;
    return ControlsReady && Window.isVisible() && page->isVisible();
}

std::array<QLineEdit*, 4> TTextPages::ValueEdits(bool TrueType) const
{
    if (TrueType)
        return {TT->txtAltTT, TT->txtHSpaTT, TT->txtVSpaTT, TT->txtRotTT};
    return {SL->txtAltSL, SL->txtHSpaSL, SL->txtVSpaSL, SL->txtRotSL};
}

void TTextPages::ConnectValues(bool TrueType)
{
    const std::array<QLineEdit*, 4> edits = ValueEdits(TrueType);
    for (QLineEdit* e : edits) {
        // Height and spacings are sizes; only the angle may be negative.
        InstallKeyFilter(e, e == edits[3] ? SoloNumeriEMeno : SoloNumeriPos);
        connect(e, &QLineEdit::textChanged, this, [this, TrueType] { ValueChanged(TrueType); });
    }
    connect(TrueType ? TT->TntMemoTT : SL->MemoSL, &QPlainTextEdit::textChanged, this, [this, TrueType] {
        if (Showing(TrueType))
            GuardedCall([this, TrueType] { TrueType ? ConvertTrueType() : ConvertStrokeText(); });
    });
}

void TTextPages::ConnectTrueType()
{
    Ui::TextTTPage& f = *TT;
    ConnectValues(true);
    f.lblTTChar->setFont(QFont(QString::fromStdString(FFamily), 28));
    new TGlyphPreview(f.PBoxTT,
                      [this](QWidget& Box, QPainter& P) { PaintTrueTypeGlyph(Box, P, FFamily, 'b'); });
    connect(f.sbtTextTT, &QPushButton::clicked, this, [this] { ChooseFont(); });
    // The spin box and the slider set each other. The loop stops because Qt emits valueChanged
    // only when the value actually changes.
    connect(f.sedApprFont, &QSpinBox::valueChanged, this, [this](int V) {
        GuardedCall([this, V] {
            Testo2Container.SetResolution(V);
            TT->trkBarTT->setValue(V);
            TT->PBoxTT->update();
            if (Showing(true))
                ConvertTrueType();
        });
    });
    connect(f.trkBarTT, &QSlider::valueChanged, this, [this](int V) { TT->sedApprFont->setValue(V); });
    connect(f.sbtOkTT, &QPushButton::clicked, this, [this] { GuardedCall([this] { ConvertTrueType(); }); });
    connect(f.sbtCancelTT, &QPushButton::clicked, this, [this] { Window.hide(); });
}

void TTextPages::ConnectStrokeText()
{
    Ui::TextSLPage& f = *SL;
    ConnectValues(false);
    // The fonts in the slots they were registered in at start.
    for (const std::string& name : ListStrokeFontNames(ProgramFolder() + "/SFonts"))
        f.cboTextSL->addItem(QString::fromStdString(name));
    if (f.cboTextSL->count() > 0)
        f.cboTextSL->setCurrentIndex(0);
    new TGlyphPreview(f.pBoxSL, [](QWidget&, QPainter& P) { PaintStrokeGlyph(P, 'b'); });
    connect(f.cboTextSL, &QComboBox::currentIndexChanged, this, [this](int I) {
        GuardedCall([this, I] {
            if (I < 0)
                return;
            // Combo rows count from 0 and font slots from 1: row 2 selects slot 3.
            Testo2Container.CurrentFont = static_cast<int16_t>(I + 1);
            SL->pBoxSL->update();
            if (Showing(false))
                ConvertStrokeText();
        });
    });
    connect(f.sbtOkSL, &QPushButton::clicked, this, [this] { GuardedCall([this] { ConvertStrokeText(); }); });
    connect(f.sbtCancelSL, &QPushButton::clicked, this, [this] { Window.hide(); });
}

void TTextPages::ChooseFont()
{
    // A failing dialog or conversion leaves the page as it was, without a word.
    try {
        const std::optional<std::string> family = AskFontFamily(FFamily);
        // A cancelled dialog returns no family and leaves the font as it was.
        if (!family)
            return;
        SetFamily(*family);
        ConvertTrueType();
    } catch (...) {
    }
}

void TTextPages::ApplyValues(bool TrueType)
{
    QLineEdit* const edits[] = {
        TrueType ? TT->txtAltTT : SL->txtAltSL, TrueType ? TT->txtHSpaTT : SL->txtHSpaSL,
        TrueType ? TT->txtVSpaTT : SL->txtVSpaSL, TrueType ? TT->txtRotTT : SL->txtRotSL};
    void (TTesto2Container::*const setters[])(double) = {
        &TTesto2Container::SetHeight, &TTesto2Container::SetCharSpacing, &TTesto2Container::SetLineSpacing,
        &TTesto2Container::SetAngle};
    // Each edit is applied on its own. A text that does not parse, or parses to NaN or infinity,
    // keeps that setting's earlier value while the others still take theirs.
    for (size_t i = 0; i < 4; ++i)
        if (const std::optional<double> v = ParseUserNumber(edits[i]->text().toStdString());
            v && std::isfinite(*v))
            (Testo2Container.*setters[i])(*v);
}

void TTextPages::ValueChanged(bool TrueType)
{
    GuardedCall([this, TrueType] {
        ApplyValues(TrueType);
        if (!Showing(TrueType))
            return;
        if (TrueType)
            ConvertTrueType();
        else
            ConvertStrokeText();
    });
}

void TTextPages::OpenTrueType()
{
    ApplyValues(true);
    // The resolution comes from the spin box directly, since its signal fires only on a change and
    // the container may hold another value.
    Testo2Container.SetResolution(TT->sedApprFont->value());
    TT->lblTTChar->setText("Abc");
    ConvertTrueType();
}

void TTextPages::OpenStrokeText()
{
    ApplyValues(false);
    if (SL->cboTextSL->currentIndex() >= 0)
        Testo2Container.CurrentFont = static_cast<int16_t>(SL->cboTextSL->currentIndex() + 1);
    TT->lblTTChar->setText("Abc");
    ConvertStrokeText();
}

void TTextPages::ConvertTrueType()
{
    // Place cancels any text still being placed, even when the conversion yields nothing.
    Place(Testo2Container.TTFToContainer(Lines(TT->TntMemoTT->toPlainText()), FFamily));
}

void TTextPages::ConvertStrokeText()
{
    std::unique_ptr<TContainer2D> text;
    try {
        // With no font registered in the current slot, text stays null and Place only cancels.
        text = Testo2Container.StrokeFontToContainer(Lines(SL->MemoSL->toPlainText()));
    } catch (const ECADObjClassNotFound&) {
        // No stroke font in that slot: nothing to write with.
    }
    Place(std::move(text));
}
