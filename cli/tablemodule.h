#ifndef GKCONVERT_CLI_TABLEMODULE_H
#define GKCONVERT_CLI_TABLEMODULE_H

#include "survey/commonpointtable.h"

#include <QtGlobal>

// The entry of the module gkconvert-tables: readCommonPointTableFile, by a name that
// QLibrary resolves.
extern "C" {
using ReadCommonPointTable = void (*)(const QString &path, const Transformation &t, bool allCheck, CommonPointTable *read);
}
constexpr const char *readCommonPointTableSymbol = "gkconvertReadCommonPointTable";

// Whether a file of common points is a table the page's reader takes (a workbook, or a
// CSV with its header) rather than a list of lines: by its suffix.
bool isCommonPointTableFile(const QString &path);

// Reads a table of common points through the module, found beside the program (a build
// tree) or in the installed library folder; a refusal when it cannot be loaded.
CommonPointTable readCommonPointTableThroughModule(const QString &path, const Transformation &t, bool allCheck);

#endif
