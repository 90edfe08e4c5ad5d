// The workbook and CSV reader of common points, as a module gkconvert-cli loads only
// when it is given such a file: the reader links GDAL, whose hundred libraries would
// otherwise be loaded at every start of the command line (0.04 s becomes 0.15 s).
#include "tablemodule.h"

#include "survey/commonpointtable.h"

extern "C" Q_DECL_EXPORT void gkconvertReadCommonPointTable(const QString &path, const Transformation &t, bool allCheck,
                                                            CommonPointTable *read)
{
    *read = readCommonPointTableFile(path, t, allCheck);
}
