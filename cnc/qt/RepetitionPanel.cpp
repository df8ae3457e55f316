#include "RepetitionPanel.h"

#include "QVFormat.h"
#include "QVKeyFilters.h"
#include "QVLanguage.h"
#include "UnitParametri.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int WindowGrowth = 160;
// A count above this is no real job, and the output refuses it.
constexpr double MaxCount = 1000000;

struct TShownPanel {
    QPointer<QGroupBox> Box;
    QPointer<QWidget> Window; // the window widened for it
    TParamTrasforma* Params = nullptr;
};
TShownPanel Shown;

// Removes the panel and gives its window back its width; the operation is left as it is.
void FreePanel()
{
    if (Shown.Window)
        Shown.Window->resize(Shown.Window->width() - WindowGrowth, Shown.Window->height());
    delete Shown.Box.data();
    Shown = {};
}

void AddRow(QGroupBox* Box, int Row, const char* Name, const std::string& Value, TKeyFilterProc Filter,
            void (*Take)(TParamTrasforma&, double))
{
    const int top = Row < 2 ? 24 + 24 * Row : 32 + 24 * Row;
    auto* label = new QLabel(QString::fromStdString(GetLangToolWinCaption(Name)), Box);
    label->setObjectName(Name);
    label->setGeometry(8, top, 60, 13);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* edit = new QLineEdit(QString::fromStdString(Value), Box);
    edit->setObjectName(QString(Name).replace(0, 3, "txt"));
    edit->setGeometry(68, top, 60, 21);
    InstallKeyFilter(edit, Filter);
    QObject::connect(edit, &QLineEdit::textEdited, Box, [Take](const QString& Text) {
        const std::optional<double> v = ParseUserNumber(Text.toStdString());
        if (v && Shown.Params)
            Take(*Shown.Params, *v);
    });
}

void TakeCount(int32_t& Count, double V)
{
    if (V >= 1 && V <= MaxCount && V == std::floor(V))
        Count = static_cast<int32_t>(V);
}

} // namespace

void ShowOrHideRepetitionPanel(TParamTrasforma& Params, bool Down, QWidget* Sheet)
{
    if (Down)
        ShowRepetitionPanel(Params, Sheet);
    else
        HideRepetitionPanel(Params);
}

void ShowRepetitionPanel(TParamTrasforma& Params, QWidget* Sheet)
{
    if (Shown.Box && Shown.Box->parentWidget() == Sheet && Shown.Params == &Params) {
        Params.Enabled = 1;
        return;
    }
    if (Shown.Box)
        FreePanel();
    QWidget* window = Sheet->window();
    window->resize(window->width() + WindowGrowth, window->height());
    auto* box = new QGroupBox(QString::fromStdString(GetLangToolWinCaption("grpCncXform")), Sheet);
    box->setObjectName("grpCncXform");
    box->setFixedSize(140, 258);
    // A page laid out on a grid gets the panel as a column of its own, so the page's fields
    // make room for it instead of lying under it. The column is taken once per page.
    if (auto* grid = qobject_cast<QGridLayout*>(Sheet->layout())) {
        QVariant column = Sheet->property("repetitionColumn");
        if (!column.isValid()) {
            column = grid->columnCount();
            Sheet->setProperty("repetitionColumn", column);
        }
        grid->addWidget(box, 0, column.toInt(), std::max(1, grid->rowCount()), 1, Qt::AlignTop);
    } else {
        box->move(360, 8);
    }
    AddRow(box, 0, "lblCncXformXStep", std::to_string(Params.CountX), SoloNumeriInteri,
           [](TParamTrasforma& P, double V) { TakeCount(P.CountX, V); });
    AddRow(box, 1, "lblCncXformXDelta", FormatCoord(Params.DeltaX), SoloNumeriEMeno,
           [](TParamTrasforma& P, double V) { P.DeltaX = V; });
    AddRow(box, 2, "lblCncXformYStep", std::to_string(Params.CountY), SoloNumeriInteri,
           [](TParamTrasforma& P, double V) { TakeCount(P.CountY, V); });
    AddRow(box, 3, "lblCncXformYDelta", FormatCoord(Params.DeltaY), SoloNumeriEMeno,
           [](TParamTrasforma& P, double V) { P.DeltaY = V; });
    box->show();
    Shown = {box, window, &Params};
    // The operation may go while its panel shows (the tool window frees a new one it hides):
    // the panel then goes with it.
    TParamTrasforma::OnGone = [](const TParamTrasforma* Gone) {
        if (Gone == Shown.Params)
            FreePanel();
    };
    Params.Enabled = 1;
}

void HideRepetitionPanel(TParamTrasforma& Params)
{
    if (!Shown.Box || Shown.Params != &Params)
        return;
    FreePanel();
    Params.Enabled = 0;
}

void CloseRepetitionPanel()
{
    if (Shown.Box)
        FreePanel();
}

QGroupBox* RepetitionPanel()
{
    return Shown.Box.data();
}
