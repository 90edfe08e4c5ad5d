#ifndef GKCONVERT_CALCS_CALCLINES_H
#define GKCONVERT_CALCS_CALCLINES_H

#include "surveycalc.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>
#include <vector>

// The lines of the survey calculations, read as the line modes read theirs: fields parted
// by white space or a comma, numbers by the one decimal reader (full-width forms
// counting), lines that start with # and empty lines skipped. The command line and the
// 测量计算 page read files of them alike.

// Whether a line is a comment or empty.
bool isCalcComment(QStringView line);

// A line no calculation could read: its number (1-based) and why.
struct CalcLineProblem {
    long long line = 0;
    PointError error = PointError::None;
};

// Parcels from lines "PARCEL VERTEX E N", consecutive lines of one parcel forming it; or
// from lines "VERTEX E N" (or "E N"), which make all the lines one parcel, named
// wholeName. The first line's form decides; a line of another form, or whose coordinates
// are no numbers, is a problem, and so is a parcel whose lines are not together.
struct ParcelLines {
    std::vector<Parcel> parcels;
    std::vector<long long> firstLines;  // of each parcel
    std::vector<CalcLineProblem> problems;
};
ParcelLines readParcelLines(const QStringList &lines, const std::string &wholeName);

// A pair of the inverse problem, "A EA NA B EB NB".
struct PointPair {
    std::string from, to;
    double eastingA = 0.0, northingA = 0.0, eastingB = 0.0, northingB = 0.0;
};
PointError readPointPair(QStringView line, PointPair *pair);

// A line of a pair read and its inverse problem solved; error is the first fault, the
// reading's or the problem's (the pair's names kept either way).
struct PairLine {
    PointPair pair;
    InverseProblem result;
    PointError error = PointError::None;
};
PairLine inverseOfLine(QStringView line, Datum datum, const GridSystem &grid);

#endif
