#pragma once
// Pages for the scan benchmark: a page of logos, mostly curved outlines (discs, rings, ellipses,
// crescents, flowers, blobs, thick curved strokes), and a page of mostly straight ones (turned
// rectangles, frames, triangles, stars, bars); each laid out from a seed, so the tuning pages and
// the held-out pages differ. And the range of scanner degradations they are put through.
// Beside them pages of small marks, as on a sheet of letterheads and labels, with their own
// degradations: sensor noise over the whole page and sharp specks.
#include "CentreLineSets.h"
#include "MonoBitmap.h"
#include "ScanSimulation.h"
#include "TracerTestSupport.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// Ink where inside(x, y) holds, over the pixels of a box.
inline void FillShape(TMonoBitmap& b, double x0, double y0, double x1, double y1,
                      const std::function<bool(double, double)>& inside)
{
    for (int y = std::max(0, int(y0) - 1); y <= std::min(b.Height() - 1, int(y1) + 1); ++y)
        for (int x = std::max(0, int(x0) - 1); x <= std::min(b.Width() - 1, int(x1) + 1); ++x)
            if (inside(x + 0.5, y + 0.5))
                b.Set(x, y, true);
}

// A page of w x h pixels in cells of about cell pixels, one logo per cell.
inline TMonoBitmap MakeLogoPage(int w, int h, double cell, bool curved, uint32_t seed)
{
    TMonoBitmap page(w, h);
    TScanRandom rnd(seed);
    auto uni = [&](double a, double b) { return a + (b - a) * rnd.Uniform(); };
    const double pi = std::numbers::pi;
    int kind = int(rnd.Next() % 8);
    for (double cy = cell / 2; cy + cell / 2 <= h; cy += cell)
        for (double cx = cell / 2; cx + cell / 2 <= w; cx += cell) {
            const double r = cell * uni(0.28, 0.42);
            const double x = cx + uni(-0.05, 0.05) * cell, y = cy + uni(-0.05, 0.05) * cell;
            const double turn = uni(0, pi);
            const double c = std::cos(turn), s = std::sin(turn);
            // Coordinates turned into the logo's own frame.
            auto u = [=](double px, double py) { return (px - x) * c + (py - y) * s; };
            auto v = [=](double px, double py) { return -(px - x) * s + (py - y) * c; };
            std::function<bool(double, double)> inside;
            kind = (kind + 1 + int(rnd.Next() % 3)) % 8;
            if (curved) {
                const double a = uni(0.15, 0.3), k = 3 + int(rnd.Next() % 4), t = r * uni(0.15, 0.3);
                switch (kind) {
                case 0:
                    inside = [=](double px, double py) { return InDisc(px, py, x, y, r); };
                    break;
                case 1:
                    inside = [=](double px, double py) {
                        return InDisc(px, py, x, y, r) && !InDisc(px, py, x + 0.1 * r, y, r - t);
                    };
                    break;
                case 2:
                    inside = [=](double px, double py) {
                        const double p = u(px, py) / r, q = v(px, py) / (0.6 * r);
                        return p * p + q * q <= 1;
                    };
                    break;
                case 3:
                    inside = [=](double px, double py) {
                        return InDisc(px, py, x, y, r) &&
                               !InDisc(px, py, x + 0.45 * r * c, y + 0.45 * r * s, 0.8 * r);
                    };
                    break;
                case 4:
                    inside = [=](double px, double py) {
                        const double d = std::hypot(px - x, py - y), ang = std::atan2(py - y, px - x) - turn;
                        return d <= r * (1 - a + a * std::cos(k * ang)) && d >= 0.25 * r;
                    };
                    break;
                case 5:
                    inside = [=](double px, double py) {
                        // A superellipse: a rounded square.
                        const double p = std::abs(u(px, py)) / r, q = std::abs(v(px, py)) / (0.75 * r);
                        return std::pow(p, 3.2) + std::pow(q, 3.2) <= 1;
                    };
                    break;
                case 6:
                    inside = [=](double px, double py) {
                        // A wave band: between two sine curves.
                        const double p = u(px, py), q = v(px, py);
                        const double mid = 0.3 * r * std::sin(p / r * 2.2);
                        return std::abs(p) <= r && std::abs(q - mid) <= t;
                    };
                    break;
                default:
                    inside = [=](double px, double py) {
                        // A thick arc with round ends, as in a letter C or S.
                        const double d = std::hypot(px - x, py - y),
                                     ang = std::remainder(std::atan2(py - y, px - x) - turn, 2 * pi);
                        const double rm = 0.7 * r, span = 0.75 * pi;
                        if (std::abs(ang) <= span)
                            return std::abs(d - rm) <= t;
                        for (const double e : {span, -span})
                            if (InDisc(px, py, x + rm * std::cos(turn + e), y + rm * std::sin(turn + e), t))
                                return true;
                        return false;
                    };
                }
            } else {
                const double t = r * uni(0.15, 0.3);
                switch (kind) {
                case 0:
                    inside = [=](double px, double py) {
                        return InRotatedRect(px, py, x, y, r, 0.6 * r, turn * 180 / pi);
                    };
                    break;
                case 1:
                    inside = [=](double px, double py) {
                        return InRotatedRect(px, py, x, y, r, 0.7 * r, turn * 180 / pi) &&
                               !InRotatedRect(px, py, x, y, r - t, 0.7 * r - t, turn * 180 / pi);
                    };
                    break;
                case 2:
                case 3:
                case 4: {
                    // Triangle, square turned, pentagram-like star: a regular polygon or star.
                    const int n = kind == 2 ? 3 : kind == 3 ? 4 : 5;
                    const bool star = kind == 4;
                    std::vector<TVector2D> poly;
                    for (int i = 0; i < (star ? 2 * n : n); ++i) {
                        const double ang = turn + pi * i / (star ? n : n / 2.0),
                                     rr = star && i % 2 ? 0.45 * r : r;
                        poly.push_back({x + rr * std::cos(ang), y + rr * std::sin(ang)});
                    }
                    inside = [poly](double px, double py) {
                        bool in = false;
                        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
                            if ((poly[i].Y > py) != (poly[j].Y > py) &&
                                px < poly[j].X +
                                         (py - poly[j].Y) * (poly[i].X - poly[j].X) / (poly[i].Y - poly[j].Y))
                                in = !in;
                        return in;
                    };
                    break;
                }
                case 5:
                    inside = [=](double px, double py) {
                        // Three bars.
                        const double p = u(px, py), q = v(px, py);
                        return std::abs(p) <= r &&
                               (std::abs(q) <= 0.5 * t || std::abs(q - 0.6 * r) <= 0.5 * t ||
                                std::abs(q + 0.6 * r) <= 0.5 * t);
                    };
                    break;
                case 6:
                    inside = [=](double px, double py) {
                        // A plus.
                        const double p = std::abs(u(px, py)), q = std::abs(v(px, py));
                        return (p <= r && q <= t) || (q <= r && p <= t);
                    };
                    break;
                default:
                    inside = [=](double px, double py) {
                        // An L of thick bars with a slanted end.
                        const double p = u(px, py), q = v(px, py);
                        return (std::abs(p) <= r && std::abs(q - 0.5 * r) <= t) ||
                               (std::abs(q) <= 0.5 * r + t && std::abs(p + r - t) <= t && q <= p + 1.5 * r);
                    };
                }
            }
            FillShape(page, x - r - 1, y - r - 1, x + r + 1, y + r + 1, inside);
        }
    return page;
}

// One setting of a range of degradations: blur, edge noise (grained over 2 px), specks and
// holes before the optics, JPEG quality; sensor noise over the page and sharp specks after it.
struct TScanSetting {
    const char* Name;
    double Blur, EdgeNoise, Specks;
    int Quality;
    double PageNoise = 0, PageGrain = 0, SharpSpecks = 0, SharpSpeckRadius = 1.5;
};

// The degradations of the settings, seeded one after the other from seed.
inline std::vector<TScanDegradation> Degradations(const std::vector<TScanSetting>& settings, uint32_t seed)
{
    std::vector<TScanDegradation> out;
    for (const TScanSetting& s : settings) {
        TScanDegradation d;
        d.Name = s.Name;
        d.BlurSigma = s.Blur;
        d.NoiseAmplitude = s.EdgeNoise;
        d.NoiseGrain = 2.0;
        d.SpecksPerKilopixel = s.Specks;
        d.JpegQuality = s.Quality;
        d.PageNoise = s.PageNoise;
        d.PageNoiseGrain = s.PageGrain;
        d.SharpSpecksPerKilopixel = s.SharpSpecks;
        d.SharpSpeckRadius = s.SharpSpeckRadius;
        d.Seed = seed++;
        out.push_back(d);
    }
    return out;
}

// The degradations of the scan benchmark, mild to harsh: blur 0.8 to 1.6 px, JPEG quality 90 to
// 50, noise, specks and holes. The held-out set lies between the tuning set's settings, with
// other seeds.
inline std::vector<TScanDegradation> ScanRange(bool heldOut)
{
    if (heldOut)
        return Degradations({{"blur 0.9 q85", 0.9, 0.25, 0.3, 85},
                             {"blur 1.1 q65", 1.1, 0.3, 0.4, 65},
                             {"blur 1.3 q80", 1.3, 0.35, 0.5, 80},
                             {"blur 1.5 q55", 1.5, 0.4, 0.7, 55}},
                            7001);
    return Degradations({{"blur 0.8 q90", 0.8, 0.2, 0.2, 90},
                         {"blur 1.0 q75", 1.0, 0.3, 0.3, 75},
                         {"blur 1.2 q70", 1.2, 0.3, 0.5, 70},
                         {"blur 1.4 q60", 1.4, 0.35, 0.6, 60},
                         {"blur 1.6 q50", 1.6, 0.4, 0.8, 50}},
                        101);
}

// ---- pages of small marks -----------------------------------------------------------------------

// One mark of a page of marks: its kind, the box it was drawn in and its size across.
struct TMark {
    std::string Kind;
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    double Across = 0;
};

struct TMarkPage {
    TMonoBitmap Bits;
    std::vector<TMark> Marks;
};

inline const std::vector<std::string>& MarkKinds()
{
    static const std::vector<std::string> kinds{"badge",   "polygon", "rounded", "lattice",
                                                "strokes", "letters", "stripes"};
    return kinds;
}

// Inside a rectangle of half sizes (hw, hh) with corners of radius rc, in its own frame.
inline bool InRoundedRect(double u, double v, double hw, double hh, double rc)
{
    const double du = std::abs(u) - (hw - rc), dv = std::abs(v) - (hh - rc);
    if (du <= 0 || dv <= 0)
        return std::abs(u) <= hw && std::abs(v) <= hh;
    return du * du + dv * dv <= rc * rc;
}

// A page of small marks 40 to 110 px across, in rows, each kind in turn: badges (a ring round
// a star, with gaps of a few pixels), polygons with obtuse turns (20 to 75 degrees), rounded
// rectangles with small corner radii, lattices of thin diagonal bars, strokes with round ends
// and round dots, small lettering, and stripes. The held-out page draws other shapes of each
// kind (other turns, radii, angles, outlines, words, a font) at other sizes, from another seed.
// The thin page is the tuning page's recipe from another seed, mostly strokes, letters,
// lattices and stripes, its strokes 1.5 to 4 px wide: the thin parts where noise from pixel to
// pixel costs most.
inline TMarkPage MakeMarkPage(int w, int h, bool heldOut, bool thin = false)
{
    TMarkPage page{TMonoBitmap(w, h), {}};
    TScanRandom rnd(heldOut ? 48100 : thin ? 4811 : 4810);
    auto uni = [&](double a, double b) { return a + (b - a) * rnd.Uniform(); };
    auto pick = [&](std::initializer_list<double> from) { return from.begin()[rnd.Next() % from.size()]; };
    const double pi = std::numbers::pi;
    const std::vector<THersheyGlyph> font = ReadHersheyFont(std::string("/usr/share/hershey-fonts/") +
                                                            (heldOut ? "rowmans" : "futural") + ".jhf");
    const std::vector<std::string> words =
        heldOut ? std::vector<std::string>{"kiwi", "Rasp", "dye", "HOP", "zap"}
                : std::vector<std::string>{"LOGO", "Mark", "ink", "sun", "BAR"};
    constexpr double Margin = 14;
    double x = Margin, y = Margin, rowHeight = 0;
    for (int n = 0;; ++n) {
        static const std::vector<std::string> thinKinds{"strokes", "letters", "lattice", "stripes",
                                                        "letters", "strokes", "badge",   "rounded"};
        const std::string& kind =
            thin ? thinKinds[size_t(n) % thinKinds.size()] : MarkKinds()[size_t(n) % MarkKinds().size()];
        // Sizes: the tuning page spreads evenly over 40 to 110 px, the held-out page favours the
        // small end, where the error is largest.
        double across = heldOut ? 40 + 70 * std::pow(rnd.Uniform(), 1.6) : uni(40, 110);
        std::function<bool(double, double)> inside;
        const double turn = uni(0, pi);
        const double c = std::cos(turn), s = std::sin(turn);
        const double r = across / 2;
        // Set once the box is known: the mark's centre.
        auto cx = std::make_shared<double>(), cy = std::make_shared<double>();
        auto u = [=](double px, double py) { return (px - *cx) * c + (py - *cy) * s; };
        auto v = [=](double px, double py) { return -(px - *cx) * s + (py - *cy) * c; };
        if (kind == "badge") {
            const double ring = thin ? uni(1.5, 4) : uni(2, 6), gap = uni(2, 6), points = heldOut ? 6 : 5;
            const double inner = r - ring - gap;
            inside = [=](double px, double py) {
                const double d = std::hypot(px - *cx, py - *cy);
                if (d <= r && d >= r - ring)
                    return true;
                const double a = std::atan2(v(px, py), u(px, py));
                const double star = heldOut ? inner * (0.75 + 0.25 * std::cos(points * a))
                                            : inner * (0.6 + 0.4 * std::abs(std::cos(points * a / 2)));
                return d <= star;
            };
        } else if (kind == "polygon") {
            const int sides = int(heldOut ? pick({7, 9, 10, 14, 16}) : pick({5, 6, 8, 12, 18}));
            std::vector<TVector2D> poly;
            for (int i = 0; i < sides; ++i) {
                const double rr = heldOut ? r * uni(0.88, 1) : r;
                poly.push_back({rr * std::cos(2 * pi * i / sides), rr * std::sin(2 * pi * i / sides)});
            }
            // Tuning polygons are solid, held-out ones frames.
            const double frame = heldOut ? uni(4, 8) : 0;
            inside = [=](double px, double py) {
                const double p = u(px, py), q = v(px, py);
                if (!InPolygon(poly, p, q))
                    return false;
                if (frame == 0)
                    return true;
                const double k = (r - frame / std::cos(pi / sides)) / r;
                return !InPolygon(poly, p / k, q / k);
            };
        } else if (kind == "rounded") {
            const double corner = heldOut ? uni(3, 8) : uni(2, 6), stroke = thin ? uni(2, 4) : uni(3, 6);
            const double hh = r * (heldOut ? uni(0.45, 0.7) : uni(0.6, 0.9));
            const bool hole = heldOut || rnd.Next() % 2;
            inside = [=](double px, double py) {
                const double p = u(px, py), q = v(px, py);
                return InRoundedRect(p, q, r, hh, corner) &&
                       !(hole &&
                         InRoundedRect(p, q, r - stroke, hh - stroke, std::max(1.0, corner - stroke)));
            };
        } else if (kind == "lattice") {
            // Held-out lattices cross: their holes are kept larger than the despeckling fills.
            const double bar = uni(2, 4), gap = heldOut ? uni(5, 6.5) : uni(2, 6), frame = 3;
            const double angle = (heldOut ? uni(50, 65) : uni(25, 40)) * pi / 180;
            const bool cross = heldOut;
            inside = [=](double px, double py) {
                const double dx = px - *cx, dy = py - *cy;
                const bool outline =
                    heldOut ? std::max(std::abs(dx), std::abs(dy)) <= r : std::hypot(dx, dy) <= r;
                if (!outline)
                    return false;
                const bool rim = heldOut ? std::max(std::abs(dx), std::abs(dy)) >= r - frame
                                         : std::hypot(dx, dy) >= r - frame;
                auto onBar = [&](double a) {
                    const double t = dx * std::cos(a) + dy * std::sin(a);
                    return std::abs(std::remainder(t, bar + gap)) <= bar / 2;
                };
                return rim || onBar(angle) || (cross && onBar(angle + pi / 2));
            };
        } else if (kind == "strokes") {
            // Round-ended strokes 3 to 6 px wide and round dots: a tick and a dot, or a zigzag
            // and two dots.
            const double half = thin ? uni(0.75, 2) : uni(1.5, 3), dot = uni(3, 6);
            std::vector<TVector2D> line =
                heldOut ? std::vector<TVector2D>{{-0.8, -0.7}, {0.5, -0.7}, {-0.5, 0.6}, {0.8, 0.6}}
                        : std::vector<TVector2D>{{-0.8, 0.0}, {-0.3, 0.6}, {0.8, -0.7}};
            std::vector<TVector2D> dots = heldOut ? std::vector<TVector2D>{{-0.75, 0.1}, {0.8, -0.1}}
                                                  : std::vector<TVector2D>{{0.6, 0.5}};
            const double k = r - dot;
            inside = [=](double px, double py) {
                const double p = px - *cx, q = py - *cy;
                for (size_t i = 0; i + 1 < line.size(); ++i)
                    if (SegmentDistance(p, q, k * line[i].X, k * line[i].Y, k * line[i + 1].X,
                                        k * line[i + 1].Y) <= half)
                        return true;
                for (const TVector2D& d : dots)
                    if (InDisc(p, q, k * d.X, k * d.Y, dot))
                        return true;
                return false;
            };
        } else if (kind == "letters") {
            // A word with strokes 2 to 3 px wide, capitals 20 to 30 px high.
            const double width = heldOut ? uni(2, 2.6) : thin ? uni(1.5, 3) : uni(2.3, 3);
            const double scale = 10 * width / 21;
            std::vector<std::array<TVector2D, 2>> segments;
            double pen = 0;
            for (const char ch : words[size_t(n / 7) % words.size()]) {
                const THersheyGlyph& g = font[size_t(ch - ' ')];
                for (const std::vector<TVector2D>& st : g.Strokes)
                    for (size_t i = 0; i < st.size(); ++i)
                        segments.push_back(
                            {TVector2D{pen + (st[i].X - g.Left) * scale, (st[i].Y + 12) * scale},
                             TVector2D{pen + (st[std::min(i + 1, st.size() - 1)].X - g.Left) * scale,
                                       (st[std::min(i + 1, st.size() - 1)].Y + 12) * scale}});
                pen += (g.Right - g.Left) * scale;
            }
            across = pen + width;
            inside = [=](double px, double py) {
                const double p = px - (*cx - across / 2 + width / 2), q = py - (*cy - across / 2);
                for (const auto& sg : segments)
                    if (SegmentDistance(p, q, sg[0].X, sg[0].Y, sg[1].X, sg[1].Y) <= width / 2)
                        return true;
                return false;
            };
        } else {
            // Stripes 2 to 6 px wide with gaps of 2 to 6 px, in a disc or a diamond.
            const double bar = thin ? uni(1.5, 4) : uni(2, 6), gap = uni(2, 6);
            inside = [=](double px, double py) {
                const double p = u(px, py), q = v(px, py);
                const bool outline = heldOut ? std::abs(p) + std::abs(q) <= r : std::hypot(p, q) <= r;
                return outline && std::abs(std::remainder(q, bar + gap)) <= bar / 2;
            };
        }
        if (x + across + Margin > w) {
            x = Margin;
            y += rowHeight + Margin;
            rowHeight = 0;
        }
        if (y + across + Margin > h)
            break;
        *cx = x + across / 2;
        *cy = y + across / 2;
        TMark mark{kind, int(x) - 2, int(y) - 2, int(x + across) + 3, int(y + across) + 3, across};
        FillShape(page.Bits, x - 1, y - 1, x + across + 1, y + across + 1, inside);
        page.Marks.push_back(mark);
        x += across + Margin;
        rowHeight = std::max(rowHeight, across);
    }
    return page;
}

// The degradations of the pages of marks: sensor noise over the whole page from 0.05 to 0.3 of
// the contrast, per pixel or correlated over 1 to 2.5 px, on top of or instead of edges that
// wander, with sharp specks (some larger than the despeckling removes, some on the shapes),
// blur and JPEG; on the tuning page also blur alone and noise of 0.03 and 0.05. The held-out
// degradations take other values throughout.
inline std::vector<TScanDegradation> MarkScanRange(bool heldOut, bool thin = false)
{
    // The thin page's: strong noise from pixel to pixel over blurs of 1 to 1.3 px, and strong
    // noise correlated over a pixel or less, which the tracer takes for noise from pixel to pixel.
    if (thin)
        return Degradations({{"white .15 b1.0", 1.0, 0, 0, 80, 0.15, 0, 0.1, 3.5},
                             {"white .20 b1.2", 1.2, 0, 0, 70, 0.20, 0, 0.1, 3.5},
                             {"white .25 b1.0", 1.0, 0, 0, 75, 0.25, 0, 0.1, 3.5},
                             {"white .30 b1.3", 1.3, 0, 0, 60, 0.30, 0, 0.1, 3.5},
                             {"grain1 .20 b1.0", 1.0, 0, 0, 80, 0.20, 1.0, 0.1, 3.5},
                             {"grain.6 .25 b0.9", 0.9, 0, 0, 85, 0.25, 0.6, 0.1, 3.5}},
                            4890);
    // Name, blur, edge noise, specks before the optics, JPEG quality; page noise, its grain,
    // sharp specks and their largest radius: 3.5 px on the tuning page, 3 px on the held-out
    // one, the larger ones staying after the despeckling.
    if (heldOut)
        return Degradations({{"white .05 b0.9", 0.9, 0, 0, 85, 0.05, 0, 0.08, 3.0},
                             {"white .15 b1.1", 1.1, 0, 0, 70, 0.15, 0, 0.12, 3.0},
                             {"white .25 b1.3", 1.3, 0, 0, 65, 0.25, 0, 0.06, 3.0},
                             {"grain1 .25 b0.9", 0.9, 0, 0, 90, 0.25, 1.0, 0.1, 3.0},
                             {"edge+grain2.5", 1.1, 0.2, 0, 55, 0.1, 2.5, 0.08, 3.0}},
                            48700);
    return Degradations({{"white .10 b0.8", 0.8, 0, 0, 90, 0.10, 0, 0.05, 3.5},
                         {"white .20 b1.0", 1.0, 0, 0, 75, 0.20, 0, 0.1, 3.5},
                         {"white .30 b1.2", 1.2, 0, 0, 60, 0.30, 0, 0.1, 3.5},
                         {"grain2 .15 b1.0", 1.0, 0, 0, 80, 0.15, 2.0, 0.1, 3.5},
                         {"edge+white .05", 1.2, 0.3, 0, 50, 0.05, 0, 0.05, 3.5},
                         // Blur alone, and blur under light noise that leaves the edges nearly
                         // as crisp as a drawing's: the pages a tracer may take for clean.
                         {"blur 0.9 only", 0.9, 0, 0, 0, 0, 0, 0, 3.5},
                         {"white .03 b0.8", 0.8, 0, 0, 90, 0.03, 0, 0.05, 3.5},
                         {"white .05 b1.0", 1.0, 0, 0, 80, 0.05, 0, 0.08, 3.5}},
                        4870);
}
