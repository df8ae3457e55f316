/*
 * Runs a tool dialog over one operation's chains: a list numbered with closed or open, a scroll
 * bar that moves a closed chain's start, deletion together with the chain's tabs, and drag
 * reordering. FChains mirrors the list's rows; a drag reorders only them, and the operation's own
 * order changes when the dialog hides. A chain pointer is checked with Holds against the
 * operation's chains before it is used. FUpdating silences the list's and bar's handlers while the
 * code itself changes them.
 */
#include "UnitChainSet.h"
#include "ui_ChainSet.h"

#include "ListDragReorder.h"
#include "QVCmp.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVScene.h"
#include "QVVariabili.h"
#include "SceneNodes.h"
#include "UnitConfig.h"
#include "UnitOpManager.h"
#include "UnitTabOps.h"

#include <QComboBox>
#include <QTimer>

#include <algorithm>

TfrmChainSet::TfrmChainSet(QWidget* Parent)
    : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::ChainSet>())
{
    ui->setupUi(this);
    ui->lsvChain->addAction(ui->mnuDelSelChain);
    new TListDragReorder(*ui->lsvChain, [this](int From, int To) { ChainDrop(From, To); });
    connect(ui->lsvChain, &QListWidget::currentRowChanged, this,
            [this](int Row) { GuardedCall([&] { lsvChainClick(Row); }); });
    connect(ui->ScrollBar1, &QScrollBar::valueChanged, this,
            [this](int Position) { GuardedCall([&] { ScrollBar1Change(Position); }); });
    connect(ui->sbtDelSelChain, &QPushButton::clicked, this,
            [this] { GuardedCall([&] { mnuDelSelChainClick(); }); });
    connect(ui->mnuDelSelChain, &QAction::triggered, this,
            [this] { GuardedCall([&] { mnuDelSelChainClick(); }); });
    // Closing hides the dialog, and hideEvent then lets go of the chains.
    connect(ui->sbtOk, &QPushButton::clicked, this, &QDialog::close);
}

TfrmChainSet::~TfrmChainSet() = default;

void TfrmChainSet::ShowFor(TOpManagerField& Op)
{
    // FormShow rebuilds everything for Op before the dialog shows.
    FOp = &Op;
    FormShow();
    show();
    raise();
}

void TfrmChainSet::FormShow()
{
    FUpdating = true;
    FSelected = nullptr;
    FHighlighted = nullptr;
    FChains.clear();
    ui->lsvChain->clear();
    // Row i holds chain i, numbered from 1.
    for (int32_t i = 0; FOp && i < FOp->Chains.Count(); ++i) {
        TCatena& c = FOp->Chains.Chain(i);
        FChains.push_back(&c);
        ui->lsvChain->addItem(QString::number(i + 1) + " " +
                              QString::fromStdString(GetLangString(c.Closed ? 718 : 719)));
    }
    ui->ScrollBar1->setEnabled(false);
    FOrderChanged = false;
    FUpdating = false;
}

void TfrmChainSet::Highlight(TCatena* Chain)
{
    // A chain the operation no longer holds is left unpainted.
    const auto paint = [this](TCatena* C, int32_t Colour) {
        if (!C || !Holds(C))
            return;
        if (auto* strip = static_cast<TLineStrip*>(C->PathLines.Get()))
            strip->SetColor(SceneColorFromTColor(static_cast<uint32_t>(Colour)));
    };
    // The previous chain gets the chain colour back and the new one the G2 colour; without a
    // configuration these are 0xFF0000 and 0x0000FF.
    paint(FHighlighted, AppConfig ? AppConfig->ChainColor : 0xFF0000);
    FHighlighted = Chain;
    paint(FHighlighted, AppConfig ? AppConfig->ToolPathG2Color : 0x0000FF);
    if (DrawingView) {
        if (DrawingView->ChainGroup)
            DrawingView->ChainGroup->SetDirty();
        DrawingView->Repaint();
    }
}

bool TfrmChainSet::Holds(const TCatena* Chain) const
{
    if (!FOp)
        return false;
    const auto& items = FOp->Chains.Items;
    return std::any_of(items.begin(), items.end(), [&](const auto& c) { return c.get() == Chain; });
}

void TfrmChainSet::lsvChainClick(int Row)
{
    if (FUpdating)
        return;
    // A row outside FChains, such as -1 after a clear, selects nothing.
    FSelected =
        Row >= 0 && Row < static_cast<int>(FChains.size()) ? FChains[static_cast<size_t>(Row)] : nullptr;
    if (!Holds(FSelected))
        FSelected = nullptr;
    Highlight(FSelected);
    FUpdating = true;
    // A chain with Count 5 gives the bar positions 0 to 4; the bar is enabled for closed chains
    // only.
    ui->ScrollBar1->setMaximum(FSelected ? std::max(0, FSelected->Count() - 1) : 0);
    ui->ScrollBar1->setValue(0);
    ui->ScrollBar1->setEnabled(FSelected && FSelected->Closed);
    FLastPosition = 0;
    FUpdating = false;
}

void TfrmChainSet::ScrollBar1Change(int Position)
{
    if (FUpdating || !Holds(FSelected))
        return;
    // Only the step from the last position counts, not the position itself.
    const int d = Position - FLastPosition;
    if (d == 0)
        return;
    // A closed chain repeats its start at its end: it has Count - 1 places to start from.
    const int shift = d > 0 ? d : (FSelected->Count() - 1) - std::abs(d);
    // A step back of d becomes a forward shift of Count - 1 - |d|: with Count 5, going from 2 to 1
    // shifts by 3.
    FLastPosition = Position;
    FSelected->SetStartIndex(shift);
    // The old marks go, and the direction mark is drawn on the operation's compensation side, 0
    // when no callback gives one.
    FSelected->ClearMarks();
    if (DrawingView && FOp) {
        const int side = CompensationSide ? CompensationSide() : 0;
        FSelected->DrawDirectionMark(*DrawingView, FOp->Chains.Reversed != 0, side);
    }
}

void TfrmChainSet::mnuDelSelChainClick()
{
    if (!Holds(FSelected))
        return;
    // The row is found before the chain is freed, and the selection and highlight pointers are
    // cleared so nothing refers to it afterwards.
    const int row = static_cast<int>(std::find(FChains.begin(), FChains.end(), FSelected) - FChains.begin());
    const TCatena* chain = FSelected;
    FSelected = nullptr;
    if (FHighlighted == chain)
        FHighlighted = nullptr;
    // Its holding tabs go with it: a tab without its chain has nowhere to stand.
    DeleteChain(::Drawing, FOp->Chains, FOp->Params->Tabs, *chain);
    // FChains and the list drop the same row, which keeps them in step.
    FChains.erase(FChains.begin() + row);
    FUpdating = true;
    delete ui->lsvChain->takeItem(row);
    ui->lsvChain->setCurrentRow(-1);
    ui->ScrollBar1->setEnabled(false);
    FUpdating = false;
}

void TfrmChainSet::ChainDrop(int From, int To)
{
    if (From < 0 || To < 0 || From >= static_cast<int>(FChains.size()) ||
        To >= static_cast<int>(FChains.size()))
        return;
    FOrderChanged = true;
    FUpdating = true;
    QListWidgetItem* item = ui->lsvChain->takeItem(From);
    TCatena* chain = FChains[static_cast<size_t>(From)];
    FChains.erase(FChains.begin() + From);
    // A To past From counts the row taken out: From 1 to To 4 puts the chain at row 3, while From
    // 4 to To 1 puts it at row 1.
    const int at = From < To ? To - 1 : To;
    ui->lsvChain->insertItem(at, item);
    FChains.insert(FChains.begin() + at, chain);
    ui->lsvChain->setCurrentRow(-1);
    FUpdating = false;
}

void TfrmChainSet::FormClose()
{
    LetGoOfChains();
    FOp = nullptr;
    ui->lsvChain->clear();
}

void TfrmChainSet::LetGoOfChains()
{
    // The highlight is removed first, while FOp still holds the chains to repaint.
    Highlight(nullptr);
    if (FOp && FOrderChanged) {
        // The chains of the list first, in its order, and any the list does not know after them.
        auto& items = FOp->Chains.Items;
        std::vector<std::unique_ptr<TACurva>> ordered;
        // Moving out leaves empty entries, which the second loop skips: items A B C with the list
        // order C A become C A B.
        for (TCatena* c : FChains)
            for (auto& item : items)
                if (item.get() == c) {
                    ordered.push_back(std::move(item));
                    break;
                }
        for (auto& item : items)
            if (item)
                ordered.push_back(std::move(item));
        items = std::move(ordered);
    }
    FOrderChanged = false;
    FChains.clear();
    FSelected = nullptr;
}

void TfrmChainSet::hideEvent(QHideEvent* Event)
{
    QDialog::hideEvent(Event);
    // Hiding by any route, the Ok button included, writes the order back and forgets the
    // operation.
    GuardedCall([&] { FormClose(); });
}
