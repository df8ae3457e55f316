/*
 * Works on 2D curves made of vertices. Each vertex holds the element that ends at it: a line for
 * kind 0, a counter-clockwise arc for kind 1 and a clockwise arc for any other kind, with its
 * centre. The first vertex only gives the start point. The TSpan helpers measure one element from
 * its start point and compute its swept angle, area contribution and box. TACurva combines these
 * to give area, orientation and nearest point, and it also reverses the curve, rotates its start
 * and reads or writes the stream form. TAArco is a separate arc given by its start, end, centre
 * and direction. The shared ChainIDs counter is moved past the IDs of curves that are loaded.
 */
#include "UnitCurva.h"

#include "CADExceptions.h"
#include "QVGeom2D.h"
#include "QVGeometry.h"
#include "QVMatrix.h"
#include "QVStream.h"
#include "UnitConfig.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;

double AngleAbout(const TVector2D& Centre, const TVector2D& P)
{
    // atan2 gives an angle in [-π, π], measured counter-clockwise from the +X axis.
    return std::atan2(P.Y - Centre.Y, P.X - Centre.X);
}

// The direction of an arc vertex as a sign: kind 1 runs counter-clockwise, every other arc kind
// clockwise.
int32_t ArcDir(int32_t Kind)
{
    return Kind == 1 ? 1 : -1;
}

}  // namespace

double ArcTolerance = DefChainTol[1];
TGestioneID ChainIDs;

// ---------------------------------------------------------------------------------------------
// TAArco

TAArco TAArco::CreateFromPoints(const TVector2D& StartPt, const TVector2D& EndPt, const TVector2D& Centre,
                                bool CCW, int32_t Tag)
{
    // Only the given fields are set. StartAngle and EndAngle stay unset until ComputeAngles is
    // called.
    TAArco a;
    a.StartPt = StartPt;
    a.EndPt = EndPt;
    a.Centre = Centre;
    a.CCW = CCW;
    a.Tag = Tag;
    return a;
}

TAArco TAArco::CreateFrom3D(const TVector3D& StartPt, const TVector3D& EndPt, const TVector3D& Centre, bool CCW,
                            int32_t Tag)
{
    return CreateFromPoints({StartPt.X, StartPt.Y}, {EndPt.X, EndPt.Y}, {Centre.X, Centre.Y}, CCW, Tag);
}

double TAArco::Radius() const
{
    // The radius comes from the start point alone, and EndPt is not checked against it.
    return VectorDistance2D(StartPt, Centre);
}

double TAArco::Sweep() const
{
    // Example with centre at the origin, start at (0, 1) and end at (1, 0): counter-clockwise
    // gives 3π/2 and clockwise gives π/2. When start and end coincide the sweep is 0, not a full
    // turn.
    double as = AngleAbout(Centre, StartPt);
    double ae = AngleAbout(Centre, EndPt);
    if (CCW && ae < as)
        ae += TwoPi;
    if (!CCW && ae > as)
        as += TwoPi;
    return std::fabs(ae - as);
}

// The angles are left in order along the arc: for CCW the end is at least the start, and for
// clockwise the start is at least the end.
void TAArco::ComputeAngles()
{
    StartAngle = AngleAbout(Centre, StartPt);
    EndAngle = AngleAbout(Centre, EndPt);
    if (CCW && StartAngle > EndAngle)
        EndAngle += TwoPi;
    if (!CCW && StartAngle < EndAngle)
        StartAngle += TwoPi;
}

TVector2D TAArco::PointAt(double T) const
{
    // Within 1e-14 of 0 or 1 the exact endpoints are returned, so they carry no rotation
    // round-off. Otherwise the start radius is turned by T times the sweep, in the arc's
    // direction.
    if (std::fabs(T) < 1e-14)
        return StartPt;
    if (std::fabs(T - 1) < 1e-14)
        return EndPt;
    const double turn = T * Sweep();
    return AddVector2D(RotateVector2D(SubVector2D(StartPt, Centre), CCW ? turn : -turn), Centre);
}

void TAArco::SetDirectionThrough(const TVector2D& P)
{
    // Both the end and P are lifted into [as, as + 2π), and the arc is CCW when P comes no later
    // than the end. Example: start at 0 and end at π/2 gives CCW for P at π/4 and clockwise for P
    // at π.
    const double as = AngleAbout(Centre, StartPt);
    double ae = AngleAbout(Centre, EndPt);
    double ap = AngleAbout(Centre, P);
    if (ae < as)
        ae += TwoPi;
    if (ap < as - 1e-13)
        ap += TwoPi;
    CCW = ae + 1e-13 >= ap;
}

// ---------------------------------------------------------------------------------------------
// TABox, TSpan and the quadrant helpers

void TABox::AddPoint(const TVector2D& P)
{
    // The first point sets both corners, so an empty box never widens with stale values.
    if (!Valid) {
        MinX = MaxX = P.X;
        MinY = MaxY = P.Y;
        Valid = true;
        return;
    }
    if (P.X < MinX)
        MinX = P.X;
    if (P.Y < MinY)
        MinY = P.Y;
    if (P.X > MaxX)
        MaxX = P.X;
    if (P.Y > MaxY)
        MaxY = P.Y;
}

// Returns quadrants 0 to 3, counted counter-clockwise from +X. A point on an axis counts in the
// quadrant that axis begins, and (0, 0) counts as 2.
int32_t AxisQuadrant(const TVector2D& V)
{
    if (V.X > 0)
        return V.Y > 0 ? 0 : 3;
    return V.Y > 0 ? 1 : 2;
}

TVector2D QuadrantAxis(int32_t Q)
{
    // Gives the axis that closes quadrant Q, for example +Y for 0. Values 4 to 7 wrap, so AddToBox
    // can count on past 3.
    switch (Q >= 4 ? Q - 4 : Q) {
    case 0: return {0, 1};
    case 1: return {-1, 0};
    case 2: return {0, -1};
    default: return {1, 0};
    }
}

namespace TSpan {

double AngleBetween(const TVector2D& u, const TVector2D& w, int32_t Dir)
{
    // u and w are unit vectors. The result is the angle that turns u onto w in direction Dir, with
    // magnitude in [0, 2π). Example: u = (1, 0), w = (0, 1) with Dir -1 gives -3π/2.
    const double c = DotProduct2D(u, w);
    if (c > 0.9999999999)
        return 0;
    if (c < -0.9999999999)
        return Dir * Pi;
    double d = std::acos(c);
    if (CrossProduct2D(u, w) * Dir < 0)
        d = TwoPi - d;
    return Dir * d;
}

double SpanAngle(const TVector2D& Start, const TAVertice& V)
{
    if (V.Kind == 0)
        return 0;
    // The tangents are the radii turned by a right angle, so the angle between them equals the
    // angle the arc sweeps.
    const TVector2D u = NormalizeVector2D(PerpLeft(SubVector2D(Start, V.Centre)));
    const TVector2D w = NormalizeVector2D(PerpLeft(SubVector2D(V.Point, V.Centre)));
    return AngleBetween(u, w, ArcDir(V.Kind));
}

double SpanArea(const TVector2D& Start, const TAVertice& V)
{
    const double x1 = Start.X, y1 = Start.Y, x2 = V.Point.X, y2 = V.Point.Y;
    // For a line this is the trapezoid term. Over a closed curve these terms sum to a positive
    // value for a clockwise loop: the square (0,0), (1,0), (1,1), (0,1), (0,0) gives -1.
    if (V.Kind == 0)
        return (x2 - x1) * 0.5 * (y1 + y2);
    const double cx = V.Centre.X, cy = V.Centre.Y;
    const double r = VectorDistance2D(Start, V.Centre);
    const double theta = SpanAngle(Start, V);
    // The two centre terms make up the triangle fan through the centre, and the sector term uses
    // the signed angle.
    return ((cx - x1) * (cy + y1) - (cx - x2) * (cy + y2) - r * r * theta) * 0.5;
}

void AddToBox(const TVector2D& Start, const TAVertice& V, TABox& Box)
{
    Box.AddPoint(Start);
    Box.AddPoint(V.Point);
    if (V.Kind == 0)
        return;
    // Walk the quadrants counter-clockwise: a clockwise arc is the counter-clockwise one from
    // its end to its start.
    TVector2D from = SubVector2D(Start, V.Centre);
    TVector2D to = SubVector2D(V.Point, V.Centre);
    if (V.Kind != 1)
        std::swap(from, to);
    const int32_t a = AxisQuadrant(from);
    const int32_t n = AxisQuadrant(to);
    const double r = VectorDistance2D(V.Point, V.Centre);
    // The walk wraps past quadrant 3 when the end quadrant comes earlier. Example: from quadrant 3
    // to quadrant 1 the arc adds the +X and +Y extremes.
    int32_t b = n < a ? 4 : 0;
    // Both ends in one quadrant with the end behind the start: the arc runs the whole way
    // round and crosses all four axes.
    if (n == a && CrossProduct2D(from, to) < 0)
        b = 4;
    for (int32_t k = a; k < n + b; ++k)
        Box.AddPoint(AddVector2D(V.Centre, ScaleVector2D(QuadrantAxis(k), r)));
}

}  // namespace TSpan

// ---------------------------------------------------------------------------------------------
// TACurva

int32_t TACurva::AddVertex(const TAVertice& V)
{
    // The returned index stays valid only until the curve is reversed, cleared or rotated.
    Vertices.push_back(V);
    return Count() - 1;
}

void TACurva::Clear()
{
    Vertices.clear();
    Closed = false;
}

void TACurva::Assign(const TACurva& Source)
{
    Vertices = Source.Vertices;
    ID = Source.ID;
    Closed = Source.Closed;
    SavedReversed = Source.SavedReversed;
}

void TACurva::Reverse()
{
    std::vector<TAVertice> list;
    list.reserve(Vertices.size());
    for (int32_t i = Count() - 1; i >= 0; --i) {
        // The vertex that comes first after reversing, which was the old last vertex, keeps the
        // default kind and centre of TAVertice.
        TAVertice v;
        v.Point = Vertices[i].Point;
        v.Tag = Vertices[i].Tag;
        if (i + 1 < Count()) {
            // The element that ended at vertex i + 1 now ends at vertex i, turning the other way.
            const TAVertice& next = Vertices[i + 1];
            // For example, a kind 1 arc ending at B becomes a kind -1 arc ending at A, and any
            // other arc kind becomes 1.
            v.Kind = next.Kind == 0 ? 0 : -ArcDir(next.Kind);
            v.Centre = next.Centre;
        }
        list.push_back(v);
    }
    Vertices = std::move(list);
    Reversed = !Reversed;
}

double TACurva::SignedArea() const
{
    double area = 0;
    // The first vertex's own kind is not used, since its element has no start point.
    for (int32_t i = 1; i < Count(); ++i)
        area += TSpan::SpanArea(Vertices[i - 1].Point, Vertices[i]);
    return area;
}

bool TACurva::IsClockwise() const
{
    // An open curve is never reported as clockwise.
    return Closed && SignedArea() > 0;
}

void TACurva::SetStartIndex(int32_t N)
{
    // Rotating an open curve would invent the element from its end back to its start.
    if (N <= 0 || N >= Count() || !Closed)
        return;
    std::vector<TAVertice> list;
    list.reserve(Vertices.size());
    // Vertex 0 is left out, because the rotated list goes straight from the last vertex to vertex
    // 1. So the curve's last point must coincide with its first. Example with five vertices and N
    // = 2: start at V2's point, then V3, V4, V1, and finally V2's element.
    const TAVertice& first = Vertices[N];
    TAVertice closing;
    if (first.Kind != 0) {
        list.push_back(TAVertice::CreatePoint(first.Point, 0));
        closing = first;
    } else {
        list.push_back(first);
        closing = TAVertice::CreatePoint(first.Point, 0);
    }
    for (int32_t k = N + 1; k < Count(); ++k)
        list.push_back(Vertices[k]);
    for (int32_t k = 1; k < N; ++k)
        list.push_back(Vertices[k]);
    list.push_back(closing);
    Vertices = std::move(list);
}

void TACurva::NearestPoint(const TVector2D& P, TCurveHit& Hit) const
{
    // With fewer than two vertices the distance stays NoHitDistance. On equal distances the
    // earlier element wins, and Index names the vertex that ends the element with the hit.
    Hit.Distance = NoHitDistance;
    for (int32_t i = 1; i < Count(); ++i) {
        const TVector2D& from = Vertices[i - 1].Point;
        const TAVertice& v = Vertices[i];
        TVector2D q;
        if (v.Kind == 0)
            q = NearestOnSegment(from, v.Point, P);
        else if (v.Kind == 1)
            q = NearestOnArc(v.Centre, from, v.Point, P);
        else  // a clockwise arc is the counter-clockwise one from its end to its start
            q = NearestOnArc(v.Centre, v.Point, from, P);
        const double d = VectorDistance2D(q, P);
        if (d < Hit.Distance) {
            Hit.Distance = d;
            Hit.Point = q;
            Hit.Index = i;
        }
    }
}

void TACurva::LoadFromStream(TStreamReader& Stream, std::string_view VersionTag)
{
    const int32_t last = Stream.ReadInt32();
    Closed = Stream.ReadBool();
    // Version tags are compared as text on their first six characters. Older files carry no
    // reversed flag or ID, so those fields keep their current values.
    if (VersionTag.substr(0, 6) >= "QV-001") {
        SavedReversed = Stream.ReadUInt16();
        Reversed = SavedReversed != 0;
        ID = Stream.ReadInt32();
        // Chains of a loaded drawing keep their IDs (tabs name their chain by it), so chains
        // made afterwards must take others.
        ChainIDs.KeepPast(ID);
    }
    // SaveToStream writes -1 for an empty curve, so a negative value reads back as no vertices.
    if (last < 0)
        return;
    // A curve is always followed by more data, so the stream must reach beyond its vertices.
    const uint64_t count = static_cast<uint64_t>(last) + 1;
    // Division keeps the size test free of overflow. A stream holding exactly the vertices and
    // nothing more is refused as well, because more data must follow a curve.
    if (Stream.Remaining() / TAVertice::StreamSize < count ||
        Stream.Remaining() == count * TAVertice::StreamSize) {
        Clear();
        throw ECADFileNotValid(InvalidStream);
    }
    // The vertices read are added to any the curve already has.
    Vertices.reserve(Vertices.size() + count);
    for (uint64_t i = 0; i < count; ++i)
        Vertices.push_back(TAVertice::CreateFromStream(Stream));
}

void TACurva::SaveToStream(TStreamWriter& Stream)
{
    // The reversed flag and the ID are always written, in the layout that LoadFromStream reads for
    // QV-001 and later tags.
    SavedReversed = Reversed ? 1 : 0;
    Stream.WriteInt32(Count() - 1);
    Stream.WriteBool(Closed);
    Stream.WriteUInt16(SavedReversed);
    Stream.WriteInt32(ID);
    for (const TAVertice& v : Vertices)
        v.SaveToStream(Stream);
}

void TCurvaNci::LoadFromStream(TStreamReader& Stream, std::string_view VersionTag)
{
    TACurva::LoadFromStream(Stream, VersionTag);
    // These fields follow the base record in the stream, so they must be read after it.
    LegacyValue = Stream.ReadDouble();
    LegacyCode = Stream.ReadInt32();
}

void TGestioneID::KeepPast(int32_t ID)
{
    // The largest ID cannot be kept past; such a file is damaged, and counting on would overflow.
    if (ID > Counter && ID < std::numeric_limits<int32_t>::max())
        Counter = ID;
}

TACurva* TListaDiCurve::Add(std::unique_ptr<TACurva> C)
{
    // The list takes ownership, and the returned pointer stays valid as long as the list holds the
    // curve.
    Items.push_back(std::move(C));
    return Items.back().get();
}
