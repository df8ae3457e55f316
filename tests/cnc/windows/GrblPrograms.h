#pragma once
// Programs to stream to the fake controller: one written by the GRBL post, and plain moves.
#include "IniFile.h"
#include "QVLanguage.h"
#include "UnitGCode.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

// A contour of about Lines lines written with the shipped GRBL post.
inline std::vector<std::string> GrblPostProgram(int Lines, const std::string& FileName = "/tmp/part.nc")
{
    TMemIniFile ini(ProgramFolder() + "/pst/GRBL.pst");
    if (!ini.Load())
        return {};
    TScriveGCode writer;
    writer.ReadPost(ini, "GRBL.pst", 1);
    std::vector<TAVertice3d> contour;
    for (int i = 0; i < Lines; ++i) {
        const double a = 2 * M_PI * i / Lines;
        contour.push_back(
            TAVertice3d::CreateFull(0, {20 + 15 * std::cos(a), 20 + 15 * std::sin(a), -1}, {0, 0, -1}, 0));
    }
    TGCodeOperation op;
    op.OpType = okContour;
    op.Values.Title = "circle";
    op.Values.Description = "circle";
    op.Values.ToolName = "Flat 3mm";
    op.Values.ToolNumber = 1;
    op.Values.Speed = 10000;
    op.Values.Spindle = 1;
    op.Values.Feed = 6000;
    op.Values.PlungeFeed = 3000;
    op.Values.ZRapid = 2;
    op.Paths.push_back({contour, 0, 0});
    writer.SetFileName(FileName);
    if (!writer.BeginProgram(op))
        return {};
    writer.WriteOperation(op, 0);
    writer.EndProgram(op);
    return {writer.Output.begin(), writer.Output.end()};
}

// A feed rate and Count moves along X, one millimetre each.
inline std::vector<std::string> LinearMoves(int Count)
{
    std::vector<std::string> lines{"G90 G21 F6000"};
    for (int i = 1; i <= Count; ++i)
        lines.push_back("G1 X" + std::to_string(i));
    return lines;
}

// Writes Lines to Path, each ended by CR LF as the G-code writer ends them; answers Path.
inline std::string WriteProgram(const std::string& Path, const std::vector<std::string>& Lines)
{
    std::ofstream out(Path, std::ios::binary);
    for (const std::string& line : Lines)
        out << line << "\r\n";
    return Path;
}
