#ifndef GKCONVERT_CLI_CONVERSIONRUN_H
#define GKCONVERT_CLI_CONVERSIONRUN_H

#include "messages.h"
#include "options.h"

// Converts every input of validated and prepared options in turn (their job's lines, or
// the batch page's), in blocks on every core the process may use, the results in input
// order to standard output or the -o file (replaced only when the whole run succeeds).
// Reports rejected and noted lines on standard error. Returns the exit status: 0 every
// line converted, 1 some rejected, 2 an input could not be read or the output not
// written.
int runConversion(const CliOptions &options, bool stdinClosed, bool stdoutClosed, Messages &messages);

#endif
