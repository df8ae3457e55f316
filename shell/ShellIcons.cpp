/*
 * Maps a list and index to the program folder's Icons/List/NN.png (3 gives 03.png); a missing file
 * gives an empty icon.
 */
#include "ShellIcons.h"

#include "LazyIcon.h"
#include "QVLanguage.h"

#include <QFile>

QIcon ShellIcon(const char* List, int Index)
{
    const QString name = QString::fromStdString(ProgramFolder()) + "/Icons/" + List + "/" +
                         QString::number(Index).rightJustified(2, '0') + ".png";
    if (!QFile::exists(name))
        return QIcon();
    return LazyIcon([name] { return QIcon(name); });
}
