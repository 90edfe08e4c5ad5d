#ifndef GKCONVERT_CLI_CALCCOMMAND_H
#define GKCONVERT_CLI_CALCCOMMAND_H

#include "messages.h"

#include "calcs/surveycalc.h"
#include "convertor/angles.h"

#include <QString>

// gkconvert-cli --area, --inverse and --sheet: the survey calculations on the lines of a
// file (calcs/calclines.h), as text (angles as 度分秒) or as JSON (decimal degrees).
struct CalcCommand {
    enum class Kind { Area, Inverse, Sheet };
    Kind kind = Kind::Area;
    int scale = 0;  // --sheet's
    bool json = false;
    Datum datum = Datum::Cgcs2000;
    GridSystem grid;
    AngleForm angles = AngleForm::Decimal;
    QString input;       // "-" for standard input
    QString outputName;  // empty for standard output
};

// Runs the calculation: 0 every line computed, 1 some parcel, pair or point refused (each
// named on standard error with its line and reason, and left out of the results), 2 the
// input or the output failed.
int runCalc(const CalcCommand &command, bool stdinClosed, bool stdoutClosed, Messages &messages);

#endif
