// Opens one DXF or SVG file with the program's own import, headless, and prints what the drawing
// got, for bench/exchange_eval.sh to hold against a reference reader of the same file:
//   kinds   the drawing's objects by class
//   shown   what is shown once block references are followed down to their objects
//   length  the total length of every outline (lines, curves, polylines, in blocks too)
//   box     the box of those outlines and points (texts are left out: they depend on the font)
//   layers  the drawing layers that hold objects, with their names
//   report  what the import told the user, on one line
//   saved   the size and a hash (FNV-1a) of the drawing's saved bytes, to tell two builds apart
// With a third argument, the outlines are also written there as an SVG of polylines in the
// file's own units (Y turned down again), for the raster comparison of SVG files.
// Usage: exchange_read dxf|svg FILE [OUTLINE.svg]
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVDXFImport.h"
#include "QVEntity.h"
#include "QVFonts.h"
#include "QVRegistry.h"
#include "QVStream.h"
#include "QVVectText.h"
#include "UnitSVG.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

struct TSeen {
    std::map<std::string, int> Shown;
    double Length = 0;
    double MinX = std::numeric_limits<double>::infinity(), MinY = MinX, MaxX = -MinX, MaxY = -MinX;
    std::vector<std::vector<TPoint2D>> Outlines;

    void Grow(double X, double Y)
    {
        MinX = std::min(MinX, X);
        MinY = std::min(MinY, Y);
        MaxX = std::max(MaxX, X);
        MaxY = std::max(MaxY, Y);
    }
    // The points through M, made cartesian, as one outline.
    void AddOutline(const TPointsSet2D& Points, const TMatrix4& M)
    {
        std::vector<TPoint2D> line;
        for (const TPoint2D& p : Points.Points()) {
            const TPoint2D q = M.TransformPoint2D(p);
            if (q.W == 0)
                continue;
            line.push_back({q.X / q.W, q.Y / q.W, 1});
            Grow(line.back().X, line.back().Y);
        }
        for (size_t i = 1; i < line.size(); ++i)
            Length += std::hypot(line[i].X - line[i - 1].X, line[i].Y - line[i - 1].Y);
        Outlines.push_back(std::move(line));
    }
};

// Obj placed by Outer: containers and references are followed down to the objects they show.
void Walk(TSeen& Seen, TGraphicObject& Obj, const TMatrix4& Outer)
{
    auto* object = dynamic_cast<TObject2D*>(&Obj);
    if (!object)
        return;
    const TMatrix4 m = object->GetModelTransformIn(Outer);
    if (auto* block = dynamic_cast<TBlock2D*>(object)) {
        if (TSourceBlock2D* source = block->Source())
            Walk(Seen, *source, m);
        else
            ++Seen.Shown["unbound reference"];
        return;
    }
    if (auto* container = dynamic_cast<TContainer2D*>(object)) {
        auto it = container->Objects.GetIterator();
        for (TGraphicObject* child = it.First(); child; child = it.Next())
            Walk(Seen, *child, m);
        return;
    }
    ++Seen.Shown[std::string(object->ClassName())];
    if (auto* outline = dynamic_cast<TOutline2D*>(object)) {
        const TProfileUse use(*outline);
        Seen.AddOutline(*outline->GetProfilePoints(), m);
    } else if (dynamic_cast<TJustifiedVectText2D*>(object)) {
        // Counted only: how a text is drawn depends on its font.
    } else if (auto* primitive = dynamic_cast<TPrimitive2D*>(object)) {
        Seen.AddOutline(primitive->Points(), m);
    }
}

void WriteOutlines(const TSeen& Seen, const std::string& Name)
{
    std::FILE* f = std::fopen(Name.c_str(), "wb");
    if (!f)
        return;
    std::fputs("<svg xmlns=\"http://www.w3.org/2000/svg\">\n", f);
    for (const std::vector<TPoint2D>& line : Seen.Outlines) {
        if (line.empty())
            continue;
        std::fputs("<polyline points=\"", f);
        for (const TPoint2D& p : line)
            std::fprintf(f, "%.6g,%.6g ", p.X, -p.Y);
        // A lone point still shows as a dot.
        if (line.size() == 1)
            std::fprintf(f, "%.6g,%.6g", line[0].X, -line[0].Y);
        std::fputs("\"/>\n", f);
    }
    std::fputs("</svg>\n", f);
    std::fclose(f);
}

std::string OneLine(std::string Text)
{
    std::replace(Text.begin(), Text.end(), '\n', ' ');
    std::replace(Text.begin(), Text.end(), '\r', ' ');
    return Text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: exchange_read dxf|svg FILE [OUTLINE.svg]\n");
        return 2;
    }
    const std::string kind = argv[1], file = argv[2];
    RegisterDrawingClasses();
    TQV_01Cmp2D drawing;
    std::string report;
    std::vector<std::pair<std::string, int>> layerNames;
    TVectFont font;
    try {
        if (kind == "dxf") {
            TDXF2DImport import(file, &drawing);
            if (import.Failed && !import.ErrorMessage.empty()) {
                std::printf("report %s\n", OneLine(import.ErrorMessage).c_str());
                return 1;
            }
            import.SetVectFont(&font);
            import.Import();
            report = import.ReportText();
            for (const TDXF2DImport::TLayerName& l : import.LayerNames)
                layerNames.emplace_back(l.Name, l.Layer);
        } else {
            report = ImportSvg(drawing, file);
        }
    } catch (const std::exception& e) {
        report = std::string("raised: ") + e.what();
    }

    TSeen seen;
    std::map<std::string, int> kinds;
    std::map<int, int> perLayer;
    auto it = drawing.ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next()) {
        ++kinds[std::string(o->ClassName())];
        ++perLayer[o->Layer];
        Walk(seen, *o, IdentityMatrix);
    }
    std::printf("kinds");
    for (const auto& [name, n] : kinds)
        std::printf(" %s=%d", name.c_str(), n);
    std::printf("\nshown");
    for (const auto& [name, n] : seen.Shown)
        std::printf(" %s=%d", name.c_str(), n);
    std::printf("\nlength %.9g\n", seen.Length);
    if (seen.MinX <= seen.MaxX)
        std::printf("box %.9g %.9g %.9g %.9g\n", seen.MinX, seen.MinY, seen.MaxX, seen.MaxY);
    else
        std::printf("box none\n");
    std::printf("layers");
    for (const auto& [layer, n] : perLayer) {
        std::string name;
        for (const auto& [dxfName, l] : layerNames)
            if (l == layer && name.empty())
                name = dxfName;
        std::printf(" %d:%s=%d", layer, name.c_str(), n);
    }
    std::printf("\nreport %s\n", OneLine(report).c_str());
    TStreamWriter saved;
    drawing.SaveToStream(saved);
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t b : saved.Bytes())
        hash = (hash ^ b) * 1099511628211ull;
    std::printf("saved %zu %016llx\n", saved.Bytes().size(), static_cast<unsigned long long>(hash));
    if (argc > 3)
        WriteOutlines(seen, argv[3]);
    return 0;
}
