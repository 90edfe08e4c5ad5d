#ifndef GKCONVERT_TESTS_SURVEYHELPERS_H
#define GKCONVERT_TESTS_SURVEYHELPERS_H

// What the survey tests share: the fixtures' folder, reading a fixture, converting a
// table, CGCS2000 options, and GDAL's reading back.

#include "survey/surveyio.h"

#include <QFile>
#include <QString>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <vector>

namespace surveytests {

inline const QString dataDir = QStringLiteral(TEST_DATA_DIR "/survey/");

inline SurveyTable readOk(const QString &path)
{
    const SurveyRead read = readSurveyFile(path, 0, {});
    if (!read.ok)
        qWarning("%s: %s", qPrintable(path), qPrintable(read.error));
    return read.table;
}

inline std::vector<RowResult> convertAll(const SurveyTable &table, const JobOptions &options)
{
    std::vector<RowResult> results;
    const RowConverter rows(table, options);
    for (int row = 0; row < table.rowCount(); ++row)
        results.push_back(rows.convert(row));
    return results;
}

inline JobOptions cgcs(Direction direction = Direction::GridToGeographic)
{
    JobOptions options;
    options.datum = Datum::Cgcs2000;
    options.direction = direction;
    return options;
}

// A file GDAL opens read-only, with its layers by name.
inline GDALDatasetUniquePtr openWithGdal(const QString &path)
{
    GDALAllRegister();
    return GDALDatasetUniquePtr(GDALDataset::Open(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace surveytests

#endif
