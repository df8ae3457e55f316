// Delete and polyline simplification.
#include "QVDeleteTools.h"

#include "QVBitmap2D.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVInfoEdit.h"
#include "QVScene.h"
#include "QVTasks.h"
#include "UndoRecord.h"
#include "UndoRedo.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

void DeleteObjects(TQV_01Cmp2D& Drawing, const std::vector<TObject2D*>& Objects, bool KeepImages)
{
    TTreeUpdate update(Drawing.TreeGeo);
    const TQV_01Cmp::TObjectsRun run(Drawing);
    if (UndoRedo)
        UndoRedo->ExpectRecords(Objects.size());
    // Whether a class is a picture, which stays, is asked once per run of one class.
    const std::type_info* lastType = nullptr;
    bool picture = false;
    for (size_t i = 0; i < Objects.size(); ++i) {
        TObject2D* o = Objects[i];
        // The objects lie apart, and each takes long enough that the next is not asked for
        // meanwhile: those a few ahead are, both lines that a delete reads of them.
        if (i + 8 < Objects.size()) {
            __builtin_prefetch(Objects[i + 8]);
            __builtin_prefetch(reinterpret_cast<const char*>(Objects[i + 8]) + 64);
        }
        if (const std::type_info& type = typeid(*o); &type != lastType) {
            lastType = &type;
            picture = KeepImages && dynamic_cast<TBitmap2D*>(o) != nullptr;
        }
        if (picture)
            continue;
        // The log takes the object with its record, one record per object: no image of it is
        // made.
        if (UndoRedo)
            UndoRedo->DeleteObject(Drawing, *o);
        else
            Drawing.DeleteObject(o->ID);
    }
}

TMyCancella::TMyCancella(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    const std::vector<TObject2D*> selected = SelectedObjectsOf(Param);
    TQV_01Cmp2D* drawing = DrawingOf(CADPrg);
    if (drawing && !selected.empty()) {
        // Nothing that goes may stay on the overlay.
        if (TQVScene* view = CADPrg.ViewPort())
            view->ResetOverlay();
        TEventsLock lock(CADPrg);
        DeleteObjects(*drawing, selected);
        CADPrg.RepaintAfterOperation();
    }
    Cancel(NextState);
}

// ---- simplification ----

namespace {

// A span's chord, and the squared distance of a point from it (from the nearer end beyond the
// ends). Every distance the simplification compares is made here, so a point is measured the
// same way whichever way the search comes to it.
struct TChord {
    TVector2D A;
    double UX, UY, L2;

    TChord(const TVector2D& a, const TVector2D& b) : A(a), UX(b.X - a.X), UY(b.Y - a.Y), L2(UX * UX + UY * UY)
    {
    }

    double DistanceSq(const TVector2D& P) const
    {
        const double px = P.X - A.X, py = P.Y - A.Y;
        const double t = px * UX + py * UY;
        double fx = 0, fy = 0; // the foot, relative to A
        if (t > L2) {
            fx = UX;
            fy = UY;
        } else if (t > 0) {
            fx = UX * (t / L2);
            fy = UY * (t / L2);
        }
        return (px - fx) * (px - fx) + (py - fy) * (py - fy);
    }
};

// Finds the point of a span farthest from its chord (the first of equals). A plain scan of every
// span makes the simplification quadratic where each split cuts off only a point or two (a
// zigzag that dies down); so long spans search a tree of boxes over runs of points instead,
// passing over every box that cannot hold a point farther than the best one found so far. The
// distance from a segment is convex, so over a box it is largest at a corner.
class TFarthestPoint {
public:
    explicit TFarthestPoint(std::span<const TVector2D> Pts) : Pts(Pts)
    {
        std::vector<TBox> leaves;
        double reach = 0;
        for (size_t first = 0; first < Pts.size(); first += Leaf) {
            TBox box{Pts[first].X, Pts[first].Y, Pts[first].X, Pts[first].Y};
            for (size_t n = first; n < std::min(Pts.size(), first + Leaf); ++n) {
                box = Joined(box, {Pts[n].X, Pts[n].Y, Pts[n].X, Pts[n].Y});
                reach = std::max({reach, std::fabs(Pts[n].X), std::fabs(Pts[n].Y)});
            }
            leaves.push_back(box);
        }
        Levels.push_back(std::move(leaves));
        while (Levels.back().size() > 1) {
            const std::vector<TBox>& below = Levels.back();
            std::vector<TBox> up;
            for (size_t n = 0; n < below.size(); n += 2)
                up.push_back(n + 1 < below.size() ? Joined(below[n], below[n + 1]) : below[n]);
            Levels.push_back(std::move(up));
        }
        // A corner's distance is rounded otherwise than a point's: the bound is widened by far
        // more than the rounding of coordinates of this size.
        Slack = 1e-9 * (reach + 1);
    }

    // The point strictly between I and J farthest from the chord I-J, with its squared distance;
    // (0, I) when none is farther than 0.
    std::pair<double, size_t> Find(size_t I, size_t J)
    {
        const TChord chord(Pts[I], Pts[J]);
        Best = 0;
        Index = I;
        First = I + 1;
        Last = J;
        if (J - I <= ShortSpan)
            Scan(First, Last, chord);
        else
            Visit(Levels.size() - 1, 0, chord);
        return {Best, Index};
    }

private:
    struct TBox {
        double X0, Y0, X1, Y1;
    };
    // Points a leaf box holds; spans up to ShortSpan are scanned whole.
    static constexpr size_t Leaf = 32, ShortSpan = 1024;

    static TBox Joined(const TBox& A, const TBox& B)
    {
        return {std::min(A.X0, B.X0), std::min(A.Y0, B.Y0), std::max(A.X1, B.X1), std::max(A.Y1, B.Y1)};
    }

    void Scan(size_t From, size_t To, const TChord& Chord)
    {
        for (size_t n = From; n < To; ++n)
            if (const double d = Chord.DistanceSq(Pts[n]); d > Best) {
                Best = d;
                Index = n;
            }
    }

    // The box Node of Level, its two halves in order, so the first of equals is kept.
    void Visit(size_t Level, size_t Node, const TChord& Chord)
    {
        const size_t lo = Node * (Leaf << Level), hi = std::min(lo + (Leaf << Level), Pts.size());
        if (hi <= First || lo >= Last)
            return;
        const TBox& b = Levels[Level][Node];
        const double corner = std::max({Chord.DistanceSq({b.X0, b.Y0}), Chord.DistanceSq({b.X0, b.Y1}),
                                        Chord.DistanceSq({b.X1, b.Y0}), Chord.DistanceSq({b.X1, b.Y1})});
        const double bound = std::sqrt(corner) + Slack;
        if (bound * bound <= Best)
            return;
        if (Level == 0) {
            Scan(std::max(lo, First), std::min(hi, Last), Chord);
            return;
        }
        Visit(Level - 1, 2 * Node, Chord);
        if (2 * Node + 1 < Levels[Level - 1].size())
            Visit(Level - 1, 2 * Node + 1, Chord);
    }

    std::span<const TVector2D> Pts;
    // Levels[0] holds the boxes of runs of Leaf points, each level above the boxes of pairs below.
    std::vector<std::vector<TBox>> Levels;
    double Slack = 0;
    // The search under way: its points [First, Last), the best so far and where it is.
    double Best = 0;
    size_t Index = 0, First = 0, Last = 0;
};

} // namespace

std::vector<TVector2D> SimplifyPoints(std::span<const TVector2D> Pts, double Tol)
{
    const size_t m = Pts.size();
    if (m < 2)
        return {};
    const double tolSq = Tol * Tol;
    std::vector<bool> keep(m, false);
    keep[0] = keep[m - 1] = true;
    TFarthestPoint farthest(Pts);
    // Spans (first, last) still to look at.
    std::vector<std::pair<size_t, size_t>> spans{{0, m - 1}};
    while (!spans.empty()) {
        const auto [i, j] = spans.back();
        spans.pop_back();
        if (i + 1 >= j)
            continue;
        const auto [best, k] = farthest.Find(i, j);
        if (best > tolSq) {
            keep[k] = true;
            spans.emplace_back(k, j);
            spans.emplace_back(i, k);
        }
    }
    std::vector<TVector2D> out;
    for (size_t n = 0; n < m; ++n)
        if (keep[n])
            out.push_back(Pts[n]);
    return out;
}

std::unique_ptr<TPolyline2D> SimplifyPolyline(TPolyline2D& P, double Tol)
{
    const TMatrix4 m = P.GetModelTransform();
    std::vector<TVector2D> pts;
    pts.reserve(size_t(P.Points().Count()));
    for (const TPoint2D& q : P.Points().Points()) {
        const TPoint2D w = m.TransformPoint2D(q);
        pts.push_back({w.X, w.Y});
    }
    std::vector<TPoint2D> kept;
    for (const TVector2D& v : SimplifyPoints(pts, Tol))
        kept.push_back({v.X, v.Y, 1});
    return std::make_unique<TPolyline2D>(-1, kept);
}

TMyRiducePoly::TMyRiducePoly(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    TQV_01Cmp2D* drawing = DrawingOf(CADPrg);
    std::vector<std::pair<TPolyline2D*, TPolyline2D*>> pairs;
    const double tolerance = InfoEdit ? InfoEdit->GetValue(0) : 0;
    if (drawing) {
        TEventsLock lock(CADPrg);
        for (TObject2D* o : SelectedObjectsOf(Param)) {
            auto* poly = dynamic_cast<TPolyline2D*>(o);
            if (!poly || poly->Points().Count() < 2)
                continue;
            std::unique_ptr<TPolyline2D> s = SimplifyPolyline(*poly, tolerance);
            BeforeCount += poly->Points().Count();
            AfterCount += s->Points().Count();
            TPolyline2D* added = drawing->AddObjectToLayer(-1, poly->Layer, std::move(s));
            pairs.emplace_back(poly, added);
        }
    }
    Cancel(NextState);
    if (!pairs.empty()) {
        if (TQVScene* view = CADPrg.ViewPort())
            view->ResetOverlay();
        if (UndoRedo) {
            TUndoRecord record(TUndoKind::Simplify);
            for (const auto& [old, made] : pairs)
                record.Replaced(*old, *made);
            record.Push(*UndoRedo);
        }
        TTreeUpdate update(drawing->TreeGeo);
        for (const auto& [old, made] : pairs)
            drawing->DeleteObject(old->ID);
        CADPrg.RepaintAfterOperation();
    }
    if (InfoEdit)
        InfoEdit->ShowCounts(BeforeCount, AfterCount);
}
