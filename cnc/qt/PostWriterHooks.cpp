/*
 * Fills each hook with a closure that keeps a reference to Writer, so every call works on the
 * writer as it is at that moment. ReloadPost and WriteTest gather their messages into a report
 * list and show it once the work ends, even when loading the post fails. PostChanged touches only
 * the operation manager's tree, not the writer.
 */
#include "PostWriterHooks.h"

#include "CncTree.h"
#include "QVVariabili.h"
#include "ShowReports.h"
#include "UnitConfig.h"
#include "UnitGCodeOutput.h"
#include "UnitOpManager.h"

#include <stdexcept>

namespace {

std::string DataFolder()
{
    // Without a configuration, the post is looked for under the current folder.
    return AppConfig ? AppConfig->DataDir : std::string(".");
}

} // namespace

void InstallPostWriterHooks(TPostWriterHooks& Hooks, TOpGCodeWriter& Writer)
{
    Hooks.KeywordHelp = [&Writer] { return Writer.Writer.KeywordHelp; };
    Hooks.ReloadPost = [&Writer] {
        TUserReports reports;
        try {
            Writer.Writer.LoadPost(DataFolder(), reports);
        } catch (const EPostFileError&) {
            // Reported; the writer keeps the defaults and writes no program until a post is read.
        }
        ShowReports(reports);
    };
    Hooks.WriteTest = [&Writer](bool Cycle) {
        const std::string& folder = InitTempPath();
        // Raising here keeps an empty result meaning only that the writer wrote nothing.
        if (folder.empty())
            throw std::runtime_error("There is no temporary folder to write the test program in.");
        TUserReports reports;
        const std::string written = WritePostTest(Writer, Cycle, DataFolder(), folder, reports);
        ShowReports(reports);
        return written;
    };
    // As typed: the user may want "TAP" where the post says "tap".
    Hooks.SetFileExtension = [&Writer](const std::string& Extension) {
        Writer.Writer.FileExtension = Extension;
    };
    Hooks.PostChanged = [](const std::string& PostName) {
        // With no tree there is no root to rename, so the name is not shown.
        if (const TCncTree* tree = OpManager.Tree())
            OpManager.SetNodeText(tree->Root(), TOpManager::RootText(PostName));
    };
}
