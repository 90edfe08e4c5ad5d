// Survey tables from any bytes: the delimited text reader, the header and column
// recognition, a CASS list through a real .dat file, and every row converted both ways
// and copied as tab-separated text.
#include "survey/surveyio.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

namespace {

void exercise(const SurveyRead &read)
{
    if (!read.ok) {
        if (read.error.isEmpty())
            __builtin_trap();
        return;
    }
    const SurveyTable &table = read.table;
    if (table.roles.size() != table.columnCount() || table.headers.size() != table.columnCount())
        __builtin_trap();
    for (const QVector<QString> &column : table.columns) {
        if (column.size() != table.rowCount())
            __builtin_trap();
    }
    for (Direction direction : {Direction::GridToGeographic, Direction::GeographicToGrid}) {
        JobOptions options;
        options.direction = direction;
        std::vector<RowResult> results;
        for (int row = 0; row < table.rowCount() && row < 200; ++row)
            results.push_back(convertRow(table, row, options));
        results.resize(size_t(table.rowCount()));
        rowsAsTabText(SurveyOutput{&table, &results, options}, {0, 1, table.rowCount() - 1});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    exercise(readSurveyText(bytes, {}));

    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz_survey_%1.dat").arg(::getpid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    exercise(readSurveyFile(path, 0, {}));
    return 0;
}
