// The commands of the drawing tools that build their object from the panel's values (point grid,
// bolt circle, polar line, circle by diameter, polar arc), work through the tool window's pages
// or report on the drawing: offset, points along a chain, small objects, the drawing report and
// the end points.
#include "Commands.h"

#include "ProgramObjects.h"
#include "QVChainTasks.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVGeoPage.h"
#include "QVLanguage.h"
#include "QVOffsetTask.h"
#include "QVPatterns.h"
#include "QVPrg2D.h"
#include "QVScenePreview.h"
#include "QVTasks.h"
#include "ToolPages.h"
#include "UnitCatena.h"
#include "UnitMain.h"
#include "UnitToolWin.h"

#include <memory>

namespace {

TToolPages* Pages(TCommandContext& C)
{
    return C.Objects.ToolWin ? C.Objects.ToolWin->ToolPages : nullptr;
}

// Value Index of the panel's current mode (the entry has set it).
double Value(TCommandContext& C, int32_t Index)
{
    return C.Objects.GeoPage ? C.Objects.GeoPage->Panel().GetValue(Index) : 0;
}

// The built object follows the cursor until a click places it; a panel edit runs the command
// again, which starts over with the new values.
bool Place(TCommandContext& C, std::unique_ptr<TObject2D> Obj)
{
    StartPlacing(*C.Objects.Prog, std::move(Obj));
    return true;
}

} // namespace

bool MyPointGridClick(TCommandContext& C)
{
    return Place(C, MakePointGrid(Value(C, 0), Value(C, 1), Value(C, 2), Value(C, 3), Value(C, 4)));
}

bool MyBoltPointClick(TCommandContext& C)
{
    return Place(C, MakeBoltCircle(Value(C, 0), Value(C, 1), Value(C, 2), Value(C, 3), Value(C, 4)));
}

bool MyLinePolarClick(TCommandContext& C)
{
    return Place(C, MakePolarLine(Value(C, 0), Value(C, 1)));
}

bool MyCircleCtDiaClick(TCommandContext& C)
{
    return Place(C, MakeCircleByDiameter(Value(C, 0)));
}

bool MyArcPolarClick(TCommandContext& C)
{
    return Place(C, MakePolarArc(Value(C, 0), Value(C, 1), Value(C, 2)));
}

bool MyOffsetClick(TCommandContext& C)
{
    TToolPages* pages = Pages(C);
    auto param = std::make_unique<TQV_50SelectObjectsParam>(5, StateClass<TQV_85OffsetSelObj>(),
                                                            pages ? &pages->OffsetValues() : nullptr);
    if (TGeoPage* page = C.Objects.GeoPage)
        param->OnSelected = [page](TQV_00CADPrgParam*, TObject2D* Obj, bool, int32_t) {
            page->OnSelectedObj(Obj);
        };
    return C.Objects.Prog->StartOperation(StateClass<TQV_50Seleziona1Ogg>(), std::move(param));
}

bool mnuPtAlongClick(TCommandContext& C)
{
    C.Objects.Prog->StopOperation();
    PtAlongChains.DeleteAll();
    if (TToolPages* pages = Pages(C)) {
        pages->Highlight();
        // The preview and the chain's lines go with the page.
        C.Objects.ToolWin->AddHideHandler([pages] {
            pages->Release();
            ClearChainDisplay(PtAlongChains);
        });
    }
    return true;
}

bool MyDeleteSmallClick(TCommandContext& C)
{
    if (C.Objects.ToolWin)
        C.Objects.ToolWin->SetControlText("stxReportSmall", "");
    C.Main.SetStatusMessage(StatusMessages[12]);
    if (TToolPages* pages = Pages(C))
        C.Objects.ToolWin->AddHideHandler([pages] { pages->Release(); });
    return true;
}

bool MyInfoClick(TCommandContext& C)
{
    if (TToolPages* pages = Pages(C))
        pages->ShowReport(MakeDrawingReport(*C.Objects.Drawing));
    return true;
}

bool MyShowEndPtClick(TCommandContext& C)
{
    TToolPages* pages = Pages(C);
    TViewPreview* markers = pages ? pages->Highlight() : nullptr;
    if (!markers)
        return false;
    markers->Clear();
    for (const TVector2D& p : EntityEndPoints(*C.Objects.Drawing)) {
        auto mark = std::make_unique<TPunto2D>(-1, TPoint2D{p.X, p.Y, 1});
        mark->UseLayerStyle = false;
        mark->Color = 0x0000FF;
        markers->AddPreview(std::move(mark));
    }
    return true;
}
