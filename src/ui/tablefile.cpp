/*
 * Reads one sheet of a table file in two stages. The file is inspected first for its sheets, and
 * the chosen one is then read from that inspection under a progress dialog. The caller's table is
 * assigned only at the end, once the refusals and cancels have returned.
 */
#include "tablefile.h"

#include "stepprogress.h"

#include "survey/surveyio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

}  // namespace

bool readTableFile(QWidget *parent, const QString &path, SurveyTable *table)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Both texts go in through one arg call, so a “%2” inside the path is not replaced.
    const auto refuse = [&](const QString &reason) {
        QMessageBox::warning(parent, Texts::tr("警告"), Texts::tr("无法打开“%1”：%2").arg(shown, reason));
        return false;
    };
    const SurveySource source = inspectSurveyFile(path);
    if (!source.ok)
        return refuse(source.error);
    int sheet = 0;
    if (source.sheets.size() > 1) {
        bool chosen = false;
        const QString name = QInputDialog::getItem(parent, Texts::tr("选择工作表"), Texts::tr("“%1”中有多个工作表：").arg(shown),
                                                   source.sheets, 0, false, &chosen);
        if (!chosen)
            return false;
        sheet = source.sheets.indexOf(name);
    }
    SurveyRead read;
    {
        // Its own block ends the progress dialog before a warning can open.
        StepProgress progress(parent, Texts::tr("正在读取“%1”…").arg(shown),
                              QFileInfo(path).size() > (source.workbook ? largeWorkbookBytes : largeTableBytes));
        read = readSurveySheet(source, sheet, progress.callback());
    }
    if (read.cancelled)
        return false;
    if (!read.ok)
        return refuse(read.error);
    *table = std::move(read.table);
    return true;
}
