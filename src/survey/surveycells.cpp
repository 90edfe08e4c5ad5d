// Survey results as the page and the files show them.

#include "surveygdal.h"
#include "surveyio.h"

#include "common/numbertext.h"

namespace {

// Seconds of the 度分秒 cells, to 3 mm.
constexpr int secondDecimals = 4;

}  // namespace

bool isWgs84Format(SurveyFormat format)
{
    return format == SurveyFormat::Kml || format == SurveyFormat::GeoJson;
}

QStringList resultHeaders(Direction direction)
{
    if (direction == Direction::GridToGeographic)
        return {SurveyTexts::tr("经度"), SurveyTexts::tr("纬度"), SurveyTexts::tr("带号"), SurveyTexts::tr("备注")};
    return {SurveyTexts::tr("X（北坐标）"), SurveyTexts::tr("Y（东坐标）"), SurveyTexts::tr("带号"), SurveyTexts::tr("备注")};
}

QString resultCell(const RowResult &result, int column, Direction direction, bool dms)
{
    if (column == 3)
        return rowNoteText(result.notes);
    if (!result.ok)
        return QString();
    if (column == 2)
        return QString::number(result.zone);
    const double value = column == 0 ? result.first : result.second;
    if (direction == Direction::GridToGeographic && dms)
        return QString::fromStdString(dmsText(value, secondDecimals));
    return QString::fromStdString(decimalsText(value, direction == Direction::GridToGeographic ? 9 : 3));
}

QString rowsAsTabText(const SurveyOutput &output, const QVector<int> &rows)
{
    const SurveyTable &table = *output.table;
    const Direction direction = output.options.direction;
    const bool withResults = !output.results->empty();
    // Tabs and line breaks inside a cell would cut it in two in Excel.
    const auto cell = [](QString text) {
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.remove(QLatin1Char('\r'));
        return text;
    };
    QStringList header;
    for (int c = 0; c < table.columnCount(); ++c)
        header << cell(table.headers.value(c).isEmpty() ? roleName(table.roles.value(c)) : table.headers.value(c));
    if (withResults)
        header += resultHeaders(direction);
    QString text = header.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int row : rows) {
        if (row < 0 || row >= table.rowCount())
            continue;
        QStringList line;
        for (int c = 0; c < table.columnCount(); ++c)
            line << cell(table.columns[c][row]);
        for (int r = 0; withResults && size_t(row) < output.results->size() && r < 4; ++r)
            line << cell(resultCell((*output.results)[size_t(row)], r, direction, output.dms));
        text += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

