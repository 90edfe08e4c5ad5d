#include "surveytable.h"

#include "textio/fields.h"
#include "textio/pointtext.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The survey page's texts are shown by the window, under its context.
class SurveyTexts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// The header row is looked for among this many first rows.
constexpr int maxHeaderRow = 5;

QString normalisedHeader(const QString &header)
{
    QString text;
    for (const QChar c : header)
        text += narrowFullWidth(c);
    text = text.trimmed().toLower();
    // A unit in brackets: "x (m)", "纬度(°)".
    static const QRegularExpression unit(QStringLiteral("\\s*[(\\[][^)\\]]*[)\\]]\\s*$"));
    text.remove(unit);
    return text.trimmed();
}

bool looksLikeAngle(double v)
{
    return std::fabs(v) <= 180.0;
}

// The values of a column, for guessing what it holds: the share of its first rows that
// are numbers, and whether those look like angles.
struct ColumnLook {
    bool numbers = false;
    bool angles = false;
};

ColumnLook lookAt(const QVector<QString> &column)
{
    int numbers = 0, angles = 0, seen = 0;
    for (int row = 0; row < column.size() && seen < 50; ++row) {
        if (column[row].trimmed().isEmpty())
            continue;
        ++seen;
        double v = 0;
        if (parseCellNumber(column[row], &v)) {
            ++numbers;
            angles += looksLikeAngle(v);
        }
    }
    ColumnLook look;
    look.numbers = seen > 0 && numbers * 2 > seen;
    look.angles = look.numbers && angles == numbers;
    return look;
}

}  // namespace

ColumnRole roleOfHeader(const QString &header)
{
    const QString h = normalisedHeader(header);
    static const struct {
        const char *name;
        ColumnRole role;
    } names[] = {
        {"点号", ColumnRole::Name},      {"点名", ColumnRole::Name},      {"名称", ColumnRole::Name},
        {"name", ColumnRole::Name},      {"id", ColumnRole::Name},        {"x", ColumnRole::Northing},
        {"北坐标", ColumnRole::Northing}, {"n", ColumnRole::Northing},     {"纵坐标", ColumnRole::Northing},
        {"y", ColumnRole::Easting},      {"东坐标", ColumnRole::Easting},  {"e", ColumnRole::Easting},
        {"横坐标", ColumnRole::Easting},  {"h", ColumnRole::Height},       {"高程", ColumnRole::Height},
        {"z", ColumnRole::Height},       {"编码", ColumnRole::Code},       {"code", ColumnRole::Code},
        {"经度", ColumnRole::Longitude},  {"lon", ColumnRole::Longitude},  {"longitude", ColumnRole::Longitude},
        {"纬度", ColumnRole::Latitude},   {"lat", ColumnRole::Latitude},   {"latitude", ColumnRole::Latitude},
    };
    for (const auto &n : names) {
        if (h == QString::fromUtf8(n.name))
            return n.role;
    }
    return ColumnRole::Other;
}

QString roleName(ColumnRole role)
{
    switch (role) {
    case ColumnRole::Other:
        break;
    case ColumnRole::Name:
        return SurveyTexts::tr("点号");
    case ColumnRole::Northing:
        return SurveyTexts::tr("X（北坐标）");
    case ColumnRole::Easting:
        return SurveyTexts::tr("Y（东坐标）");
    case ColumnRole::Height:
        return SurveyTexts::tr("高程");
    case ColumnRole::Code:
        return SurveyTexts::tr("编码");
    case ColumnRole::Longitude:
        return SurveyTexts::tr("经度");
    case ColumnRole::Latitude:
        return SurveyTexts::tr("纬度");
    }
    return SurveyTexts::tr("其他");
}

void recogniseHeader(SurveyTable *table)
{
    const int columns = table->columnCount();
    table->roles = QVector<ColumnRole>(columns, ColumnRole::Other);
    // The header may stand below a title, or be split over two rows by merged cells
    // ("坐标" over "X" and "Y"): a cell left empty takes the nearest name above it.
    QStringList above;
    for (int c = 0; c < columns; ++c)
        above << QString();
    for (int k = 0; k < std::min(maxHeaderRow, table->rowCount()); ++k) {
        QStringList header;
        QVector<ColumnRole> named(columns, ColumnRole::Other);
        for (int c = 0; c < columns; ++c) {
            const QString &cell = table->columns[c][k];
            header << (cell.trimmed().isEmpty() ? above[c] : cell);
            named[c] = roleOfHeader(header[c]);
        }
        const bool grid = named.contains(ColumnRole::Northing) && named.contains(ColumnRole::Easting);
        const bool geographic = named.contains(ColumnRole::Longitude) && named.contains(ColumnRole::Latitude);
        if (grid || geographic) {
            table->headers = header;
            for (int c = 0; c < columns; ++c)
                table->columns[c].remove(0, k + 1);
            table->roles = named;
            table->rolesByName = true;
            return;
        }
        above = header;
    }
    table->headers = QStringList();
    for (int c = 0; c < columns; ++c)
        table->headers << QString();
    table->roles = guessRoles(*table);
    table->rolesByName = false;
}

QVector<ColumnRole> guessRoles(const SurveyTable &table)
{
    const int columns = table.columnCount();
    QVector<ColumnRole> roles(columns, ColumnRole::Other);
    QVector<int> numeric;
    for (int c = 0; c < columns; ++c) {
        if (lookAt(table.columns[c]).numbers)
            numeric << c;
    }
    if (columns > 0 && !numeric.contains(0))
        roles[0] = ColumnRole::Name;
    if (numeric.size() >= 2) {
        const bool angles = lookAt(table.columns[numeric[0]]).angles && lookAt(table.columns[numeric[1]]).angles;
        roles[numeric[0]] = angles ? ColumnRole::Longitude : ColumnRole::Northing;
        roles[numeric[1]] = angles ? ColumnRole::Latitude : ColumnRole::Easting;
        if (numeric.size() >= 3)
            roles[numeric[2]] = ColumnRole::Height;
    }
    return roles;
}

bool parseCellNumber(const QString &cell, double *value)
{
    QByteArray ascii;
    ascii.reserve(cell.size());
    for (const QChar c : cell) {
        const QChar n = narrowFullWidth(c);
        if (n.unicode() >= 0x80)
            return false;
        ascii += char(n.unicode());
    }
    ascii = ascii.trimmed();
    // Thousands separators only where they group three digits: "3,677,506.5".
    if (ascii.contains(',')) {
        static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
        if (!grouped.match(QString::fromLatin1(ascii)).hasMatch())
            return false;
        ascii.replace(",", "");
    }
    const char *begin = ascii.constData();
    const char *end = begin + ascii.size();
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end)
        return false;
    const auto parsed = std::from_chars(begin, end, *value, std::chars_format::general);
    return parsed.ec == std::errc() && parsed.ptr == end && std::isfinite(*value);
}

Direction inputDirection(const Transformation &t)
{
    return t.model == TransformModel::Helmert7 && t.input == PointInput::Geographic ? Direction::GeographicToGrid
                                                                                   : Direction::GridToGeographic;
}

Datum resultDatum(const SurveyOptions &options)
{
    const Transformation *t = options.transformation.get();
    return t && t->model == TransformModel::Helmert7 ? t->to : options.datum;
}

bool resultsAreAngles(const SurveyOptions &options)
{
    if (options.transformation)
        return inputDirection(*options.transformation) == Direction::GeographicToGrid;
    return options.direction == Direction::GridToGeographic;
}

bool resultsHavePlaces(const SurveyOptions &options)
{
    return !options.transformation || options.transformation->model != TransformModel::Similarity4;
}

bool hasCoordinateColumns(const SurveyTable &table, Direction direction)
{
    if (direction == Direction::GridToGeographic)
        return table.roles.contains(ColumnRole::Northing) && table.roles.contains(ColumnRole::Easting);
    return table.roles.contains(ColumnRole::Longitude) && table.roles.contains(ColumnRole::Latitude);
}

namespace {

void noteErrors(RowResult *result, PointError error, unsigned gridNotes)
{
    if (gridNotes & AxesSwapped)
        result->notes |= RowSwapped;
    if (gridNotes & OutsideZone)
        result->notes |= RowOutsideZone;
    if (gridNotes & LooksZoned)
        result->notes |= RowLooksZoned;
    if (error == PointError::None)
        return;
    result->error = error;
    result->notes |= error == PointError::ZoneOutside ? RowAbroad : RowFormatError;
}

bool isZonedValue(double v)
{
    Zone zone;
    return v >= 1e6 && chineseZoneOfNumber(std::int64_t(std::floor(v / 1e6)), &zone);
}

// A row moved by the options' transformation, from its two coordinates as read.
RowResult transformedRow(const SurveyTable &table, int row, const SurveyOptions &options, double first, double second,
                         RowResult result)
{
    const Transformation &t = *options.transformation;
    const bool grid = inputDirection(t) == Direction::GridToGeographic;
    const int heightColumn = table.columnOf(ColumnRole::Height);
    double h = 0;
    const bool hasHeight = heightColumn >= 0 && parseCellNumber(table.columns[heightColumn][row], &h);
    if (isHeightModel(t.model) && !hasHeight) {
        result.notes = RowFormatError;
        result.error = PointError::TooFewNumbers;
        result.badColumn = heightColumn;
        return result;
    }
    // The names did not say which is which: the values do.
    if (grid && !table.rolesByName && isZonedValue(second) && !isZonedValue(first)) {
        std::swap(first, second);
        result.notes |= RowSwapped;
    }
    const TransformedPoint moved = applyTransformation(t, first, second, h);
    noteErrors(&result, moved.error, moved.notes);
    if (moved.error != PointError::None)
        return result;
    // Grid results as the table writes them: X (north), then Y (east).
    result.first = grid ? moved.second : moved.first;
    result.second = grid ? moved.first : moved.second;
    switch (t.model) {
    case TransformModel::Helmert7:
        result.hasHeight = true;
        result.height = moved.third;
        result.point = moved.target;
        if (!grid) {
            // Where the point lies on the target's national grid, for the GIS files.
            result.point = geographicToGrid(t.to, nationalGrid(), moved.target.lon, moved.target.lat);
            result.point.lon = moved.target.lon;
            result.point.lat = moved.target.lat;
        }
        result.located = true;
        break;
    case TransformModel::HeightPlane:
    case TransformModel::HeightQuadratic: {
        result.hasHeight = true;
        result.height = moved.third;
        // The plane stays: the point lies where the table's own grid puts it.
        const PointResult place = gridToGeographic(options.datum, gridOf(options), first, second);
        if (place.error == PointError::None) {
            result.point = place;
            result.located = true;
        }
        break;
    }
    case TransformModel::Similarity4:
        result.point.easting = moved.first;
        result.point.northing = moved.second;
        if (isZonedValue(moved.first))
            chineseZoneOfNumber(std::int64_t(std::floor(moved.first / 1e6)), &result.point.zone);
        break;
    }
    result.lon = result.point.lon;
    result.lat = result.point.lat;
    result.zone = result.point.zone.number;
    result.ok = true;
    return result;
}

}  // namespace

RowResult convertRow(const SurveyTable &table, int row, const SurveyOptions &options)
{
    RowResult result;
    // Cells that held a NUL byte or far too much text make the row unreadable, whichever
    // column they are in: the row is not what the file meant.
    for (int c = 0; c < table.columnCount(); ++c) {
        const QString &cell = table.columns[c][row];
        const bool tooLong = cell.size() > maxCellChars;
        if (tooLong || cell.contains(QChar(nulStandIn))) {
            result.notes = RowFormatError;
            result.error = tooLong ? PointError::CellTooLong : PointError::NulByte;
            result.badColumn = -1;
            return result;
        }
    }
    const bool inverse = (options.transformation ? inputDirection(*options.transformation) : options.direction)
                         == Direction::GridToGeographic;
    const int a = table.columnOf(inverse ? ColumnRole::Easting : ColumnRole::Longitude);
    const int b = table.columnOf(inverse ? ColumnRole::Northing : ColumnRole::Latitude);
    double first = 0, second = 0;
    if (a < 0 || b < 0) {
        result.notes = RowFormatError;
        result.error = PointError::NoSecondField;
        return result;
    }
    if (inverse) {
        const bool firstRead = parseCellNumber(table.columns[a][row], &first);
        if (!firstRead || !parseCellNumber(table.columns[b][row], &second)) {
            result.notes = RowFormatError;
            result.error = firstRead ? PointError::SecondNotNumber : PointError::FirstNotNumber;
            result.badColumn = firstRead ? b : a;
            return result;
        }
    } else {
        // Angles as numbers, or in any form of degrees, minutes and seconds.
        const QString &lonCell = table.columns[a][row];
        const QString &latCell = table.columns[b][row];
        if (!parseCellNumber(lonCell, &first) || !parseCellNumber(latCell, &second)) {
            const PointError error = parseLonLatFields(QStringView(lonCell).trimmed(), QStringView(latCell).trimmed(), &first, &second);
            if (error != PointError::None) {
                result.notes = RowFormatError;
                result.error = error;
                if (error == PointError::NotAngle)
                    result.badColumn = parseLonLatFields(QStringView(lonCell).trimmed(), QStringLiteral("0"), &first, &second)
                                               == PointError::None ? b : a;
                return result;
            }
        }
    }
    if (options.transformation)
        return transformedRow(table, row, options, first, second, result);
    const bool onCgcs = options.datum == Datum::Cgcs2000;
    if (!inverse && onCgcs && options.webInput != WebSystem::Wgs84) {
        // A web map's point, brought back to CGCS2000 (as WGS84) before it is projected.
        const WebPoint plain = convertWeb(options.webInput, WebSystem::Cgcs2000, first, second);
        if (plain.error != PointError::None) {
            result.notes = RowFormatError;
            result.error = plain.error;
            return result;
        }
        first = plain.lon;
        second = plain.lat;
    }
    if (inverse) {
        const GridSystem grid = gridOf(options);
        PointResult geo = gridToGeographic(options.datum, grid, first, second);
        if ((geo.notes & AxesSwapped) && !table.rolesByName) {
            // The names did not say which is which: the values do.
            const PointResult swapped = gridToGeographic(options.datum, grid, second, first);
            if (swapped.error == PointError::None) {
                geo = swapped;
                geo.notes |= AxesSwapped;
            }
        }
        noteErrors(&result, geo.error, geo.notes);
        if (geo.error != PointError::None)
            return result;
        result.first = result.lon = geo.lon;
        result.second = result.lat = geo.lat;
        result.located = true;
        result.zone = geo.zone.number;
        result.point = geo;
    } else {
        PointResult grid = geographicToGrid(options.datum, gridOf(options), first, second);
        result.lon = first;
        result.lat = second;
        if ((grid.notes & AxesSwapped) && !table.rolesByName) {
            const PointResult swapped = geographicToGrid(options.datum, gridOf(options), second, first);
            if (swapped.error == PointError::None) {
                grid = swapped;
                grid.notes |= AxesSwapped;
                result.lon = second;
                result.lat = first;
            }
        }
        // Abroad, or in no zone that can be given, is still a place; values that are no
        // longitude or latitude are none.
        result.located = grid.error != PointError::NotFinite && grid.error != PointError::LatitudeRange
                         && grid.error != PointError::LongitudeRange;
        noteErrors(&result, grid.error, grid.notes);
        if (grid.error != PointError::None)
            return result;
        result.first = grid.northing;
        result.second = grid.easting;
        result.zone = grid.zone.number;
        result.point = grid;
    }
    if (onCgcs && options.webColumns != WebSystem::Wgs84) {
        const WebPoint shown = convertWeb(WebSystem::Cgcs2000, options.webColumns, result.point.lon, result.point.lat);
        result.webLon = shown.lon;
        result.webLat = shown.lat;
    }
    if (options.localGrid) {
        const int height = table.columnOf(ColumnRole::Height);
        double h = 0;
        if (height < 0 || !parseCellNumber(table.columns[height][row], &h))
            h = 0;
        result.deformation = lengthDeformation(options.datum, result.point, h);
        if (!(std::fabs(result.deformation) <= deformationLimit))
            result.notes |= RowLargeDeformation;
    }
    result.ok = true;
    return result;
}

GridSystem gridOf(const SurveyOptions &options)
{
    return options.localGrid ? localGrid(options.local) : nationalGrid(options.zone);
}

SurveyOptions resolveLocalGrid(const SurveyTable &table, SurveyOptions options)
{
    if (!options.localGrid)
        return options;
    options.local.scale = 1.0;
    double sum = 0;
    qint64 count = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        const RowResult r = convertRow(table, row, options);
        if (r.ok) {
            sum += r.point.lat;
            ++count;
        }
    }
    options.referenceLatitude = count > 0 ? sum / double(count) : 0.0;
    options.local.scale = scaleForProjectionHeight(options.datum, options.projectionHeight, options.referenceLatitude);
    return options;
}

bool sameConversion(const SurveyOptions &a, const SurveyOptions &b)
{
    if (a.transformation != b.transformation)
        return false;
    if (a.direction != b.direction || a.datum != b.datum || a.localGrid != b.localGrid || a.webInput != b.webInput
        || a.webColumns != b.webColumns)
        return false;
    if (a.localGrid)
        return a.local.centralMeridian == b.local.centralMeridian && a.local.falseEasting == b.local.falseEasting
               && a.local.falseNorthing == b.local.falseNorthing && a.projectionHeight == b.projectionHeight;
    return a.zone.width == b.zone.width && a.zone.fixedZone == b.zone.fixedZone;
}

QString rowNoteText(unsigned notes)
{
    if (notes == 0)
        return QString();
    QStringList parts;
    if (notes & RowFormatError)
        parts << SurveyTexts::tr("格式错误");
    if (notes & RowOutsideZone)
        parts << SurveyTexts::tr("超出本带范围");
    if (notes & RowAbroad)
        parts << SurveyTexts::tr("境外");
    if (notes & RowSwapped)
        parts << SurveyTexts::tr("横纵坐标可能颠倒");
    if (notes & RowLooksZoned)
        parts << SurveyTexts::tr("横坐标像是带带号的国家坐标");
    if (notes & RowLargeDeformation)
        parts << SurveyTexts::tr("长度变形超过 ±%1 mm/km").arg(deformationLimit);
    return parts.join(QStringLiteral("；"));
}

QString rowErrorText(const SurveyTable &table, const RowResult &result)
{
    if (result.error == PointError::None)
        return QString();
    if (result.badColumn < 0 || result.badColumn >= table.columnCount())
        return pointErrorText(result.error);
    QString name = table.headers.value(result.badColumn).trimmed();
    if (name.isEmpty())
        name = roleName(table.roles.value(result.badColumn));
    return SurveyTexts::tr("“%1”列的值不是数值").arg(name);
}
