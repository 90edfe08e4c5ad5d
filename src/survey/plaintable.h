#ifndef GKCONVERT_SURVEY_PLAINTABLE_H
#define GKCONVERT_SURVEY_PLAINTABLE_H

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// Tables of results that are not survey points (a fit's report, the survey calculations)
// saved as a workbook or as CSV, the cells that are numbers as numbers.

struct PlainSheet {
    QString name;  // the sheet's, in a workbook
    QStringList headers;
    // One list per row: a double is a number, anything else its text, an invalid variant
    // an empty cell. A column every filled cell of which is a number is a number column.
    std::vector<QVariantList> rows;
    // Each column's decimals in CSV, where a number is text (a workbook holds the number
    // itself); a column without, or with -1, as few digits as read back as the number.
    std::vector<int> decimals = {};
};

// Writes the sheets to path by its suffix: .xlsx, every sheet (through GDAL, read back and
// its rows counted before it replaces anything), or .csv, the first (UTF-8 with a
// byte-order mark, fields quoted as every CSV of the program). An earlier file is
// replaced only when the whole table is written. False with the reason in Chinese.
bool writePlainTable(const QString &path, const std::vector<PlainSheet> &sheets, QString *error);

#endif
