// The workbook and CSV reader of common points, as a module gkconvert-cli loads only
// when it is given such a file: the reader links GDAL, whose hundred libraries would
// otherwise be loaded at every start of the command line (0.04 s becomes 0.15 s).
#include "tablemodule.h"

#include "common/platform.h"

#include "survey/commonpointtable.h"
#include "survey/fitreportfile.h"

#include <QDateTime>
#include <QGuiApplication>

extern "C" Q_DECL_EXPORT void gkconvertReadCommonPointTable(const QString &path, const Transformation &t, bool allCheck,
                                                            CommonPointTable *read)
{
    *read = readCommonPointTableFile(path, t, allCheck);
}

extern "C" Q_DECL_EXPORT void gkconvertRunTableJob(const QString &input, const QString &output, const JobOptions &options,
                                                   bool dms, TableJobRun *run)
{
    *run = runTableJob(input, output, options, dms);
}

extern "C" Q_DECL_EXPORT bool gkconvertWriteFitReport(const QString &path, const FitReport &report,
                                                      const std::vector<CommonPoint> &points, const ReportContext &context,
                                                      QString *error)
{
    return writeFitReport(path, report, points, context, error);
}

namespace {

QtMessageHandler qtHandler = nullptr;

// A platform without a session (no XDG_RUNTIME_DIR, as under cron or ssh) is no fault of
// a report; Qt's other messages go where they went.
void withoutSessionNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    if (qtHandler)
        qtHandler(type, context, message);
}

}  // namespace

extern "C" Q_DECL_EXPORT QCoreApplication *gkconvertMakeGuiApplication(int &argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform reads its fonts from one folder: the system's (Windows'
    // Fonts, with its Chinese fonts), unless the user names another.
    const std::string fonts = platform::systemFontFolder();
    if (!fonts.empty() && qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", QByteArray::fromStdString(fonts));
    qtHandler = qInstallMessageHandler(withoutSessionNotes);
    return new QGuiApplication(argc, argv);
}
