// Survey results as the page and the files show them.

#include "surveygdal.h"
#include "surveyio.h"

#include "common/numbertext.h"
#include "textio/pointtext.h"

namespace {

// Length deformation, mm/km: to a hundredth, 1e-8 of a length.
constexpr int deformationDecimals = 2;

}  // namespace

QVector<ResultColumn> resultColumns(const JobOptions &options)
{
    if (const Transformation *t = options.transformation.get()) {
        const unsigned traits = transformationTraits(*t);
        if (traits & LevelledHeight)
            return {ResultColumn::Height, ResultColumn::Note};
        if (traits & Placeless)
            return {ResultColumn::First, ResultColumn::Second, ResultColumn::Note};
        QVector<ResultColumn> columns{ResultColumn::First, ResultColumn::Second};
        // A horizontal grid moves no height.
        if (sourceNumbers(*t) == 3)
            columns << ResultColumn::Height;
        // A zone change after it puts the grid results on its target.
        const bool chained = options.direction == Direction::GridToGrid && inputForm(*t) == PointInput::Grid;
        if (chained && options.target.isLocal)
            columns << ResultColumn::Deformation;
        else if (inputForm(*t) == PointInput::Grid && (chained || !t->grid.isLocal))
            columns << ResultColumn::Zone;
        return columns << ResultColumn::Note;
    }
    const bool localResult = options.direction == Direction::GridToGrid ? options.target.isLocal : options.localGrid;
    QVector<ResultColumn> columns{ResultColumn::First, ResultColumn::Second};
    // Heights over a geoid, or back, are a result of their own.
    if (!options.geoid.empty())
        columns << ResultColumn::Height;
    columns << (localResult ? ResultColumn::Deformation : ResultColumn::Zone);
    if (options.datum == Datum::Cgcs2000 && options.webColumns != WebSystem::Wgs84)
        columns << ResultColumn::WebLon << ResultColumn::WebLat;
    columns << ResultColumn::Note;
    return columns;
}

QStringList resultHeaders(const JobOptions &options)
{
    QStringList headers;
    const bool angles = resultsAreAngles(options);
    const Transformation *t = options.transformation.get();
    const unsigned traits = t ? transformationTraits(*t) : NoTrait;
    // Results of a transformation are named with their datum, or as transformed, so
    // that a saved file is not taken for the input's system; a zone change's with the
    // grid they are on.
    QString before;
    if (traits & JoinsDatums)
        before = QString::fromUtf8(datumName(resultDatum(options))) + QLatin1Char(' ');
    if (options.direction == Direction::GridToGrid && !(traits & (Placeless | LevelledHeight))
        && (!t || inputForm(*t) == PointInput::Grid))
        before += QString::fromStdString(options.targetName) + QLatin1Char(' ');
    const QString after = traits & Placeless ? SurveyTexts::tr("（转换后）") : QString();
    for (const ResultColumn column : resultColumns(options)) {
        switch (column) {
        case ResultColumn::First:
            headers << before + (angles ? SurveyTexts::tr("经度") : SurveyTexts::tr("X（北坐标）")) + after;
            break;
        case ResultColumn::Second:
            headers << before + (angles ? SurveyTexts::tr("纬度") : SurveyTexts::tr("Y（东坐标）")) + after;
            break;
        case ResultColumn::Height:
            if (!options.geoid.empty() && options.reverse) {
                headers << before + SurveyTexts::tr("大地高");
            } else if ((traits & LevelledHeight) || !options.geoid.empty()) {
                headers << before + SurveyTexts::tr("正常高");
            } else if (options.heightSurface) {
                headers << before + SurveyTexts::tr("正常高");
            } else if (options.heights == HeightHandling::Keep) {
                // The input's levelled height, unchanged: named for what it is, and
                // never as the input's column, which a saved file would then hold twice.
                headers << SurveyTexts::tr("正常高（不变）");
            } else {
                headers << before + SurveyTexts::tr("大地高");
            }
            break;
        case ResultColumn::Zone:
            headers << SurveyTexts::tr("带号");
            break;
        case ResultColumn::Deformation:
            headers << SurveyTexts::tr("长度变形(mm/km)");
            break;
        case ResultColumn::WebLon:
            headers << (options.webColumns == WebSystem::Bd09 ? SurveyTexts::tr("百度经度（BD-09，仅供网络地图显示）")
                                                              : SurveyTexts::tr("高德/腾讯经度（GCJ-02，仅供网络地图显示）"));
            break;
        case ResultColumn::WebLat:
            headers << (options.webColumns == WebSystem::Bd09 ? SurveyTexts::tr("百度纬度（BD-09，仅供网络地图显示）")
                                                              : SurveyTexts::tr("高德/腾讯纬度（GCJ-02，仅供网络地图显示）"));
            break;
        case ResultColumn::Note:
            // Not 备注: that is the name tables give their own notes.
            headers << SurveyTexts::tr("转换备注");
            break;
        }
    }
    return headers;
}

int resultDecimals(ResultColumn column, const JobOptions &options)
{
    const JobOptions::Decimals &shown = options.decimals;
    switch (column) {
    case ResultColumn::Note:
        return -1;
    case ResultColumn::Zone:
        return 0;
    case ResultColumn::Deformation:
        return deformationDecimals;
    case ResultColumn::WebLon:
    case ResultColumn::WebLat:
        return shown.degrees;
    case ResultColumn::First:
    case ResultColumn::Second:
        return resultsAreAngles(options) ? shown.degrees : shown.metres;
    case ResultColumn::Height:
        return shown.metres;
    }
    return -1;
}

namespace {

// A result column's number and the decimals it is shown with; false for the columns
// that are no number of the result (the note, a height the point has not).
bool resultNumber(const RowResult &result, ResultColumn column, const JobOptions &options, double *value,
                  int *decimals)
{
    *decimals = resultDecimals(column, options);
    switch (column) {
    case ResultColumn::Note:
        return false;
    case ResultColumn::Height:
        *value = result.point.height;
        return result.point.hasHeight;
    case ResultColumn::Zone:
        *value = result.point.zone.number;
        return true;
    case ResultColumn::Deformation:
        *value = result.point.deformation;
        return true;
    case ResultColumn::WebLon:
    case ResultColumn::WebLat:
        *value = column == ResultColumn::WebLon ? result.point.webLon : result.point.webLat;
        return true;
    case ResultColumn::First:
    case ResultColumn::Second:
        *value = column == ResultColumn::First ? result.first : result.second;
        return true;
    }
    return false;
}

}  // namespace

QString resultCell(const RowResult &result, ResultColumn column, const JobOptions &options, bool dms)
{
    if (column == ResultColumn::Note)
        return noteText(result.error, result.notes);
    double value = 0;
    int decimals = 0;
    if (!result.ok || !resultNumber(result, column, options, &value, &decimals))
        return QString();
    const bool angles = column == ResultColumn::First || column == ResultColumn::Second;
    if (angles && resultsAreAngles(options) && options.angles == AngleForm::DdMmss)
        return QString::fromStdString(ddmmssText(value, options.decimals.seconds));
    if (angles && dms && resultsAreAngles(options))
        return QString::fromStdString(dmsText(value, options.decimals.seconds));
    return QString::fromStdString(decimalsText(value, decimals));
}

double resultValue(const RowResult &result, ResultColumn column, const JobOptions &options)
{
    double value = 0;
    int decimals = 0;
    if (!resultNumber(result, column, options, &value, &decimals))
        return 0.0;
    return roundedDecimal(value, decimals);
}

QString rowsAsTabText(const SurveyOutput &output, const QVector<int> &rows)
{
    const SurveyTable &table = *output.table;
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
        header += resultHeaders(output.options);
    QString text = header.join(QLatin1Char('\t')) + QLatin1Char('\n');
    const QVector<ResultColumn> columns = resultColumns(output.options);
    for (int row : rows) {
        if (row < 0 || row >= table.rowCount())
            continue;
        QStringList line;
        for (int c = 0; c < table.columnCount(); ++c)
            line << cell(table.columns[c][row]);
        for (const ResultColumn r : columns) {
            if (withResults && size_t(row) < output.results->size())
                line << cell(resultCell((*output.results)[size_t(row)], r, output.options, output.dms));
        }
        text += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

