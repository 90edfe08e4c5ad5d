/*
 * Moves the process to the user's Documents folder, created if missing, when the current folder is
 * the program's own; comparing canonical paths lets links and relative parts still match.
 */
#include "startfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

void leaveTheProgramFolder()
{
    const QString here = QFileInfo(QDir::currentPath()).canonicalFilePath();
    const QString program = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    if (here.isEmpty() || here != program)
        return;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents))
        QDir::setCurrent(documents);
}
