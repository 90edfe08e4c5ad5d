// gkconvert-cli: the batch conversion of the window for scripts and machines without a
// display, the datum modes, the web maps and the transformations. The options are read
// and checked in options.cpp, the lines converted in conversionrun.cpp and fitted in
// fitcommand.cpp; this file only ties them together.

#include "conversionrun.h"
#include "fitcommand.h"
#include "messages.h"
#include "options.h"

#include "common/platform.h"
#include "common/standardfiles.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    const bool stdinClosed = reopenIfClosed(STDIN_FILENO, O_RDONLY);
    const bool stdoutClosed = reopenIfClosed(STDOUT_FILENO, O_WRONLY);
    reopenIfClosed(STDERR_FILENO, O_WRONLY);
    // Results go out as written, their line ends the system's (lineEnd), untranslated.
    platform::openInBinary(STDOUT_FILENO);
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    Messages messages;
    const auto refuse = [&](const QString &text) {
        messages.line(QStringLiteral("gkconvert-cli: ") + text);
        return 2;
    };

    // The arguments as paths are given: on Windows in UTF-8 from the wide command line.
    std::vector<std::string> words = platform::arguments(argc, argv);
    std::vector<char *> arguments;
    for (std::string &word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    ParsedArguments parsed = parseArguments(int(words.size()), arguments.data());
    if (parsed.help || parsed.usage) {
        writeReadable(parsed.help ? STDOUT_FILENO : STDERR_FILENO, QString::fromStdString(usageText()));
        return parsed.help ? 0 : 2;
    }
    if (!parsed.error.isEmpty())
        return refuse(parsed.error);
    CliOptions &options = parsed.options;
    if (const QString problem = validate(&options); !problem.isEmpty())
        return refuse(problem);

    if (options.mode == CliMode::Fit) {
        if (reportFormatOf(options.fit.reportFile) == ReportFormat::Pdf) {
            if (const QString problem = becomeGuiApplication(&app, argc, argv); !problem.isEmpty())
                return refuse(problem);
        }
        return runFit(options.fit, stdinClosed, stdoutClosed, messages);
    }
    if (options.mode == CliMode::Calc)
        return runCalc(options.calc, stdinClosed, stdoutClosed, messages);
    if (const QString problem = prepareJob(&options); !problem.isEmpty())
        return refuse(problem);
    if (options.mode == CliMode::Table)
        return runTable(options.inputs.constFirst(), options.outputName, options.job, options.job.dms, messages);
    return runConversion(options, stdinClosed, stdoutClosed, messages);
}
