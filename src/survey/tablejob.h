#ifndef GKCONVERT_SURVEY_TABLEJOB_H
#define GKCONVERT_SURVEY_TABLEJOB_H

#include "surveyio.h"

#include <QString>
#include <QStringList>

// A table's job whole: its file read, its rows converted, its results written, as 正反算
// opens, converts and saves a table with its defaults: the command line's --table.

// The direction a table's columns ask for: direction itself, unless the table holds one
// pair of coordinate columns only and they are not that direction's input (a table of
// longitudes and latitudes converts forward). The page and the command line alike.
Direction directionForTable(const SurveyTable &table, Direction direction);

struct TableJobRun {
    bool ok = false;   // the output was written
    QString error;     // why not, in Chinese
    int rows = 0;      // the table's points (footnotes aside)
    int failed = 0;    // rows that gave no result
    // The first rows that failed, and the points noted: "第 3 行：“X”列的值不是数值".
    QStringList reasons;
};

// Reads input's first sheet (its roles by its headers, or as the values propose them
// where the headers name none), converts every row by options (the direction as the
// columns ask, a local grid's scale at the table's mean latitude), and writes output in
// the format its suffix names (surveyFormats), the angles in 度分秒 with dms. Nothing is
// written when the table cannot be converted or the format cannot take its results.
TableJobRun runTableJob(const QString &input, const QString &output, JobOptions options, bool dms);

#endif
