/*
 * Keeps the points of 2D and 3D sets and tells a set's owner when they change. A 3D set stores its
 * points in a TPointStorage, inline up to two and then in one pool array. A 2D set stores only X
 * and Y until a point with W other than 1 arrives; from then on it keeps whole points. Each set
 * passes its capacity, and for 2D its mode, to the storage on every access. Put stores a point
 * without telling anyone, while SetPoint, AddPoints, Insert, Delete and CopyFrom then call
 * NotifyChange, which calls the owner's UpdateBox.
 */
#include "QVPointsSet.h"

#include "CADExceptions.h"
#include "QVGeometry.h"
#include "QVStream.h"
#include "QVSys.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

namespace {

// Only the TPoint3D form is defined, which matches the single explicit instantiation of
// TPointsSetOf further down.
template <typename TPointT> constexpr const char* SetClassName();
template <> constexpr const char* SetClassName<TPoint3D>()
{
    return "TPointsSet3D";
}

void WritePoint(TStreamWriter& W, const TPoint2D& P)
{
    W.WriteDoubles(std::array{P.X, P.Y, P.W});
}

void WritePoint(TStreamWriter& W, const TPoint3D& P)
{
    W.WriteDoubles(std::array{P.X, P.Y, P.Z, P.W});
}

void ReadPoint(TStreamReader& R, TPoint2D& P)
{
    std::array<double, 3> v;
    R.ReadDoubles(v);
    P = {v[0], v[1], v[2]};
}

void ReadPoint(TStreamReader& R, TPoint3D& P)
{
    std::array<double, 4> v;
    R.ReadDoubles(v);
    P = {v[0], v[1], v[2], v[3]};
}

// Bytes per point in the stream form, matching WritePoint: three doubles (X, Y, W) for 2D and four
// for 3D.
constexpr size_t PointBytes(const TPoint2D*)
{
    return 24;
}
constexpr size_t PointBytes(const TPoint3D*)
{
    return 32;
}

// Turns events off for the handler and on again however it ends.
class TEventsOff {
public:
    // Setting the flag to true is what turns events off; the destructor clears it even when
    // UpdateBox throws.
    explicit TEventsOff(bool& Flag) : Flag(Flag) { Flag = true; }
    ~TEventsOff() { Flag = false; }
    TEventsOff(const TEventsOff&) = delete;
    TEventsOff& operator=(const TEventsOff&) = delete;

private:
    bool& Flag;
};

} // namespace

void TPointsSetBase::NotifyChange()
{
    // A set that is already inside its owner's UpdateBox returns here, so an owner that changes
    // the set again does not recurse.
    if (DisableEvents || !OwnerObject)
        return;
    TEventsOff off(DisableEvents);
    OwnerObject->UpdateBox();
}

// Example with FCapacity 2 on a growable set: Index 1 keeps 2, Index 2 gives max(3, min(5, 65535))
// = 5, and Index 10 gives 11. A fixed set, a negative Index or an Index at or past MaxPoints gives
// -1.
int TPointsSetBase::CapacityFor(int Index) const
{
    if (Index < 0)
        return -1;
    if (Index < FCapacity)
        return FCapacity;
    if (!Growable || Index >= MaxPoints)
        return -1;
    return std::max(Index + 1, std::min(2 * FCapacity + 1, MaxPoints));
}

template <typename TPointT> TPointsSetOf<TPointT>::TPointsSetOf(int Capacity)
{
    SetCapacity(Capacity);
}

template <typename TPointT>
void TPointsSetOf<TPointT>::OutOfBound(const char* Operation, const char* What) const
{
    throw ECADOutOfBound(std::string(SetClassName<TPointT>()) + "." + Operation + ": " + What +
                         " out of bound");
}

// Only indexes below the count can be read, even where the capacity is larger.
template <typename TPointT> TPointT TPointsSetOf<TPointT>::Get(int Index) const
{
    if (Index < 0 || Index >= FCount)
        OutOfBound("Get", "Index");
    return Data()[Index];
}

template <typename TPointT> void TPointsSetOf<TPointT>::Put(int Index, const TPointT& P)
{
    // CapacityFor already refuses Index >= MaxPoints, so the uint16_t count below cannot wrap. Any
    // slots skipped between the old count and Index keep the origin that Grow filled in.
    const int capacity = CapacityFor(Index);
    if (capacity < 0)
        OutOfBound("Put", "Vector");
    SetCapacity(capacity);
    Data()[Index] = P;
    if (Index >= FCount)
        FCount = static_cast<uint16_t>(Index + 1);
}

template <typename TPointT> void TPointsSetOf<TPointT>::SetPoint(int Index, const TPointT& P)
{
    Put(Index, P);
    NotifyChange();
}

// Negative or smaller N does nothing, and the set never shrinks here. Only Reset frees the buffer.
template <typename TPointT> void TPointsSetOf<TPointT>::SetCapacity(int N)
{
    if (N > MaxPoints)
        OutOfBound("SetCapacity", "Vector");
    if (N <= FCapacity)
        return;
    Buffer.Grow(FCapacity, N);
    FCapacity = static_cast<uint16_t>(N);
}

template <typename TPointT> void TPointsSetOf<TPointT>::Reset(int Capacity)
{
    // The buffer is released while FCapacity still holds the old value, because the storage can
    // only tell a heap array from inline points through that capacity.
    Buffer.Release(FCapacity);
    FCount = 0;
    FCapacity = 0;
    Growable = true;
    DisableEvents = false;
    SetCapacity(Capacity);
}

template <typename TPointT> void TPointsSetOf<TPointT>::SaveToStream(TStreamWriter& W) const
{
    W.WriteUInt16(static_cast<uint16_t>(FCount));
    for (int i = 0; i < FCount; ++i)
        WritePoint(W, Data()[i]);
    W.WriteBool(Growable);
}

template <typename TPointT> void TPointsSetOf<TPointT>::ReadFromStream(TStreamReader& R)
{
    // The stream is checked against n records of PointBytes before any capacity is reserved.
    // Points are then read straight into the grown buffer, and the count is set only after all of
    // them are in.
    const uint16_t n = R.ReadUInt16();
    R.CheckCount(n, PointBytes(static_cast<const TPointT*>(nullptr)), "points");
    SetCapacity(n);
    for (int i = 0; i < n; ++i)
        ReadPoint(R, Data()[i]);
    FCount = n;
    Growable = R.ReadBool();
}

// The only TPointsSetOf form compiled in this file.
template class TPointsSetOf<TPoint3D>;

void TPoint2DStorage::Move(int Capacity, bool Whole, int From, int To, int Count)
{
    // memmove is used because Insert and Delete shift overlapping ranges. The element size follows
    // the mode: whole points in whole mode, X and Y pairs otherwise.
    if (Whole)
        std::memmove(WholeHeap + To, WholeHeap + From, static_cast<size_t>(Count) * sizeof(TPoint2D));
    else
        std::memmove(Plain(Capacity) + To, Plain(Capacity) + From,
                     static_cast<size_t>(Count) * sizeof(TVector2D));
}

void TPoint2DStorage::Grow(int OldSize, int NewSize, bool Whole)
{
    // A whole set is always on the heap, whatever its size, so growing it always allocates.
    if (Whole) {
        auto* grown =
            static_cast<TPoint2D*>(AllocateObjectMemory(static_cast<size_t>(NewSize) * sizeof(TPoint2D)));
        std::uninitialized_copy(WholeHeap, WholeHeap + OldSize, grown);
        std::uninitialized_fill(grown + OldSize, grown + NewSize, TPoint2D{});
        Release(OldSize, true);
        WholeHeap = grown;
        return;
    }
    // Up to two plain points fit inline, so growing, for example, from 1 to 2 only clears the new
    // slot.
    if (!OnHeap(NewSize)) {
        std::fill(Inline + OldSize, Inline + NewSize, TVector2D{});
        return;
    }
    auto* grown =
        static_cast<TVector2D*>(AllocateObjectMemory(static_cast<size_t>(NewSize) * sizeof(TVector2D)));
    // The copy must come before Release. Release writes null into Heap, which shares its bytes
    // with the inline points.
    std::uninitialized_copy(Plain(OldSize), Plain(OldSize) + OldSize, grown);
    std::uninitialized_fill(grown + OldSize, grown + NewSize, TVector2D{});
    Release(OldSize, false);
    PlainHeap = grown;
}

void TPoint2DStorage::Release(int Capacity, bool Whole)
{
    // In whole mode the array exists whenever Heap is set. In plain mode it exists only above
    // InlinePoints.
    if (Whole && Heap)
        FreeObjectMemory(Heap, static_cast<size_t>(Capacity) * sizeof(TPoint2D));
    else if (!Whole && OnHeap(Capacity))
        FreeObjectMemory(Heap, static_cast<size_t>(Capacity) * sizeof(TVector2D));
    Heap = nullptr;
}

void TPoint2DStorage::MakeWhole(int Capacity, bool& Whole)
{
    auto* whole =
        static_cast<TPoint2D*>(AllocateObjectMemory(static_cast<size_t>(Capacity) * sizeof(TPoint2D)));
    const TVector2D* plain = Plain(Capacity);
    // Every plain point becomes whole with W = 1. For example, storing (3, 4, 2) into a plain set
    // of capacity 2 first turns both inline slots into a two-point heap array.
    for (int i = 0; i < Capacity; ++i)
        ::new (whole + i) TPoint2D{plain[i].X, plain[i].Y, 1};
    Release(Capacity, false);
    WholeHeap = whole;
    Whole = true;
}

TPointsSet2D::TPointsSet2D(int Capacity)
{
    SetCapacity(Capacity);
}

void TPointsSet2D::OutOfBound(const char* Operation, const char* What) const
{
    throw ECADOutOfBound(std::string("TPointsSet2D.") + Operation + ": " + What + " out of bound");
}

TPoint2D TPointsSet2D::Get(int Index) const
{
    if (Index < 0 || Index >= FCount)
        OutOfBound("Get", "Index");
    // Plain storage returns W = 1 for every point.
    return Buffer.Get(FCapacity, FWhole, Index);
}

void TPointsSet2D::Put(int Index, const TPoint2D& P)
{
    const int capacity = CapacityFor(Index);
    if (capacity < 0)
        OutOfBound("Put", "Vector");
    SetCapacity(capacity);
    // Set may switch the storage to whole mode through FWhole when P's W is not 1.
    Buffer.Set(FCapacity, FWhole, Index, P);
    if (Index >= FCount)
        FCount = static_cast<uint16_t>(Index + 1);
}

void TPointsSet2D::SetPoint(int Index, const TPoint2D& P)
{
    Put(Index, P);
    NotifyChange();
}

void TPointsSet2D::SetCapacity(int N)
{
    if (N > MaxPoints)
        OutOfBound("SetCapacity", "Vector");
    if (N <= FCapacity)
        return;
    // FWhole chooses how Grow reallocates: whole sets always on the heap, plain sets inline up to
    // two points.
    Buffer.Grow(FCapacity, N, FWhole);
    FCapacity = static_cast<uint16_t>(N);
}

void TPointsSet2D::Reset(int Capacity)
{
    // The release uses the old capacity and mode, so the mode is reset to plain only after the
    // release.
    Buffer.Release(FCapacity, FWhole);
    FWhole = false;
    FCount = 0;
    FCapacity = 0;
    Growable = true;
    DisableEvents = false;
    SetCapacity(Capacity);
}

void SavePointsRecord(TStreamWriter& W, TPointsView Points, bool Growable)
{
    W.WriteUInt16(static_cast<uint16_t>(Points.size()));
    for (const TPoint2D& p : Points)
        WritePoint(W, p);
    W.WriteBool(Growable);
}

void TPointsSet2D::SaveToStream(TStreamWriter& W) const
{
    SavePointsRecord(W, Points(), Growable);
}

void TPointsSet2D::ReadFromStream(TStreamReader& R)
{
    const uint16_t n = R.ReadUInt16();
    R.CheckCount(n, PointBytes(static_cast<const TPoint2D*>(nullptr)), "points");
    SetCapacity(n);
    // Each point goes through Set, so a point read with W other than 1 switches the set to whole
    // mode partway through the read.
    for (int i = 0; i < n; ++i) {
        TPoint2D p;
        ReadPoint(R, p);
        Buffer.Set(FCapacity, FWhole, i, p);
    }
    FCount = n;
    Growable = R.ReadBool();
}

std::unique_ptr<TPointsSet2D> TPointsSet2D::CreateFromStream(TStreamReader& R)
{
    // An owner is set only by the caller, so reading here notifies no one.
    auto set = std::make_unique<TPointsSet2D>(0);
    set->ReadFromStream(R);
    return set;
}

void TPointsSet2D::Assign(TPointsView NewPoints)
{
    // Too many points are refused before anything changes. Growable is not consulted.
    if (NewPoints.size() > static_cast<size_t>(MaxPoints))
        OutOfBound("Assign", "Vector");
    const int n = static_cast<int>(NewPoints.size());
    // The count stays 0 until every point is stored, so a store that fails partway leaves an empty
    // set rather than a mix of old and new points.
    FCount = 0;
    SetCapacity(n);
    for (int i = 0; i < n; ++i)
        Buffer.Set(FCapacity, FWhole, i, NewPoints[static_cast<size_t>(i)]);
    FCount = static_cast<uint16_t>(n);
}

void TPointsSet2D::AddPoints(TPointsView NewPoints)
{
    const size_t n = NewPoints.size();
    // Example: a fixed set with capacity 4 holding 3 points refuses 2 more, because 2 > 4 - 3.
    if (n > static_cast<size_t>(MaxPoints - FCount) ||
        (!Growable && n > static_cast<size_t>(FCapacity - FCount)))
        OutOfBound("AddPoints", "Vector");
    // Capacity is raised to FCapacity + n, capped at MaxPoints, which always covers FCount + n
    // because FCount never exceeds FCapacity.
    SetCapacity(std::min(FCapacity + static_cast<int>(n), MaxPoints));
    for (size_t i = 0; i < n; ++i)
        Buffer.Set(FCapacity, FWhole, FCount + static_cast<int>(i), NewPoints[i]);
    FCount = static_cast<uint16_t>(FCount + n);
    NotifyChange();
}

void TPointsSet2D::Insert(int Index, const TPoint2D& P)
{
    if (Index < 0 || Index >= FCount)
        OutOfBound("Insert", "Vector");
    // Put appends P as a placeholder. This grows the set, raises the count and settles the storage
    // mode before the shift. Example A B C with Insert(1, P): first A B C P, then A B B C after
    // the move, then A P B C.
    Put(FCount, P);
    Buffer.Move(FCapacity, FWhole, Index, Index + 1, FCount - 1 - Index);
    Buffer.Set(FCapacity, FWhole, Index, P);
    NotifyChange();
}

void TPointsSet2D::Delete(int Index)
{
    if (Index < 0 || Index >= FCount)
        OutOfBound("Delete", "Vector");
    // Example A B C with Delete(0): the move gives B C C and the count drops to 2.
    Buffer.Move(FCapacity, FWhole, Index + 1, Index, FCount - 1 - Index);
    --FCount;
    NotifyChange();
}

void TPointsSet2D::CopyFrom(const TPointsSet2D& Source, int First, int Last)
{
    try {
        // Room for Last + 1 points is made even on a fixed set, so each Put below stays within the
        // capacity. Last + 1 above MaxPoints throws before anything is copied.
        SetCapacity(Last + 1);
        for (int i = std::max(First, 0); i <= Last && i < Source.Count(); ++i)
            Put(i, Source.Buffer.Get(Source.FCapacity, Source.FWhole, i));
    } catch (...) {
        // The owner is still told of the points copied before the failure, and then the error goes
        // on.
        NotifyChange();
        throw;
    }
    NotifyChange();
}

TRect2D TPointsSet2D::GetBox() const
{
    return PointsBox(Points());
}

TRect2D PointsBox(TPointsView points)
{
    if (points.empty())
        return MakeRect2D(0, 0, 0, 0);
    // One pass over the cartesian points; ties and NaNs keep the earlier value, as a union of
    // rectangles does.
    const TPoint2D first = CartesianPoint2D(points[0]);
    double x1 = first.X, y1 = first.Y, x2 = first.X, y2 = first.Y;
    for (const TPoint2D& p : points) {
        double x = p.X, y = p.Y;
        // Points with W of 0 or 1 keep X and Y as they are. For example, (4, 6, 2) counts as (2,
        // 3).
        if (p.W != 1 && p.W != 0) {
            x /= p.W;
            y /= p.W;
        }
        // Selections, which become min and max instructions, not jumps.
        x1 = x < x1 ? x : x1;
        x2 = x > x2 ? x : x2;
        y1 = y < y1 ? y : y1;
        y2 = y > y2 ? y : y2;
    }
    return MakeRect2D(x1, y1, x2, y2);
}

std::unique_ptr<TPointsSet3D> TPointsSet3D::CreateFromStream(TStreamReader& R)
{
    auto set = std::make_unique<TPointsSet3D>(0);
    set->ReadFromStream(R);
    return set;
}

TRect3D TPointsSet3D::GetBox() const
{
    if (FCount == 0)
        return MakeRect3D(0, 0, 0, 0, 0, 0);
    // The box starts at the first point, so a single point gives a box of zero size at that point.
    TRect3D box{CartesianPoint3D(Data()[0]), CartesianPoint3D(Data()[0])};
    for (const TPoint3D& p : Points())
        box = UnionRect3D(box, {p, p});
    // Both corners are returned with W = 1, whatever the points carried.
    box.First.W = box.Second.W = 1;
    return box;
}

std::unique_ptr<TPointsSet2D> ArcToPointsSet2D(const TVector2D& Centre, const TVector2D& StartPt,
                                               const TVector2D& EndPt, bool Clockwise, double Tol)
{
    TArrayOfPoint2d pts;
    ArcToPoints2DTol(Centre, StartPt, EndPt, Clockwise, Tol, pts);
    // The set has no owner, so the AddPoints below notifies no one.
    auto set = std::make_unique<TPointsSet2D>(static_cast<int>(pts.size()));
    set->AddPoints(pts);
    return set;
}
