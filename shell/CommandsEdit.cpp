// The edit toolbar's commands.
#include "Commands.h"

#include "ProgramObjects.h"
#include "ShowReports.h"
#include "UndoRedo.h"
#include "UnitMain.h"

bool sbtUndoClick(TCommandContext& C)
{
    // A running task may hold the objects the undo frees.
    C.Main.CancelRunningTask();
    ShowReports(C.Objects.UndoLog->Undo());
    return true;
}
