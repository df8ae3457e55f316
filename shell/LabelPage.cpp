/*
 * Hosts the label page on the tool window's tabLetters tab and keeps one row of edits for each row
 * of the drawing's label. Every step fetches the label again through Label(). The page creates a
 * label of its own only when the drawing has none, and keeps it in Own. Typed values go into the
 * label's rows through ReadRow: when an edit finishes, and before adding or deleting a row,
 * placing a row or applying. BuildRows then rebuilds every row's widgets from the label.
 */
#include "LabelPage.h"

#include "QVCmp.h"
#include "QVFonts.h"
#include "QVFormat.h"
#include "QVGuard.h"
#include "QVKeyFilters.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVVariabili.h"
#include "UnitEtichetta.h"
#include "UnitTesto2.h"
#include "UnitToolWin.h"
#include "ui_LabelPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// Rows stand 94 pixels apart.
constexpr int RowPitch = 94;

QString Text(const char* Key, const char* Fallback)
{
    // An empty translation falls back to the given English text.
    const std::string t = GetLangToolWinCaption(Key);
    return QString::fromStdString(t.empty() ? Fallback : t);
}

template <class T> T* At(T* W, int Left, int Top, int Width, int Height = -1)
{
    W->move(Left, Top);
    // A negative Height takes the widget's size-hint height. show is needed because these widgets
    // have no layout and join a parent that may already be shown.
    W->resize(Width, Height < 0 ? W->sizeHint().height() : Height);
    W->show();
    return W;
}

} // namespace

TLabelPage::TLabelPage(TfrmToolWin& W) : QObject(&W), Window(W), ui(new Ui::LabelPage)
{
    auto* page = new QWidget;
    ui->setupUi(page);
    W.HostPage("tabLetters", page);
    ui->grpLetters->setTitle(Text("grpLetters", "Label"));
    ui->sbtEtiApply->setText(Text("sbtEtiApply", "Apply"));
    connect(ui->sbtEtiAdd, &QPushButton::clicked, this, [this] { EditRows(&TEtichetta::AddRow); });
    connect(ui->sbtEtiDel, &QPushButton::clicked, this, [this] { EditRows(&TEtichetta::DeleteRow); });
    connect(ui->cboEtiFont, &QComboBox::activated, this, [](int I) {
        GuardedCall([I] {
            // An index below 0, or no label, changes nothing.
            if (TEtichetta* l = Label(); l && I >= 0)
                l->FontChanged(I);
        });
    });
    connect(ui->sbtEtiApply, &QPushButton::clicked, this, [this] { GuardedCall([this] { Apply(); }); });
}

void TLabelPage::EditRows(void (TEtichetta::*Edit)())
{
    GuardedCall([this, Edit] {
        if (TEtichetta* l = Label()) {
            // Typed values are read first; otherwise BuildRows would rebuild from the label and
            // lose them.
            ReadRows();
            (l->*Edit)();
            BuildRows();
        }
    });
}

TLabelPage::~TLabelPage()
{
    // The global is cleared only if it still points at the page's own label, which Own frees next;
    // a label that came from a file is left alone.
    if (Own && DrawingLabel == Own.get())
        DrawingLabel = nullptr;
}

TEtichetta* TLabelPage::Label()
{
    return dynamic_cast<TEtichetta*>(DrawingLabel);
}

void TLabelPage::Open()
{
    if (!Label()) {
        // A label made at an earlier Open is reused rather than created again.
        if (!Own)
            Own = TEtichetta::Create(false);
        DrawingLabel = Own.get();
    }
    // A label a drawing file brought is the drawing's label too: its strokes go into the drawing.
    Label()->InOperation = 0;
    ui->cboEtiFont->clear();
    for (const std::string& name : ListStrokeFontNames(ProgramFolder() + "/SFonts"))
        ui->cboEtiFont->addItem(QString::fromStdString(name));
    ui->cboEtiFont->setCurrentIndex(
        std::clamp(Label()->FontIndex, 0, std::max(ui->cboEtiFont->count() - 1, 0)));
    BuildRows();
}

void TLabelPage::FreeRows()
{
    // The pointers go first so nothing refers to widgets that are about to be deleted.
    RowEdits.clear();
    // Direct children only; deleting a child also deletes its own children.
    for (QWidget* w : ui->scrLabelRows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete w;
}

void TLabelPage::BuildRows()
{
    FreeRows();
    TEtichetta* label = Label();
    if (!label)
        return;
    QWidget* box = ui->scrLabelRows;
    // The box is sized for at least one row: 3 rows give 3*94+16 = 298 pixels.
    box->resize(296, std::max(1, label->RowCount()) * RowPitch + 16);
    for (int32_t i = 0; i < label->RowCount(); ++i) {
        const TDatiEtichetta& row = label->Rows[size_t(i)];
        const int d = RowPitch * i;
        // Names such as txtEtiX0 and txtEtiX1 keep each row's controls distinct.
        const auto name = [i](const char* Base) { return QString(Base) + QString::number(i); };
        const auto edit = [&](const char* Base, const std::string& Value, int Left, int Top, int Width) {
            auto* e = At(new QLineEdit(QString::fromStdString(Value), box), Left, Top, Width);
            e->setObjectName(name(Base));
            connect(e, &QLineEdit::editingFinished, this,
                    [this, i] { GuardedCall([this, i] { ReadRow(size_t(i)); }); });
            return e;
        };
        const auto caption = [&](const QString& Caption, int Left, int Top, int Width) {
            At(new QLabel(Caption, box), Left, Top, Width);
        };
        caption("(" + QString::number(i + 1) + ") " + Text("lblEti1", "Text"), 8, 16 + d, 220);
        QLineEdit* text = edit("txtEtiText", row.Text, 8, 32 + d, 280);
        caption(Text("lblEti2", "X"), 8, 58 + d, 20);
        QLineEdit* x = edit("txtEtiX", FormatCoord(row.X), 28, 54 + d, 50);
        InstallKeyFilter(x, SoloNumeriEMeno);
        caption(Text("lblEti3", "Y"), 106, 58 + d, 20);
        QLineEdit* y = edit("txtEtiY", FormatCoord(row.Y), 126, 54 + d, 50);
        InstallKeyFilter(y, SoloNumeriEMeno);
        auto* place = At(new QPushButton(Text("sbtEtiPosXY", "Place"), box), 216, 54 + d, 72, 20);
        place->setObjectName(name("sbtEtiPosXY"));
        connect(place, &QPushButton::clicked, this, [this, i] { GuardedCall([this, i] { PlaceRow(i); }); });
        caption(Text("lblEti4", "Height"), 8, 79 + d, 70);
        QLineEdit* h = edit("txtEtiH", FormatCoord(row.Height), 98, 76 + d, 50);
        InstallKeyFilter(h, SoloNumeriPos);
        caption(Text("lblEti5", "Spacing"), 166, 79 + d, 70);
        QLineEdit* s = edit("txtEtiSp", FormatCoord(row.CharSpacing), 238, 76 + d, 50);
        InstallKeyFilter(s, SoloNumeriPos);
        // The order matters: ReadRow takes e[0] as the text and e[1] to e[4] in the order of its
        // values array.
        RowEdits.push_back({text, x, y, h, s});
    }
}

void TLabelPage::ReadRow(size_t Row)
{
    TEtichetta* label = Label();
    // A row missing from either list is ignored.
    if (!label || Row >= RowEdits.size() || Row >= label->Rows.size())
        return;
    TDatiEtichetta& r = label->Rows[Row];
    const std::vector<QLineEdit*>& e = RowEdits[Row];
    r.Text = e[0]->text().toStdString();
    float* const values[] = {&r.X, &r.Y, &r.Height, &r.CharSpacing};
    for (size_t k = 0; k < 4; ++k) {
        const std::optional<double> v = ParseUserNumber(e[k + 1]->text().toStdString());
        // The same range test applies to all four numbers, X and Y included.
        if (v && TextSizeInRange(*v))
            *values[k] = static_cast<float>(*v);
        else // an empty or broken number keeps the row's value, shown again
            e[k + 1]->setText(QString::fromStdString(FormatCoord(*values[k])));
    }
}

void TLabelPage::ReadRows()
{
    for (size_t i = 0; i < RowEdits.size(); ++i)
        ReadRow(i);
}

void TLabelPage::Apply()
{
    TEtichetta* label = Label();
    if (!label)
        return;
    ReadRows();
    label->ApplyLabel(::Drawing);
}

void TLabelPage::PlaceRow(int32_t Row)
{
    TEtichetta* label = Label();
    if (!label || !CADProgram)
        return;
    ReadRows();
    // The first callback writes the picked point into the row's X and Y edits; the second applies
    // the label.
    StartPlacingRow(
        *CADProgram, *label, Row,
        [this, Row](double X, double Y) {
            // The rows may have been rebuilt since placing began, so the index is checked again.
            if (size_t(Row) >= RowEdits.size())
                return;
            // Text set from code does not emit editingFinished; the point reaches the label at the
            // next ReadRows, such as the one Apply starts with.
            RowEdits[size_t(Row)][1]->setText(QString::fromStdString(FormatCoord(X)));
            RowEdits[size_t(Row)][2]->setText(QString::fromStdString(FormatCoord(Y)));
        },
        [this] { Apply(); });
}
