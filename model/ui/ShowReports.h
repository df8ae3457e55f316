#pragma once
// The reports a core handed back, shown by the command that called it: one message box each (an
// OK button, the report's caption and icon), in order, through the main window.
#include "UserReport.h"

void ShowReport(const TUserReport& Report);
void ShowReports(const TUserReports& Reports);
