#pragma once
// Plain value records shared by the whole geometry kernel.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

struct TVector2D {
    double X = 0, Y = 0;
};

struct TVector3D {
    double X = 0, Y = 0, Z = 0;
};

// Homogeneous points: W = 1 for ordinary points.
struct TPoint2D {
    double X = 0, Y = 0, W = 1;
};

struct TPoint3D {
    double X = 0, Y = 0, Z = 0, W = 1;
};

// A run of 2D points read by value: the points of a set (X and Y with W = 1, or whole points
// in the rare set that keeps its W), or any array of whole points, which converts to it.
class TPointsView {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TPoint2D;
        using difference_type = std::ptrdiff_t;
        using reference = TPoint2D;
        using pointer = void;

        iterator() = default;
        iterator(const TVector2D* Plain, const TPoint2D* Whole, std::ptrdiff_t Index)
            : Plain(Plain), Whole(Whole), Index(Index)
        {
        }
        TPoint2D operator*() const { return At(Plain, Whole, Index); }
        TPoint2D operator[](std::ptrdiff_t N) const { return At(Plain, Whole, Index + N); }
        iterator& operator++()
        {
            ++Index;
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++Index;
            return old;
        }
        iterator& operator--()
        {
            --Index;
            return *this;
        }
        iterator operator--(int)
        {
            iterator old = *this;
            --Index;
            return old;
        }
        iterator& operator+=(std::ptrdiff_t N)
        {
            Index += N;
            return *this;
        }
        iterator& operator-=(std::ptrdiff_t N)
        {
            Index -= N;
            return *this;
        }
        iterator operator+(std::ptrdiff_t N) const { return {Plain, Whole, Index + N}; }
        friend iterator operator+(std::ptrdiff_t N, const iterator& I) { return I + N; }
        iterator operator-(std::ptrdiff_t N) const { return {Plain, Whole, Index - N}; }
        std::ptrdiff_t operator-(const iterator& Other) const { return Index - Other.Index; }
        bool operator==(const iterator& Other) const { return Index == Other.Index; }
        auto operator<=>(const iterator& Other) const { return Index <=> Other.Index; }

    private:
        const TVector2D* Plain = nullptr;
        const TPoint2D* Whole = nullptr;
        std::ptrdiff_t Index = 0;
    };

    TPointsView() = default;
    TPointsView(const TVector2D* Plain, size_t Size) : Plain(Plain), Size(Size) {}
    TPointsView(std::span<const TPoint2D> Points) : Whole(Points.data()), Size(Points.size()) {}
    TPointsView(const std::vector<TPoint2D>& Points) : TPointsView(std::span<const TPoint2D>(Points)) {}
    template <size_t N> TPointsView(const TPoint2D (&Points)[N]) : Whole(Points), Size(N) {}
    template <size_t N>
    TPointsView(const std::array<TPoint2D, N>& Points) : TPointsView(std::span<const TPoint2D>(Points))
    {
    }

    TPoint2D operator[](size_t I) const { return At(Plain, Whole, static_cast<std::ptrdiff_t>(I)); }
    size_t size() const { return Size; }
    bool empty() const { return Size == 0; }
    TPoint2D front() const { return (*this)[0]; }
    TPoint2D back() const { return (*this)[Size - 1]; }
    iterator begin() const { return {Plain, Whole, 0}; }
    iterator end() const { return {Plain, Whole, static_cast<std::ptrdiff_t>(Size)}; }
    // The points from First on, Count of them.
    TPointsView subspan(size_t First, size_t Count) const
    {
        TPointsView part = *this;
        part.Size = Count;
        if (Whole)
            part.Whole += First;
        else
            part.Plain += First;
        return part;
    }
    TPointsView subspan(size_t First) const { return subspan(First, Size - First); }
    TPointsView first(size_t Count) const { return subspan(0, Count); }

private:
    static TPoint2D At(const TVector2D* Plain, const TPoint2D* Whole, std::ptrdiff_t I)
    {
        return Whole ? Whole[I] : TPoint2D{Plain[I].X, Plain[I].Y, 1};
    }

    const TVector2D* Plain = nullptr;
    const TPoint2D* Whole = nullptr;
    size_t Size = 0;
};

// A box of two corners; after normalisation First holds the minima.
struct TRect2D {
    TPoint2D First, Second;
};

// A box as an object keeps it: two cartesian corners without the W of TRect2D (always 1 in a
// box), so a drawing of millions of objects does not carry 16 bytes of ones for each. Reads and
// writes as a TRect2D.
struct TBoxCorner {
    double X = 0, Y = 0;
    operator TPoint2D() const { return {X, Y, 1}; }
};

struct TBox2D {
    TBoxCorner First, Second;

    TBox2D() = default;
    TBox2D(const TRect2D& R) : First{R.First.X, R.First.Y}, Second{R.Second.X, R.Second.Y} {}
    operator TRect2D() const { return {First, Second}; }
};

struct TRect3D {
    TPoint3D First, Second;
};

// Integer screen point and rectangle, in pixels; Y grows downwards.
struct TPoint {
    int32_t X = 0, Y = 0;
};

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Row-major 3x3 for row vectors, translation in the third row.
using TTransform2D = std::array<double, 9>;

using TArrayOfPoint2d = std::vector<TPoint2D>;
using TPoint2DArray = std::vector<TVector2D>;
using TArrayOfRealType = std::vector<double>;
using TArrOfArrOfRealType = std::vector<TArrayOfRealType>;
