#ifndef GKCONVERT_CLI_FITCOMMAND_H
#define GKCONVERT_CLI_FITCOMMAND_H

#include "messages.h"

#include "adjustment/adjustment.h"
#include "textio/fitreport.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>

// gkconvert-cli --fit: a transformation's parameters from a file of common points.
struct FitCommand {
    FitOptions options;
    QString input;          // the common points, "-" for standard input
    QString checkFile;      // check points in the same form; empty for none
    bool json = false;      // the parameter file instead of the readable report
    QStringList include;    // points never set aside, by name or line number
    QStringList exclude;    // points kept out of the fit
    QString outputName;     // where the report goes; empty for standard output
    QString reportFile;     // --report: the report also written to a PDF, XLSX or text file
    // --project, --organization, --limit, and the files: what the report to sign says
    // beside the fit (its inputs and date are filled in as it is written).
    ReportContext context;
};

// Replaces the command line's application by a QGuiApplication (through the module
// gkconvert-tables), which a PDF report is drawn under; the refusal, or empty.
QString becomeGuiApplication(std::unique_ptr<QCoreApplication> *app, int &argc, char **argv);

// A table's job whole (--table), through the module gkconvert-tables: 0 every row
// converted, 1 some rows gave no result (named on standard error), 2 the table or its
// output failed.
struct JobOptions;
int runTable(const QString &input, const QString &output, const JobOptions &job, bool dms, Messages &messages);

// Runs the fit and writes its report: 0 when it was made, 2 when the points, a file or
// the output failed (with the reason on standard error), or standard output, where the
// report would go, was closed when the program started.
int runFit(const FitCommand &command, bool stdinClosed, bool stdoutClosed, Messages &messages);

#endif
