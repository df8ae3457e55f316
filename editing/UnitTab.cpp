/*
 * Keeps the tabs picked on chains: their list, a parallel list of text lines, their stream form,
 * their projection onto the nearest chain and their markers in the drawing. Each tab remembers its
 * marker by object ID. IsMarker checks that the ID still names an unsaved auxiliary container
 * before anything is deleted. BuildTabMarker fills a marker, shows it and can add a copy to the
 * drawing.
 */
#include "UnitTab.h"

#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVFonts.h"
#include "QVFormat.h"
#include "QVScene.h"
#include "QVStream.h"
#include "QVVectText.h"
#include "UnitCatena.h"

// When set, markers are filled into this container and handed to the view. Otherwise
// BuildTabMarker fills a local one.
TContainer2D* TabPreviewContainer = nullptr;

namespace {

// The marker of a tab, when the object of that ID is still one: an auxiliary container, which the
// drawing never saves. IDs start again after the drawing is cleared, and a remembered ID must
// never take a user's object with it.
bool IsMarker(TQV_01Cmp2D& Drawing, int32_t ID)
{
    // A negative ID means there is no marker.
    if (ID < 0)
        return false;
    auto* c = dynamic_cast<TContainer2D*>(Drawing.GetObject(ID));
    return c && !c->ToBeSaved;
}

void DeleteMarker(TQV_01Cmp2D& Drawing, TDatiTab& Tab)
{
    if (IsMarker(Drawing, Tab.MarkerID))
        Drawing.DeleteObject(Tab.MarkerID);
    // Reset whether or not a marker was deleted, so the old ID is not looked up again.
    Tab.MarkerID = -1;
}

// The text font of markers: the first stroke font of the folder, else the program's own.
TVectFont* MarkerFont()
{
    // Slot 1 is tried first, then slot 0. A slot without a font throws and the next one is tried;
    // null comes back when neither slot has a font.
    for (int32_t slot : {1, 0}) {
        try {
            return CADCoreFindFontByIndex(slot);
        } catch (const ECADObjClassNotFound&) {
        }
    }
    return nullptr;
}

} // namespace

void TListaTab::LoadFromStream(TStreamReader& Stream, const std::string& FileTag)
{
    try {
        const int32_t count = Stream.ReadInt32();
        // An empty list is saved as its count alone, so nothing more is read here. The tabs
        // already in the list stay.
        if (count <= 0)
            return;
        TabWidth = Stream.ReadDouble();
        // The tag is compared as a string. Older files lack the thickness and the two flags, which
        // then keep their current values.
        if (FileTag >= "QV-002") {
            TabThickness = Stream.ReadDouble();
            FullTabs = Stream.ReadByte();
            TabFlag2 = Stream.ReadByte();
        }
        // The count is checked against the bytes left before any tab is made.
        Stream.CheckCount(static_cast<uint64_t>(count), TDatiTab::StreamSize, "tabs");
        for (int32_t i = 0; i < count; ++i) {
            auto tab = std::make_unique<TDatiTab>();
            tab->PickPoint = {Stream.ReadDouble(), Stream.ReadDouble()};
            tab->ChainPoint = {Stream.ReadDouble(), Stream.ReadDouble()};
            tab->Distance = Stream.ReadDouble();
            tab->ChainID = Stream.ReadInt32();
            tab->SegmentIndex = Stream.ReadInt32();
            AddTab(std::move(tab));
        }
    } catch (const ECADFileNotValid&) {
        // Tabs added before the failure are dropped from both lists, and the error is raised
        // again.
        Tabs.clear();
        ListLines.clear();
        throw ECADFileNotValid(InvalidStream);
    }
}

void TListaTab::SaveToStream(TStreamWriter& Stream) const
{
    Stream.WriteInt32(Count());
    if (Tabs.empty())
        return;
    Stream.WriteDouble(TabWidth);
    Stream.WriteDouble(TabThickness);
    Stream.WriteByte(FullTabs);
    Stream.WriteByte(TabFlag2);
    for (const auto& t : Tabs) {
        Stream.WriteDouble(t->PickPoint.X);
        Stream.WriteDouble(t->PickPoint.Y);
        Stream.WriteDouble(t->ChainPoint.X);
        Stream.WriteDouble(t->ChainPoint.Y);
        Stream.WriteDouble(t->Distance);
        Stream.WriteInt32(t->ChainID);
        Stream.WriteInt32(t->SegmentIndex);
    }
}

void TListaTab::AddTab(std::unique_ptr<TDatiTab> Tab)
{
    ListLines.push_back(FormatX(Tab->ChainPoint.X) + " " + FormatY(Tab->ChainPoint.Y));
    Tabs.push_back(std::move(Tab));
    if (OnChanged)
        OnChanged();
}

void TListaTab::DeleteTab(TQV_01Cmp2D& Drawing, int32_t N)
{
    if (N < 0 || N >= Count())
        return;
    DeleteMarker(Drawing, *Tabs[static_cast<size_t>(N)]);
    Tabs.erase(Tabs.begin() + N);
    if (static_cast<size_t>(N) < ListLines.size())
        ListLines.erase(ListLines.begin() + N);
    if (OnChanged)
        OnChanged();
}

void TListaTab::DeleteAll(TQV_01Cmp2D& Drawing)
{
    // Markers go first, while the tabs still hold their IDs.
    RemoveMarkers(Drawing);
    Tabs.clear();
    ListLines.clear();
    if (OnChanged)
        OnChanged();
}

void TListaTab::RemoveMarkers(TQV_01Cmp2D& Drawing)
{
    // A marker already gone (the drawing was cleared) is skipped; the others still go.
    for (auto& t : Tabs)
        DeleteMarker(Drawing, *t);
}

void ProjectTab(TListaCatene& Chains, TDatiTab& Tab)
{
    // 1e8 stands for "no hit yet". A chain must be strictly closer to win, so on a tie the earlier
    // chain stays. With no chain closer than that, the tab keeps its old chain point, segment and
    // chain ID.
    Tab.Distance = 1e8;
    for (int32_t i = 0; i < Chains.Count(); ++i) {
        TCatena& chain = Chains.Chain(i);
        TCurveHit hit;
        chain.NearestPoint(Tab.PickPoint, hit);
        if (hit.Distance < Tab.Distance) {
            Tab.Distance = hit.Distance;
            Tab.ChainPoint = hit.Point;
            Tab.SegmentIndex = hit.Index;
            Tab.ChainID = chain.ID;
        }
    }
}

void PlaceTabsOnChains(TQV_01Cmp2D& Drawing, TListaCatene& Chains, TListaTab& TabList)
{
    for (auto& t : TabList.Tabs) {
        ProjectTab(Chains, *t);
        // A tab whose chain ID no longer names a chain of the list gets no marker.
        if (TCatena* chain = FindChainById(Chains, t->ChainID))
            BuildTabMarker(Drawing, chain, *t, true, TabList.TabWidth);
    }
}

void ReprojectTabs(TListaCatene& Chains, TListaTab& TabList)
{
    for (auto& t : TabList.Tabs) {
        // The chain point becomes the pick point, so each tab moves to the nearest point of the
        // changed chains.
        t->PickPoint = t->ChainPoint;
        ProjectTab(Chains, *t);
    }
}

void FillTabMarker(TContainer2D& Preview, const TDatiTab& Tab, double Width)
{
    // The marker is built around the origin and then moved by its transform. For example, Width 5
    // gives a circle of radius 2.5 and text of height 1 at (-1.5, 1.5).
    const double h = 0.2 * Width;
    Preview.Objects.Clear();
    Preview.Objects.Add(std::make_unique<TPunto2D>(-1, TPoint2D{0, 0, 1}));
    Preview.Objects.Add(std::make_unique<TCerchio2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{Width / 2, 0, 1}));
    if (TVectFont* font = MarkerFont())
        Preview.Objects.Add(std::make_unique<TJustifiedVectText2D>(-1, font, TPoint2D{-1.5 * h, 1.5 * h, 1},
                                                                   TPoint2D{Width / 2, 0, 1}, h, "tab"));
    TMatrix4 m = IdentityMatrix;
    m.Translate(Tab.ChainPoint.X, Tab.ChainPoint.Y, 0);
    Preview.SetModelTransform(m);
    Preview.UpdateBox();
}

void BuildTabMarker(TQV_01Cmp2D& Drawing, const TCatena* Chain, TDatiTab& Tab, bool AddToDrawing,
                    double Width)
{
    if (!Chain || Chain->Count() == 0)
        return;
    TContainer2D local(-1);
    TContainer2D& preview = TabPreviewContainer ? *TabPreviewContainer : local;
    FillTabMarker(preview, Tab, Width);
    // Only the shared container is handed to the view, because the local one ends with this call.
    if (DrawingView && &preview != &local)
        DrawingView->SetRubberBandObject(&preview);
    if (!AddToDrawing)
        return;
    if (DrawingView)
        DrawingView->ResetOverlay();
    auto marker = std::make_unique<TContainer2D>(-1);
    marker->Assign(preview);
    // The drawing keeps a copy, and its ID becomes the tab's marker ID.
    Tab.MarkerID = Drawing.AddAuxContainer(std::move(marker))->ID;
}
