/*
 * Ties the calculator window's edits to a TFeedSpeed. Each user edit passes its text to the
 * matching calculator call. When that call reports success, mostra writes every result back except
 * into the edit being typed in, and once typing ends that edit is rewritten as the calculator
 * reads it. The Updating flag stops the program's own writes from being taken as new input.
 */
#include "UnitFeedSpeed.h"

#include "ui_UnitFeedSpeed.h"

#include "QVFormat.h"
#include "QVKeyFilters.h"

#include <QShowEvent>

TfrmFeedSpeed::TfrmFeedSpeed(QWidget* Parent) : QDialog(Parent), ui(new Ui::TfrmFeedSpeed)
{
    ui->setupUi(this);
    setFixedSize(284, 428);
    const auto text = [](QLineEdit* edit) { return edit->text().toStdString(); };
    for (QLineEdit* edit :
         {ui->txtFSDia, ui->txtFSTeeth, ui->txtFSFeedT, ui->txtFSSFM, ui->txtFSRpm, ui->txtFSFeed}) {
        InstallKeyFilter(edit, SoloNumeriPos);
        // Once the typing ends the edit shows the value as the calculator reads it.
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            if (!Updating)
                mostra();
        });
    }
    // textEdited fires only for the user's typing, not for setText, so the writes made by mostra
    // start no new sums.
    connect(ui->txtFSDia, &QLineEdit::textEdited, this,
            [=, this] { Changed(ui->txtFSDia, Calc.DiameterChanged(text(ui->txtFSDia))); });
    // The teeth edit and the feed-per-tooth edit both send the two texts to the same call.
    const auto feedT = [=, this](QLineEdit* edit) {
        Changed(edit, Calc.FeedPerToothChanged(text(ui->txtFSFeedT), text(ui->txtFSTeeth)));
    };
    connect(ui->txtFSTeeth, &QLineEdit::textEdited, this, [=, this] { feedT(ui->txtFSTeeth); });
    connect(ui->txtFSFeedT, &QLineEdit::textEdited, this, [=, this] { feedT(ui->txtFSFeedT); });
    connect(ui->txtFSSFM, &QLineEdit::textEdited, this,
            [=, this] { Changed(ui->txtFSSFM, Calc.CuttingSpeedChanged(text(ui->txtFSSFM))); });
    connect(ui->txtFSRpm, &QLineEdit::textEdited, this,
            [=, this] { Changed(ui->txtFSRpm, Calc.RpmChanged(text(ui->txtFSRpm))); });
    connect(ui->txtFSFeed, &QLineEdit::textEdited, this,
            [=, this] { Changed(ui->txtFSFeed, Calc.FeedChanged(text(ui->txtFSFeed))); });
    // A change of unit converts using the cutting-speed text, then relabels and rewrites every
    // edit.
    connect(ui->rbtFSmm, &QRadioButton::toggled, this, [=, this] {
        if (Updating)
            return;
        Calc.UnitChanged(ui->rbtFSmm->isChecked(), text(ui->txtFSSFM));
        ShowUnitLabels();
        mostra();
    });
}

TfrmFeedSpeed::~TfrmFeedSpeed() = default;

void TfrmFeedSpeed::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Only a show the program asked for restarts the sums. A spontaneous one from the window
    // system keeps them as they are.
    if (!Event->spontaneous())
        FormShow();
}

void TfrmFeedSpeed::FormShow()
{
    // Cleared so that the handlers act from this showing on.
    Updating = false;
    Calc.Show(ui->txtFSDia->text().toStdString(), ui->txtFSTeeth->text().toStdString(),
              ui->txtFSFeedT->text().toStdString(), ui->txtFSSFM->text().toStdString(),
              ui->rbtFSmm->isChecked());
    ShowUnitLabels();
    mostra();
}

void TfrmFeedSpeed::ShowUnitLabels()
{
    ui->lblFSSFM->setText(QString::fromStdString(Calc.SfmLabel()));
    ui->lblFSFeed->setText(QString::fromStdString(Calc.FeedLabel()));
}

void TfrmFeedSpeed::Changed(QLineEdit* Edit, bool Worked)
{
    if (!Updating && Worked)
        mostra(Edit);
}

void TfrmFeedSpeed::mostra(QLineEdit* Typing)
{
    Updating = true;
    const TFeedSpeedTexts t = Calc.Texts();
    const auto put = [Typing](QLineEdit* edit, const std::string& value) {
        const QString text = QString::fromStdString(value);
        // The typing edit is skipped so its half-typed text stays, and an unchanged text is not
        // written again.
        if (edit != Typing && edit->text() != text)
            edit->setText(text);
    };
    put(ui->txtFSFeedT, t.FeedT);
    put(ui->txtFSSFM, t.Sfm);
    put(ui->txtFSRpm, t.Rpm);
    put(ui->txtFSFeed, t.Feed);
    put(ui->txtClipB, t.ClipB);
    Updating = false;
}
