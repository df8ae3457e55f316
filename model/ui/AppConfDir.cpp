/*
 * Shows five configured folders in a titled group box, each as a caption over a disabled line
 * edit. The constructor builds the rows and fills them through ShowFolders; FolderText reads a
 * row's text back.
 */
#include "AppConfDir.h"

#include "QVLanguage.h"
#include "UnitConfig.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <string>

TAppConfDir::TAppConfDir(QWidget* Sheet, const TAppConfig& config) : QGroupBox(Sheet), Config(config)
{
    setObjectName("grpDir");
    setTitle(QString::fromStdString(GetLangToolWinCaption("grpDir")));
    // A layout keeps the first caption below the title and the frame, whatever the style and font.
    auto* rows = new QGridLayout(this);
    // Captions span both columns and edits sit only in column 1, so this narrow empty column
    // indents each edit under its caption.
    rows->setColumnMinimumWidth(0, 8);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "lblDir" + std::to_string(i);
        auto* label = new QLabel(QString::fromStdString(GetLangToolWinCaption(name)), this);
        label->setObjectName(QString::fromStdString(name));
        auto* edit = new QLineEdit(this);
        edit->setEnabled(false);  // display only
        // Entry i takes two grid rows: i = 2 puts its caption on row 4 and its edit on row 5, so
        // the five pairs fill rows 0 to 9.
        rows->addWidget(label, 2 * i, 0, 1, 2);
        rows->addWidget(edit, 2 * i + 1, 1);
        Edits[static_cast<size_t>(i)] = edit;
    }
    // Row 10, below the last edit, takes the spare height, so the rows stay packed at the top.
    rows->setRowStretch(10, 1);
    setGeometry(8, 8, 300, std::max(276, sizeHint().height()));
    ShowFolders();
}

void TAppConfDir::ShowFolders()
{
    // The order follows the captions lblDir0 to lblDir4.
    const std::string folders[5] = {Config.FilePath_Geo, Config.FilePath_Cnc, Config.DataDir + "/pst/", Config.ToolsDir,
                                    Config.DataDir + "/samples/"};
    for (size_t i = 0; i < Edits.size(); ++i)
        Edits[i]->setText(QString::fromStdString(folders[i]));
}

QString TAppConfDir::FolderText(int i) const
{
    // Any index outside 0 to 4 gives an empty string.
    return i >= 0 && i < 5 ? Edits[static_cast<size_t>(i)]->text() : QString();
}
