/*
 * Shows each report as a message box with only an OK button, one after another in list order.
 */
#include "ShowReports.h"

#include "QVServices.h"

void ShowReport(const TUserReport& Report)
{
    MainWindow().MessageBox(Report.Text, Report.Caption, Report.Icon, TMsgButtons::Ok);
}

void ShowReports(const TUserReports& Reports)
{
    for (const TUserReport& report : Reports)
        ShowReport(report);
}
