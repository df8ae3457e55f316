// The text commands: TrueType text and stroke-font text, written on their pages of the tool
// window and placed with the cursor as strokes; the drawing's label on its page.
#include "Commands.h"

#include "LabelPage.h"
#include "ProgramObjects.h"
#include "QVPrg2D.h"
#include "QVVariabili.h"
#include "TextPages.h"
#include "UnitToolWin.h"

namespace {

TTextPages* Pages(TCommandContext& C)
{
    return C.Objects.ToolWin ? C.Objects.ToolWin->TextPages : nullptr;
}

} // namespace

bool TextTTClick(TCommandContext& C)
{
    TTextPages* pages = Pages(C);
    if (!pages)
        return false;
    pages->OpenTrueType();
    return true;
}

bool TextSLClick(TCommandContext& C)
{
    TTextPages* pages = Pages(C);
    if (!pages)
        return false;
    pages->OpenStrokeText();
    return true;
}

bool mnuLabelClick(TCommandContext& C)
{
    TLabelPage* page = C.Objects.ToolWin ? C.Objects.ToolWin->LabelPage : nullptr;
    if (!page)
        return false;
    C.Objects.Prog->SendUserEvent(ueCancel);
    page->Open();
    C.Objects.ToolWin->AddHideHandler([page] { page->FreeRows(); });
    return true;
}
