#ifndef GKCONVERT_TEXTIO_POINTTEXT_H
#define GKCONVERT_TEXTIO_POINTTEXT_H

#include "common/pointerror.h"
#include "convertor/gausskruger.h"
#include "convertor/gridshift.h"
#include "convertor/job.h"

#include <QString>

// The longest list line, in bytes, terminator excluded: no coordinate line comes near
// it (its reason names it).
constexpr int maxListLineBytes = 4096;

// A short Chinese reason why a point was not converted, for messages, tooltips and
// notes; empty for None.
QString pointErrorText(PointError error);

// The kind of a failure in one word, as notes and counts name it: "格式错误", "缺少带号",
// "境外", "超出范围", "无法换算"; empty for None.
QString errorKindText(ErrorKind kind);

// A note on a point, the one text for the command line's messages, the table's
// 转换备注, the files and the map: the kind of its error, if any, then each note
// ("超出本带范围", "横纵坐标可能颠倒", "横坐标像是带带号的国家坐标",
// "长度变形超过 ±25 mm/km", "带号与横坐标不符"), joined by "；"; empty when there is
// neither.
QString noteText(PointError error, unsigned notes);

// What is wrong with a local grid's field, naming the value as typed:
// "中央子午线“120°61′”不是 ±180° 以内的十进制度或度分秒（如 120.5 或 120°30′）"...
QString localGridProblemText(LocalGridProblem problem, const QString &typed);

// Why options make no job, in Chinese, naming what the options name (the transformation,
// the target grid); empty for None. The command line and the pages say the same.
QString jobProblemText(JobProblem problem, const JobOptions &options);

// A grid (a geoid's, a horizontal shift's) that was not found, naming it as given and
// every place it was looked for; one that PROJ did not read, with PROJ's reason.
QString gridMissingText(const QString &given, const GridLookup &lookup);
QString gridUnreadableText(const std::string &path, const std::string &reason);
// A grid named by the user, found (findGridFile, a relative one in besideFolder first) and
// read by PROJ: its path, or false with why not in the words above.
bool findReadableGrid(const QString &given, GridKind kind, const QString &besideFolder, std::string *path,
                      QString *problem);

#endif
