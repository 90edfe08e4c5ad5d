/*
 * Fits a transformation to common points and writes the parameters or a report, and runs a table's
 * whole job. Workbook reading, table jobs, the GUI application and report files are reached
 * through a module loaded at run time: moduleEntry finds an entry point, and its callers turn a
 * missing one into a message. runFit works in a fixed order: read the points, append the check
 * points, mark the forced ones, fit, verify the parameters, write the report file, then the main
 * output. A step that fails ends the run with status 2 before any later output is touched.
 */
#include "fitcommand.h"

#include "lists/commonpoints.h"
#include "tablemodule.h"
#include "lists/listfile.h"
#include "textio/pointtext.h"
#include "textio/safefile.h"
#include "textio/transformfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>

#include <unistd.h>

namespace {

bool names(const CommonPoint &point, const QString &given)
{
    return QString::fromStdString(point.name) == given || (point.name.empty() && QString::number(point.line) == given);
}

}  // namespace


// Sets error only on failure. The QLibrary object ends with this function, but its destructor does
// not unload the library, so the returned pointer stays callable. applicationDirPath needs a
// living application object.
QFunctionPointer moduleEntry(const char *symbol, QString *error)
{
    const QString here = QCoreApplication::applicationDirPath();
    QLibrary module;
    for (const QString &place : {here + QStringLiteral("/gkconvert-tables"),
                                 here + QStringLiteral("/" GKCONVERT_INSTALLED_MODULES "/gkconvert-tables")}) {
        // The name carries no suffix: QLibrary tries the platform's own prefixes and suffixes. The
        // first place that loads ends the search.
        module.setFileName(place);
        if (module.load())
            break;
    }
    const QFunctionPointer entry = module.resolve(symbol);
    if (!entry)
        *error = QStringLiteral("无法载入模块 gkconvert-tables（%1）").arg(module.errorString());
    return entry;
}

CommonPointTable readCommonPointTableThroughModule(const QString &path, const Transformation &t, bool allCheck)
{
    CommonPointTable read;
    const auto entry = reinterpret_cast<ReadCommonPointTable>(moduleEntry(readCommonPointTableSymbol, &read.error));
    if (entry)
        entry(path, t, allCheck, &read);
    return read;
}

QString becomeGuiApplication(std::unique_ptr<QCoreApplication> *app, int &argc, char **argv)
{
    QString error;
    const auto entry = reinterpret_cast<MakeGuiApplication>(moduleEntry(makeGuiApplicationSymbol, &error));
    // Returning here leaves the old application in place, so the caller can still report the
    // refusal under it.
    if (!entry)
        return error;
    // Qt allows one application object at a time. The old one must be gone before entry makes the
    // new one; the next line alone would build the new one first and delete the old one after.
    app->reset();
    app->reset(entry(argc, argv));
    return QString();
}

int runTable(const QString &input, const QString &output, const JobOptions &job, bool dms, Messages &messages)
{
    TableJobRun run;
    const auto entry = reinterpret_cast<RunTableJob>(moduleEntry(runTableJobSymbol, &run.error));
    if (entry)
        entry(input, output, job, dms, &run);
    // Rejected rows are named before the outcome is looked at, so they are also reported when the
    // run as a whole failed.
    for (const QString &reason : run.reasons)
        messages.line(QStringLiteral("%1: %2").arg(input, reason));
    if (!run.ok) {
        messages.line(QStringLiteral("gkconvert-cli: %1").arg(run.error));
        return 2;
    }
    if (run.failed > 0)
        messages.line(QStringLiteral("gkconvert-cli: 共 %1 个点，%2 个无法换算").arg(run.rows).arg(run.failed));
    return run.failed > 0 ? 1 : 0;
}

int runFit(const FitCommand &command, bool stdinClosed, bool stdoutClosed, Messages &messages)
{
    // A report nobody would read is no report made: said before the fit, as the lines' runs do.
    if (stdoutClosed && command.outputName.isEmpty()) {
        messages.line(QStringLiteral("gkconvert-cli: 标准输出已关闭"));
        return 2;
    }
    const Transformation &t = command.options.model;
    const QString shown = command.input == QLatin1String("-") ? QStringLiteral("<标准输入>") : command.input;
    CommonPointRead common;
    const QString checkShown = command.checkFile;
    // Workbooks and CSV tables as the transformation page reads them, lists of lines as
    // the transformed lines are read.
    const auto read = [&](const QString &path, const QString &named, bool check, bool stdinGone, const QString &what) {
        CommonPointRead points;
        // Standard input goes to the line reader whatever it holds; only a named file can be taken
        // as a table.
        if (path != QLatin1String("-") && isCommonPointTableFile(path)) {
            const CommonPointTable table = readCommonPointTableThroughModule(path, t, check);
            if (!table.ok) {
                messages.line(QStringLiteral("%1: %2：%3").arg(named, what, table.error));
                return points;
            }
            points.points = table.points;
            points.ok = true;
            return points;
        }
        points = readCommonPointFile(path, t, check, stdinGone);
        if (!points.ok)
            messages.line(points.unreadable ? QStringLiteral("%1: 无法读取文件：%2").arg(named, points.error)
                                            : QStringLiteral("%1: %2：%3").arg(named, what, points.error));
        return points;
    };
    common = read(command.input, shown, false, stdinClosed, QStringLiteral("不是公共点文件"));
    if (!common.ok)
        return 2;
    if (!command.checkFile.isEmpty()) {
        // The fit's own points as check points check nothing: said, and done as asked.
        const QString own = QFileInfo(command.input).canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist, so without the first test two
        // missing files would count as the same one.
        if (!own.isEmpty() && own == QFileInfo(command.checkFile).canonicalFilePath())
            messages.line(QStringLiteral("gkconvert-cli: 警告：--check 的文件就是公共点文件，检核点也在计算之中，外符合精度不能说明参数的好坏"));
        // Points read from "-" have used up standard input, so a check file of "-" is then read as
        // if it were closed.
        const CommonPointRead checks = read(command.checkFile, checkShown, true,
                                            stdinClosed || command.input == QLatin1String("-"), QStringLiteral("不是检核点文件"));
        if (!checks.ok)
            return 2;
        common.points.insert(common.points.end(), checks.points.begin(), checks.points.end());
    }
    // Check points were appended to the same list, so they count towards this limit too.
    if (common.points.size() > maxCommonPoints) {
        messages.line(QStringLiteral("%1: 超过 %2 个公共点").arg(shown).arg(maxCommonPoints));
        return 2;
    }
    for (const auto &[list, use] : {std::pair{&command.include, CommonPoint::Use::ForcedIn},
                                    std::pair{&command.exclude, CommonPoint::Use::ForcedOut}}) {
        for (const QString &given : *list) {
            int found = 0;
            for (CommonPoint &p : common.points) {
                // Check points are passed over: a name in either list can only mean a point
                // offered to the fit.
                if (!p.check && names(p, given)) {
                    p.use = use;
                    ++found;
                }
            }
            // Two points called A1 give found = 2, and the run stops instead of forcing both.
            if (found > 1) {
                messages.line(QStringLiteral("gkconvert-cli: %1 %2：有 %3 个公共点叫这个名字，无法指明是哪一个")
                                  .arg(use == CommonPoint::Use::ForcedIn ? QStringLiteral("--include") : QStringLiteral("--exclude"),
                                       given)
                                  .arg(found));
                return 2;
            }
            if (found == 0) {
                messages.line(QStringLiteral("gkconvert-cli: %1 %2：没有这个公共点")
                                  .arg(use == CommonPoint::Use::ForcedIn ? QStringLiteral("--include") : QStringLiteral("--exclude"),
                                       given));
                return 2;
            }
        }
    }
    const FitReport report = fitTransformation(common.points, command.options);
    if (report.error != PointError::None) {
        messages.line(QStringLiteral("%1: 无法求定参数：%2").arg(shown, fitErrorText(report)));
        return 2;
    }
    // Parameters that their own file would refuse are no result.
    const QByteArray json = transformationJson(report, common.points);
    // The JSON is read back even when only the readable report is wanted, so both forms accept the
    // same parameters.
    if (const ParameterFile back = parseTransformationJson(json); !back.ok) {
        messages.line(QStringLiteral("%1: 无法求定参数：求得的参数不合理（%2）").arg(shown, back.error));
        return 2;
    }
    if (!command.reportFile.isEmpty()) {
        // The report to sign, beside what goes to the output: written first, so that a
        // report that cannot be written leaves no output that looks like success.
        QString error;
        const auto write = reinterpret_cast<WriteFitReport>(moduleEntry(writeFitReportSymbol, &error));
        ReportContext context = command.context;
        context.when = QDateTime::currentDateTime();
        // A missing entry point and a failed write share this message: in the first case error was
        // already filled by moduleEntry, and write is not called.
        if (!write || !write(command.reportFile, report, common.points, context, &error)) {
            messages.line(QStringLiteral("%1: 无法写入报告：%2").arg(command.reportFile, error));
            return 2;
        }
    }
    if (command.json)
        return writeOutput(command.outputName, json, messages) ? 0 : 2;
    // The report is read: on a console as the console's text, else in the system's encoding.
    const QString text = fitReportText(report, common.points, command.context);
    // A false answer from writeToConsole is no failure here: the text then goes out as bytes
    // through writeOutput.
    if (command.outputName.isEmpty() && platform::writeToConsole(STDOUT_FILENO, text.toUtf8().toStdString()))
        return 0;
    return writeOutput(command.outputName, readableTextBytes(text), messages) ? 0 : 2;
}
