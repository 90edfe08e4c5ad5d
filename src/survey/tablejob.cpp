/*
 * Runs a table from input file to output file without asking anything on the way. The output
 * format is settled first, then the table is read, its column roles and direction are fixed, and
 * its rows are converted and counted. Only after the format has been checked against the final
 * options is anything written. Each step that fails puts its text in the run's error and returns
 * with ok still false, while the counts gathered so far stay in the run.
 */
#include "tablejob.h"

#include "surveygdal.h"

#include "textio/pointtext.h"

#include <QFileInfo>

#include <vector>

namespace {

// The most reasons a run lists; the count says the rest.
constexpr int maxReasons = 100;

}  // namespace

Direction directionForTable(const SurveyTable &table, Direction direction)
{
    const bool grid = hasCoordinateColumns(table, Direction::GridToGeographic);
    const bool geographic = hasCoordinateColumns(table, Direction::GeographicToGrid);
    // Keeps the caller's direction when the table has both pairs of columns or neither, as then
    // the columns decide nothing. A table with only longitudes and latitudes, asked for
    // GridToGeographic, gets past this and becomes GeographicToGrid.
    if (grid == geographic || hasCoordinateColumns(table, direction))
        return direction;
    return grid ? Direction::GridToGeographic : Direction::GeographicToGrid;
}

TableJobRun runTableJob(const QString &input, const QString &output, JobOptions options, bool dms)
{
    TableJobRun run;
    const QString suffix = QFileInfo(output).suffix();
    const SurveyFormatInfo *format = formatOfSuffix(suffix);
    if (!format) {
        QStringList known;
        for (const SurveyFormatInfo &f : surveyFormats) {
            // Several formats may share a suffix; the message lists it once.
            if (!known.contains(QLatin1Char('.') + QLatin1String(f.suffix)))
                known << QLatin1Char('.') + QLatin1String(f.suffix);
        }
        run.error = SurveyTexts::tr("“%1”不是能保存的格式（可选 %2）").arg(QFileInfo(output).fileName(), known.join(QStringLiteral("、")));
        return run;
    }
    SurveyRead read = readSurveyFile(input, 0, {});
    if (!read.ok) {
        run.error = SurveyTexts::tr("无法打开“%1”：%2").arg(input, read.error);
        return run;
    }
    SurveyTable &table = read.table;
    if (!table.rolesByName)
        table.roles = guessRoles(table);
    options.direction = directionForTable(table, options.direction);
    // Comes after the direction is settled, and all changes to options end here, before the
    // converter is built from them.
    options = resolveLocalGrid(table, options);
    if (const QString problem = tableProblem(table, options); !problem.isEmpty()) {
        run.error = problem;
        return run;
    }
    std::vector<RowResult> results;
    results.reserve(std::size_t(table.rowCount()));
    const RowConverter rows(table, options);
    for (int row = 0; row < table.rowCount(); ++row) {
        // Footnotes get a result too, though they are not counted, so results keeps the same index
        // as the table's rows for the writers.
        results.push_back(rows.convert(row));
        const RowResult &r = results.back();
        if (r.footnote)
            continue;
        ++run.rows;
        run.failed += !r.ok;
        const QString note = noteText(r.error, r.notes);
        // A converted row with a note gives a reason without counting as failed. Past maxReasons
        // the texts stop but both counts go on.
        if (!note.isEmpty() && run.reasons.size() < maxReasons) {
            const QString why = r.ok ? note : rowErrorText(table, r);
            run.reasons << SurveyTexts::tr("第 %1 行：%2").arg(row + 1).arg(why);
        }
    }
    const FormatFit fit = formatFit(format->format, options);
    if (fit.kind == FormatFit::Refused) {
        run.error = fit.text;
        return run;
    }
    // There is nobody to ask here, so what would be a question ends the run with an error.
    if (fit.kind == FormatFit::Ask) {
        run.error = SurveyTexts::tr("%1 的经纬度与 WGS84 相差数十米，KML 和 GeoJSON 的经纬度按定义是 WGS84：请改存为 GeoPackage")
                        .arg(QString::fromUtf8(datumName(resultDatum(options))));
        return run;
    }
    const SurveyWrite written = writeSurveyFile(output, format->format, SurveyOutput{&table, &results, options, dms}, {});
    if (!written.ok) {
        run.error = SurveyTexts::tr("无法保存“%1”：%2").arg(output, written.error);
        return run;
    }
    run.ok = true;
    return run;
}
