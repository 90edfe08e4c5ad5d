#ifndef GKCONVERT_UI_TABLEFILE_H
#define GKCONVERT_UI_TABLEFILE_H

#include <QString>

struct SurveyTable;
class QWidget;

// Text or files of more bytes than these can take a second to read, and show a
// progress dialog (a zipped workbook holds some ten times its size in cells).
constexpr long long largeTableBytes = 4 * 1024 * 1024;
constexpr long long largeWorkbookBytes = 512 * 1024;

// Reads a table file for a page through the survey tables' reader: its sheet asked for
// when it has several, a progress dialog that can cancel for a large file, and a
// warning naming the file when it cannot be read. False when nothing was read (refused
// or cancelled), and table is then as it was.
bool readTableFile(QWidget *parent, const QString &path, SurveyTable *table);

#endif
