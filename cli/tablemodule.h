#ifndef GKCONVERT_CLI_TABLEMODULE_H
#define GKCONVERT_CLI_TABLEMODULE_H

#include "survey/commonpointtable.h"
#include "survey/tablejob.h"
#include "textio/fitreport.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <vector>

// The entry of the module gkconvert-tables: readCommonPointTableFile, by a name that
// QLibrary resolves.
extern "C" {
using ReadCommonPointTable = void (*)(const QString &path, const Transformation &t, bool allCheck, CommonPointTable *read);
}
constexpr const char *readCommonPointTableSymbol = "gkconvertReadCommonPointTable";
// Its other entries: the report of a fit written to a PDF, XLSX or text file
// (writeFitReport), and the application a PDF is drawn under, a QGuiApplication on
// Qt's offscreen platform (the command line shows no window).
extern "C" {
using WriteFitReport = bool (*)(const QString &path, const FitReport &report, const std::vector<CommonPoint> &points,
                                const ReportContext &context, QString *error);
using MakeGuiApplication = QCoreApplication *(*)(int &argc, char **argv);
}
constexpr const char *writeFitReportSymbol = "gkconvertWriteFitReport";
// And a table's job whole (runTableJob), for --table.
extern "C" {
using RunTableJob = void (*)(const QString &input, const QString &output, const JobOptions &options, bool dms,
                             TableJobRun *run);
}
constexpr const char *runTableJobSymbol = "gkconvertRunTableJob";
constexpr const char *makeGuiApplicationSymbol = "gkconvertMakeGuiApplication";

// The module's entry of that name, loaded from beside the program (a build tree) or the
// installed library folder; null, with the reason in *error, when it cannot be.
QFunctionPointer moduleEntry(const char *symbol, QString *error);

// Reads a table of common points through the module, found beside the program (a build
// tree) or in the installed library folder; a refusal when it cannot be loaded.
CommonPointTable readCommonPointTableThroughModule(const QString &path, const Transformation &t, bool allCheck);

#endif
