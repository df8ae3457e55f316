/*
 * A modal dialog in which the user types a point: Execute fills the two edits through the
 * coordinate format, runs exec and parses both texts on OK. The labelled overload stores the
 * labels in FLabels and saves the current ones. showEvent applies FLabels after
 * TranslateComponents has set the dialog's own texts, and the saved labels come back after exec,
 * even when exec throws.
 */
#include "UnitCoord.h"

#include "ui_UnitCoord.h"

#include "QVFormat.h"
#include "QVKeyFilters.h"
#include "QVLanguage.h"
#include "QVTranslate.h"
#include "QVTypes.h"
#include "ShowReports.h"

#include <QShowEvent>

TfrmCoord::TfrmCoord(QWidget* Parent) : QDialog(Parent), ui(new Ui::TfrmCoord)
{
    ui->setupUi(this);
    InstallKeyFilter(ui->txtCoordX, SoloNumeriEMeno);
    InstallKeyFilter(ui->txtCoordY, SoloNumeriEMeno);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCoord::~TfrmCoord() = default;

void TfrmCoord::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Show events from the window system skip this, so translation, labels and the focus reset
    // happen only when the program shows the dialog.
    if (Event->spontaneous())
        return;
    TranslateComponents({this}, LanguageIni.get());
    // Applied after translation, which would otherwise write over them.
    if (FLabels) {
        ui->lblCoordX->setText(FLabels->first);
        ui->lblCoordY->setText(FLabels->second);
    }
    ui->txtCoordX->setFocus();
    ui->txtCoordX->selectAll();
}

std::optional<TPoint2D> TfrmCoord::Execute(double X, double Y, const std::string& XLabel,
                                           const std::string& YLabel)
{
    // Put on the labels once the dialog's texts are in place (at the show), and taken off again.
    FLabels = {QString::fromStdString(XLabel), QString::fromStdString(YLabel)};
    // Read before exec, so restore brings back the labels the dialog had before this call.
    const QString keptX = ui->lblCoordX->text(), keptY = ui->lblCoordY->text();
    const auto restore = [&] {
        FLabels.reset();
        ui->lblCoordX->setText(keptX);
        ui->lblCoordY->setText(keptY);
    };
    std::optional<TPoint2D> typed;
    try {
        typed = Execute(X, Y);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return typed;
}

std::optional<TPoint2D> TfrmCoord::Execute(double X, double Y)
{
    ui->txtCoordX->setText(QString::fromStdString(FormatCoord(X)));
    ui->txtCoordY->setText(QString::fromStdString(FormatCoord(Y)));
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // Both are read before anything moves: a bad one sends no point at all.
    TUserReports reports;
    const std::optional<double> x = ParseNumberOrReport(ui->txtCoordX->text().toStdString(), reports);
    std::optional<double> y;
    // When X is no number, Y is neither parsed nor reported.
    if (x)
        y = ParseNumberOrReport(ui->txtCoordY->text().toStdString(), reports);
    ShowReports(reports);
    if (!x || !y)
        return std::nullopt;
    return TPoint2D{*x, *y, 1};
}
