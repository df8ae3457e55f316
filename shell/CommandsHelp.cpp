// The help drop-down's commands: help and tutorials (the help file beside the program, else the
// online documentation), the web site, About and the web update check.
#include "Commands.h"

#include "ProgramObjects.h"
#include "QVLanguage.h"
#include "UnitAbout.h"
#include "UnitConfig.h"
#include "UnitMain.h"
#include "UnitWebUpdate.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <filesystem>

namespace {

// The program's web site and its online documentation.
const char* const WebSite = "https://rastrel.example.org/";
const char* const OnlineHelp = "https://rastrel.example.org/doc/";
const char* const HelpFile = "help/Pelcad3.chm";

// Builds the online address first and swaps in the local help file's file URL only when that file
// exists beside the program. A failed open shows the error box only with SayFailure. It answers
// true either way, so the command counts as started even when nothing opened.
bool OpenHelp(TCommandContext& C, const std::string& Page, bool SayFailure)
{
    const std::string file = ProgramFolder() + "/" + HelpFile;
    // With no settings loaded, the language is empty, which falls to the English folder.
    std::string address = OnlineHelpAddress(AppConfig ? AppConfig->Language : std::string(), Page);
    if (std::filesystem::exists(file))
        address = QUrl::fromLocalFile(QString::fromStdString(file)).toString().toStdString();
    if (!C.Objects.OpenDocument(address) && SayFailure)
        C.Main.MessageBox("\"" + address + "\" could not be opened.", GetLangString(450), TMsgIcon::Error,
                          TMsgButtons::Ok);
    return true;
}

} // namespace

bool OpenWithDesktop(const std::string& Address)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(Address)));
}

std::string OnlineHelpAddress(const std::string& Language, const std::string& Page)
{
    std::string lower = Language;
    // Lowercased byte by byte, so "Italian" and "ITALIAN" both match below.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Example: "Italian" gives OnlineHelp + "it/pelc3/" + Page; "German" or "" gives OnlineHelp +
    // "en/pelc3/" + Page.
    return std::string(OnlineHelp) + (lower == "italian" ? "it/" : "en/") + "pelc3/" + Page;
}

bool mnuHelpClick(TCommandContext& C)
{
    return OpenHelp(C, "intro.html", true);
}

bool mnuTutorClick(TCommandContext& C)
{
    // Tutorials fail silently: no message box when nothing opens.
    return OpenHelp(C, "tutors.html", false);
}

bool mnuWebClick(TCommandContext& C)
{
    if (!C.Objects.OpenDocument(WebSite))
        C.Main.MessageBox(std::string("\"") + WebSite + "\" could not be opened.", GetLangString(450),
                          TMsgIcon::Error, TMsgButtons::Ok);
    return true;
}

bool mnuAboutClick(TCommandContext& C)
{
    if (C.Objects.About) {
        // Shown only when the About window exists; raise brings an already open one to the front.
        C.Objects.About->show();
        C.Objects.About->raise();
    }
    return true;
}

bool mnuWebUpdateClick(TCommandContext& C)
{
    RunWebUpdate(&C.Main, false);
    return true;
}
