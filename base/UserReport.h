#pragma once
// What a piece of work below the shell hands back for the user to read. The Qt-free libraries
// never show a window: a core that refuses, or meets something the user must hear of, returns
// its reports, and the command that called it shows each in a message box (ShowReports, model/ui).
#include <string>
#include <vector>

enum class TMsgIcon { None, Information, Warning, Error, Question };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel, SaveDiscardCancel };
enum class TMsgResult { Ok, Cancel, Yes, No, Save, Discard };

// One message: its text as the user reads it (from the language file, values filled in), the
// caption of its box and the box's icon.
struct TUserReport {
    std::string Text;
    std::string Caption;
    TMsgIcon Icon = TMsgIcon::None;

    bool operator==(const TUserReport&) const = default;
};

// The reports of one piece of work in the order it met them; one box each.
using TUserReports = std::vector<TUserReport>;
