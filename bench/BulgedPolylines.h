#pragma once
// A DXF text of polylines of 8 vertices with a bulge on every segment, closed, as a DXF file
// gives them (with the subclass markers that other readers insist on): each becomes a polyline
// of the points its arcs are drawn with.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string BulgedPolylinesDxf(int32_t n)
{
    const auto coord = [](int32_t i, int k) { return (i % 1000) * 1.5 + k * 0.25 + (i / 1000) * 1e-3; };
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    char buffer[128];
    for (int32_t i = 0; i < n; ++i) {
        text += "  0\nLWPOLYLINE\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n8\n 70\n1\n";
        for (int k = 0; k < 8; ++k) {
            const double a = k * 0.785398163397448;
            std::snprintf(buffer, sizeof buffer, " 10\n%.6f\n 20\n%.6f\n 42\n0.25\n",
                          coord(i, 0) + std::cos(a), coord(i, 1) + std::sin(a));
            text += buffer;
        }
    }
    return text + "  0\nENDSEC\n  0\nEOF\n";
}
