/*
 * Supplies the shared hook objects and a do-nothing shell for the core to run against. Two
 * file-scope classes implement the main-window and tool-window interfaces with no effect, next to
 * the pointers that the higher subsystems install. MainWindow() and ToolWindow() return the
 * installed object when its pointer is set, else the do-nothing one, so callers never test for
 * null. The import panel pointer and the two operations-stream callbacks start empty until their
 * owners set them.
 */
#include "QVServices.h"

#include <cstdio>

TVecRasInfo* DlgOpenGeo = nullptr;
TOpsStreamWriter OpsStreamWriter;
TOpsStreamReader OpsStreamReader;

namespace {

class TNullMainWindow final : public TMainWindowServices {
public:
    void SetStatusMessage(const std::string&) override {}
    bool GetPlacement(TWindowPlacement&) const override { return false; }
    TMsgResult MessageBox(const std::string& Text, const std::string& Caption, TMsgIcon,
                          TMsgButtons Buttons) override
    {
        // With no window the message still reaches a terminal; the caption is joined with ": "
        // only when it is not empty, so caption "Error" and text "No file" print "rastrel: Error:
        // No file".
        std::fprintf(stderr, "rastrel: %s%s%s\n", Caption.c_str(), Caption.empty() ? "" : ": ", Text.c_str());
        // Each button set gets the answer that declines the action: YesNo answers No, and the
        // three sets holding Cancel answer Cancel. Ok, and any value the switch does not list,
        // reaches the final return of Ok.
        switch (Buttons) {
        case TMsgButtons::YesNo: return TMsgResult::No;
        case TMsgButtons::OkCancel:
        case TMsgButtons::YesNoCancel:
        case TMsgButtons::SaveDiscardCancel:
            return TMsgResult::Cancel;
        case TMsgButtons::Ok: break;
        }
        return TMsgResult::Ok;
    }
};

class TNullToolWindow final : public TToolWindowServices {
public:
    void ShowPages(const std::vector<std::string>&, const std::string&, int32_t, int32_t) override {}
    void Hide() override {}
    bool IsShowing() const override { return false; }
    std::string ControlText(const std::string&) const override { return {}; }
    void SetControlText(const std::string&, const std::string&) override {}
    bool ControlChecked(const std::string&) const override { return false; }
    int32_t ControlItemIndex(const std::string&) const override { return -1; }
    void SetControlItemIndex(const std::string&, int32_t) override {}
    std::vector<std::string> ControlItems(const std::string&) const override { return {}; }
    void SetControlVisible(const std::string&, bool) override {}
    void FocusControl(const std::string&) override {}
};

TNullMainWindow NullMainWindow;
TNullToolWindow NullToolWindow;

TMainWindowServices* InstalledMainWindow = nullptr;
TToolWindowServices* InstalledToolWindow = nullptr;

}  // namespace

TMainWindowServices& MainWindow() { return InstalledMainWindow ? *InstalledMainWindow : NullMainWindow; }
TToolWindowServices& ToolWindow() { return InstalledToolWindow ? *InstalledToolWindow : NullToolWindow; }

void SetMainWindowServices(TMainWindowServices* Services) { InstalledMainWindow = Services; }
void SetToolWindowServices(TToolWindowServices* Services) { InstalledToolWindow = Services; }
