// Template substitution of the G-code writer: any post and any template lines are filled without
// a crash or a hang, and no value taken from the drawing (the operation's description, the tool's
// name) can end the comment it is written into or start a line of its own.
#include "IniFile.h"
#include "UnitGCode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The post, the operation's description and the tool's name, then the template lines, NULs
    // between them.
    std::string_view parts[3];
    std::string_view rest = input;
    for (std::string_view& part : parts) {
        const size_t nul = rest.find('\0');
        part = rest.substr(0, nul);
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    TMemIniFile ini;
    ini.Parse(parts[0]);
    TScriveGCode writer;
    writer.ReadPost(ini, "Fuzz", 1);
    writer.Values.Description = parts[1];
    writer.Values.ToolName = parts[2];
    writer.Values.Feed = 100;
    TStringList lines;
    while (!rest.empty()) {
        const size_t eol = rest.find_first_of("\r\n");
        lines.emplace_back(rest.substr(0, eol));
        if (eol == std::string_view::npos)
            break;
        rest.remove_prefix(eol + 1);
    }

    const TAVertice3d vertex = TAVertice3d::CreateFull(1, {1, 2, 3}, {0, 0, 3}, 7);
    TStringList out;
    try {
        writer.RunSection(out, lines, true, vertex);
    } catch (const EGCodeError&) {
        return 0;
    }
    for (const std::string& line : out)
        if (line.find_first_of("\r\n") != std::string::npos)
            std::abort();
    // What the drawing gives stays inside its comment.
    const std::string& start = writer.StartComment;
    const std::string& end = writer.EndComment;
    if (start.find_first_not_of(' ') == std::string::npos || end.find_first_not_of(' ') == std::string::npos)
        return 0;
    for (const std::string& text :
         {writer.CommentSafe(writer.Values.Description), writer.CommentSafe(writer.Values.ToolName)})
        if (text.find(start) != std::string::npos || text.find(end) != std::string::npos ||
            text.find_first_of("\r\n") != std::string::npos)
            std::abort();
    return 0;
}
