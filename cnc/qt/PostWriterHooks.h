#pragma once
// What the post page and the post editor need of the program's G-code writer and reader, filled
// where those are made. The program holds them (TProgramObjects) and hands them to the page, which
// hands them to its editor. Each hook may be empty; what needs it then does nothing.
#include <functional>
#include <string>
#include <vector>

class TOpGCodeWriter;

struct TPostWriterHooks {
    // The help lines of the template keywords.
    std::function<std::vector<std::string>()> KeywordHelp;
    // The writer and the reader load the current post again (the configuration's Pst).
    std::function<void()> ReloadPost;
    // Writes the test program with the saved current post (drilling with cycle 1 when Cycle, else
    // a contour) and returns the file written, or an empty text when nothing was written (the
    // reason has been shown); the writer keeps the output file it had. Raises with the reason when
    // it cannot.
    std::function<std::string(bool Cycle)> WriteTest;
    // The writer's output-file extension, as typed on the post page.
    std::function<void(const std::string& Extension)> SetFileExtension;
    // The current post changed: the machining tree shows its name.
    std::function<void(const std::string& PostName)> PostChanged;
};

// Fills Hooks with the program's G-code writer (not owned; it must outlive the hooks, or the hooks
// must be emptied first).
void InstallPostWriterHooks(TPostWriterHooks& Hooks, TOpGCodeWriter& Writer);
