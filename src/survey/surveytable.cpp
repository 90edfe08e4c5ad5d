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

// A header as it is matched: full-width letters folded, lower case, without white
// space, units in any brackets ("X(m)", "纬度（°）", "高程[m]") and the words 坐标 and 值.
QString normalisedHeader(const QString &header)
{
    // For example "X 坐标(m)" becomes "x坐标(m)", then "x坐标", then "x". A header of "坐标" alone ends up
    // empty, which roleOfHeader takes as no role.
    QString text;
    for (const QChar c : header) {
        const QChar n = narrowFullWidth(c);
        if (!n.isSpace())
            text += n;
    }
    text = text.toLower();
    // Opening and closing brackets need not be of the same kind, so "（m]" goes too.
    static const QRegularExpression unit(QStringLiteral("[(\\[【〔][^)\\]】〕]*[)\\]】〕]"));
    text.remove(unit);
    text.remove(QStringLiteral("坐标"));
    text.remove(QStringLiteral("值"));
    return text;
}

// What a column's numbers look like, for guessing its role where no header names it.
enum class ValueKind {
    None,
    Northing,   // 7 digits, 2 to 6 million metres: China's northings
    Easting,    // a zoned easting (8 digits, a zone of China in its millions), or 6 digits
    Longitude,  // degrees within China's longitudes, with fractions
    Latitude,   // degrees within China's latitudes, with fractions
    Height,     // metres a point can stand at
};

// kind stays None whenever numbers is false, so a column of mostly text is not matched against the
// ranges.
struct ColumnLook {
    bool numbers = false;  // most of its first cells are numbers
    ValueKind kind = ValueKind::None;
};

// The share of a column's first rows that are numbers, and the kind their range says.
ColumnLook lookAt(const QVector<QString> &column)
{
    // At most 50 filled cells are looked at; blank ones do not count towards them. zoned starts
    // true and survives only if each number read passes readsAsZonedEasting.
    int numbers = 0, seen = 0;
    double low = HUGE_VAL, high = -HUGE_VAL;
    bool fractions = false, zoned = true;
    for (int row = 0; row < column.size() && seen < 50; ++row) {
        if (column[row].trimmed().isEmpty())
            continue;
        ++seen;
        double v = 0;
        if (parseCellNumber(column[row], &v)) {
            ++numbers;
            low = std::min(low, v);
            high = std::max(high, v);
            fractions = fractions || v != std::floor(v);
            zoned = zoned && readsAsZonedEasting(v);
        }
    }
    ColumnLook look;
    // More than half, strictly: 25 numbers in 50 cells are not enough, 26 are. A column with no
    // filled cell is no column of numbers.
    look.numbers = seen > 0 && numbers * 2 > seen;
    if (!look.numbers)
        return look;
    // The range spans the numbers alone, so a stray word in the column does not disturb it, while
    // a single number outside the limits does.
    const auto within = [&](double a, double b) { return low >= a && high <= b; };
    // The ranges overlap, so the order decides. Values from 30.5 to 31.2 fit both latitude and
    // height and are taken as latitude; the whole numbers 30 and 31 have no fractions and fall
    // through to height.
    if (within(2e6, 6.5e6))
        look.kind = ValueKind::Northing;
    else if (zoned || within(1e5, 1e6))
        look.kind = ValueKind::Easting;
    else if (fractions && within(73, 136))
        look.kind = ValueKind::Longitude;
    else if (fractions && within(3, 54))
        look.kind = ValueKind::Latitude;
    else if (within(-500, 9000))
        look.kind = ValueKind::Height;
    return look;
}

// Whether the first row is a header over the rows below: text in a column whose later
// cells are numbers.
bool isHeaderRow(const SurveyTable &table)
{
    // A lone row has nothing below it to be compared with, so it stays data.
    if (table.rowCount() < 2)
        return false;
    for (int c = 0; c < table.columnCount(); ++c) {
        const QString &first = table.columns[c][0];
        double v = 0;
        // A column that starts with a blank or a number says nothing either way; one column of
        // text over numbers is enough to decide for the whole row.
        if (first.trimmed().isEmpty() || parseCellNumber(first, &v))
            continue;
        int numbers = 0, cells = 0;
        // Looks at up to 20 rows below the first, again asking for more than half of the filled
        // cells to be numbers.
        for (int row = 1; row < std::min(table.rowCount(), 21); ++row) {
            if (table.columns[c][row].trimmed().isEmpty())
                continue;
            ++cells;
            numbers += parseCellNumber(table.columns[c][row], &v);
        }
        if (cells > 0 && numbers * 2 > cells)
            return true;
    }
    return false;
}

}  // namespace

// The whole normalised header has to match, not a part of it: "北" is a northing, yet "北纬" fails
// that pattern because of its second character and goes on to match latitude. The first pattern
// that matches wins.
ColumnRole roleOfHeader(const QString &header)
{
    const QString h = normalisedHeader(header);
    if (h.isEmpty())
        return ColumnRole::Other;
    // Each role's words, alone or together ("纵x", "x纵", "北", "横y").
    static const struct {
        ColumnRole role;
        // Written in lower case, because normalisedHeader has lowered the text before it is
        // matched.
        const char *pattern;
    } roles[] = {
        {ColumnRole::Name, "^(点号|点名|点名称|名称|点|测点|测点号|点之名|name|id|pointname|point)$"},
        {ColumnRole::Northing, "^(x|n|北|纵|northing|north)+$"},
        {ColumnRole::Easting, "^(y|e|东|横|easting|east)+$"},
        {ColumnRole::Height, "^(h|z|高程|高|正常高|大地高|height|elevation)+$"},
        {ColumnRole::Code, "^(编码|代码|code)$"},
        {ColumnRole::Longitude, "^(经度|经|东经|lon|lng|long|longitude)$"},
        {ColumnRole::Latitude, "^(纬度|纬|北纬|lat|latitude)$"},
    };
    for (const auto &r : roles) {
        const QRegularExpression pattern(QString::fromUtf8(r.pattern));
        if (pattern.match(h).hasMatch())
            return r.role;
    }
    return ColumnRole::Other;
}

QString roleName(ColumnRole role)
{
    switch (role) {
    // Leaves the switch for the common text at the end. With no default label, a compiler that
    // checks enum switches can point out a role added without a name here.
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

// Changes the table in place: header rows leave the columns, and headers, roles, rolesByName and
// footnotes are set to match what remains. It is meant for a freshly read table, as a second call
// would search the data rows for a header.
void recogniseHeader(SurveyTable *table)
{
    const int columns = table->columnCount();
    table->roles = QVector<ColumnRole>(columns, ColumnRole::Other);
    // The header may stand below a title, or be split over two rows by merged cells
    // ("坐标" over "X" and "Y"): a cell left empty takes the nearest name above it.
    QStringList above;
    for (int c = 0; c < columns; ++c)
        above << QString();
    // The first row that completes a pair of coordinates ends the search. The columns are not
    // touched until then, so the fallback below still sees the table whole.
    for (int k = 0; k < std::min(maxHeaderRow, table->rowCount()); ++k) {
        QStringList header;
        QVector<ColumnRole> named(columns, ColumnRole::Other);
        for (int c = 0; c < columns; ++c) {
            const QString &cell = table->columns[c][k];
            // Traced: a first row "点号", "坐标", blank and a second row blank, "X", "Y" give the
            // second header "点号", "X", "Y". The pair is complete there, and the name column keeps
            // its title from the row above.
            header << (cell.trimmed().isEmpty() ? above[c] : cell);
            named[c] = roleOfHeader(header[c]);
        }
        // Half a pair does not count, so a title row in which one cell happens to read as "X" is
        // passed over.
        const bool grid = named.contains(ColumnRole::Northing) && named.contains(ColumnRole::Easting);
        const bool geographic = named.contains(ColumnRole::Longitude) && named.contains(ColumnRole::Latitude);
        if (grid || geographic) {
            table->headers = header;
            // Row k and all the rows above it go, titles included. Each column loses the same
            // number of cells, which keeps the rows aligned.
            for (int c = 0; c < columns; ++c)
                table->columns[c].remove(0, k + 1);
            table->roles = named;
            table->rolesByName = true;
            table->footnotes = trailingFootnotes(*table);
            return;
        }
        // Already holds the names inherited so far, so a title can pass down through several blank
        // cells.
        above = header;
    }
    // No pair of coordinates named: a first row of text over columns of numbers is still
    // the header, whose titles stay the columns' names and whose recognised roles stand.
    table->headers = QStringList();
    QVector<ColumnRole> named(columns, ColumnRole::Other);
    if (isHeaderRow(*table)) {
        for (int c = 0; c < columns; ++c) {
            // Takes one cell from each column, blank ones too, so that the columns stay equally
            // long.
            table->headers << table->columns[c].takeFirst();
            named[c] = roleOfHeader(table->headers.last());
        }
    } else {
        for (int c = 0; c < columns; ++c)
            table->headers << QString();
    }
    // guessRoles starts from the roles in the table, so those the header did name have to be
    // stored before it is called.
    table->roles = named;
    table->footnotes = trailingFootnotes(*table);
    table->roles = guessRoles(*table);
    // Makes requestOf set swapWhenSwapped, as roles partly guessed from values do not settle which
    // coordinate is which.
    table->rolesByName = false;
}

// Counts upwards from the last row while a row has text in its first column and nothing elsewhere,
// and stops at the first row that differs. Such text higher up in the table is therefore not
// counted.
int trailingFootnotes(const SurveyTable &table)
{
    int count = 0;
    // Stops above row 0, so at least one row is left as data even if the whole table is text.
    for (int row = table.rowCount() - 1; row > 0; --row) {
        double v = 0;
        const QString &first = table.columns[0][row];
        bool alone = !first.trimmed().isEmpty() && !parseCellNumber(first, &v);
        for (int c = 1; c < table.columnCount() && alone; ++c)
            alone = table.columns[c][row].trimmed().isEmpty();
        if (!alone)
            break;
        ++count;
    }
    return count;
}

// Works in passes: first what each column's range says, then the usual order of columns if no pair
// came out, and last the height and the name, which depend on where the coordinates stand. Returns
// the roles without changing the table.
QVector<ColumnRole> guessRoles(const SurveyTable &table)
{
    const int columns = table.columnCount();
    QVector<ColumnRole> roles = table.roles;
    roles.resize(columns);
    const auto taken = [&](ColumnRole role) { return roles.contains(role); };
    QVector<ColumnLook> looks;
    for (int c = 0; c < columns; ++c)
        looks << lookAt(table.columns[c]);
    // What the values say of each column still open, in order.
    int lastCoordinate = -1;
    for (int c = 0; c < columns; ++c) {
        if (roles[c] != ColumnRole::Other) {
            // A coordinate named by the header also marks where the coordinates end, as the search
            // for a height starts after it.
            if (roles[c] != ColumnRole::Name && roles[c] != ColumnRole::Code && roles[c] != ColumnRole::Height)
                lastCoordinate = c;
            continue;
        }
        const ColumnLook &look = looks[c];
        ColumnRole guess = ColumnRole::Other;
        if (look.kind == ValueKind::Northing)
            guess = ColumnRole::Northing;
        else if (look.kind == ValueKind::Easting)
            guess = ColumnRole::Easting;
        else if (look.kind == ValueKind::Longitude)
            guess = ColumnRole::Longitude;
        else if (look.kind == ValueKind::Latitude)
            guess = ColumnRole::Latitude;
        // The first column of a kind gets the role and a later one stays open. A height is not
        // given here, because its range also fits serial numbers standing before the coordinates.
        if (guess != ColumnRole::Other && !taken(guess)) {
            roles[c] = guess;
            lastCoordinate = c;
        }
    }
    // Columns of mixed values (swapped pairs in one column): the usual order, X before Y,
    // the first two open columns of numbers.
    const bool pair = (taken(ColumnRole::Northing) && taken(ColumnRole::Easting))
                      || (taken(ColumnRole::Longitude) && taken(ColumnRole::Latitude));
    // For example, a column holding both 3,400,000 and 500,000 has its low below the northing
    // range and its high above the six-digit easting range, so neither of those tests can place
    // it.
    if (!pair) {
        QVector<int> open;
        for (int c = 0; c < columns; ++c) {
            // Columns that already hold a coordinate role are candidates again, since half a pair
            // may have to be reassigned; names, codes and heights are left alone.
            if (looks[c].numbers && (roles[c] == ColumnRole::Other || roles[c] == ColumnRole::Northing
                                     || roles[c] == ColumnRole::Easting || roles[c] == ColumnRole::Longitude
                                     || roles[c] == ColumnRole::Latitude))
                open << c;
        }
        if (open.size() >= 2) {
            // One of the two looking like degrees is enough to take both as angles, longitude
            // first. Otherwise they become X and Y.
            const bool angles = looks[open[0]].kind == ValueKind::Longitude || looks[open[0]].kind == ValueKind::Latitude
                                || looks[open[1]].kind == ValueKind::Longitude || looks[open[1]].kind == ValueKind::Latitude;
            roles[open[0]] = angles ? ColumnRole::Longitude : ColumnRole::Northing;
            roles[open[1]] = angles ? ColumnRole::Latitude : ColumnRole::Easting;
            lastCoordinate = std::max(lastCoordinate, open[1]);
        }
    }
    // A height after the coordinates; a name in the first column when it holds no numbers.
    for (int c = lastCoordinate + 1; c < columns && lastCoordinate >= 0 && !taken(ColumnRole::Height); ++c) {
        // The loop ends once a height is taken, so the nearest fitting column after the
        // coordinates gets it. Without any coordinate column no height is guessed.
        if (roles[c] == ColumnRole::Other && looks[c].kind == ValueKind::Height)
            roles[c] = ColumnRole::Height;
    }
    // A first column of plain numbers stays 其他, as its values cannot tell a point number from
    // other figures.
    if (columns > 0 && roles[0] == ColumnRole::Other && !looks[0].numbers && !taken(ColumnRole::Name))
        roles[0] = ColumnRole::Name;
    return roles;
}

// Tells only whether the cell reads as a number; the reason it does not is dropped, and convertRow
// reports its own error for the column.
bool parseCellNumber(const QString &cell, double *value)
{
    PointError error = PointError::None;
    return parseDecimal(cell, value, &error, cellForms);
}

Direction inputDirection(const Transformation &t)
{
    return inputForm(t) == PointInput::Geographic ? Direction::GeographicToGrid : Direction::GridToGeographic;
}

Datum resultDatum(const JobOptions &options)
{
    return Job(options).resultDatum();
}

bool resultsAreAngles(const JobOptions &options)
{
    if (options.transformation)
        return inputDirection(*options.transformation) == Direction::GeographicToGrid;
    return options.direction == Direction::GridToGeographic;
}

bool resultsHavePlaces(const JobOptions &options)
{
    return !options.transformation || !(transformationTraits(*options.transformation) & Placeless);
}

bool hasCoordinateColumns(const SurveyTable &table, Direction direction)
{
    // Grid to geographic and grid to grid both read X and Y.
    if (direction != Direction::GeographicToGrid)
        return table.roles.contains(ColumnRole::Northing) && table.roles.contains(ColumnRole::Easting);
    return table.roles.contains(ColumnRole::Longitude) && table.roles.contains(ColumnRole::Latitude);
}

namespace {

// The job the options ask of the table's rows: the length deformation on a local grid.
JobOptions rowJob(JobOptions options)
{
    const bool zoneChange = options.direction == Direction::GridToGrid;
    options.deformation = zoneChange ? options.target.isLocal : options.localGrid && !options.transformation;
    return options;
}

}  // namespace

RowConverter::RowConverter(const SurveyTable &table, const JobOptions &given)
    : table(table), options(rowJob(given)), pipeline(options)
{
    const Transformation *t = options.transformation.get();
    inverse = (t ? inputDirection(*t) : options.direction) != Direction::GeographicToGrid;
    first = table.columnOf(inverse ? ColumnRole::Easting : ColumnRole::Longitude);
    second = table.columnOf(inverse ? ColumnRole::Northing : ColumnRole::Latitude);
    heightColumn = table.columnOf(ColumnRole::Height);
}

RowResult convertRow(const SurveyTable &table, int row, const JobOptions &options)
{
    return RowConverter(table, options).convert(row);
}

RowResult RowConverter::convert(int row) const
{
    RowResult result;
    if (table.isFootnote(row)) {
        result.footnote = true;
        return result;
    }
    // Cells that held a NUL byte or far too much text make the row unreadable, whichever
    // column they are in: the row is not what the file meant.
    for (int c = 0; c < table.columnCount(); ++c) {
        const QString &cell = table.columns[c][row];
        const bool tooLong = cell.size() > maxCellChars;
        if (tooLong || cell.contains(QChar(nulStandIn))) {
            result.error = tooLong ? PointError::CellTooLong : PointError::NulByte;
            result.badColumn = -1;
            return result;
        }
    }
    const Transformation *t = options.transformation.get();
    const int a = first, b = second;
    double x = 0, y = 0;
    if (a < 0 || b < 0) {
        result.error = PointError::NoSecondField;
        return result;
    }
    if (inverse) {
        const bool firstRead = parseCellNumber(table.columns[a][row], &x);
        if (!firstRead || !parseCellNumber(table.columns[b][row], &y)) {
            result.error = firstRead ? PointError::SecondNotNumber : PointError::FirstNotNumber;
            result.badColumn = firstRead ? b : a;
            return result;
        }
    } else {
        // Angles as numbers, or in any form of degrees, minutes and seconds; or DD.MMSS.
        const QString &lonCell = table.columns[a][row];
        const QString &latCell = table.columns[b][row];
        if (options.angles == AngleForm::DdMmss && !t) {
            const bool lonRead = parseDdMmssText(lonCell, &x) == PointError::None;
            PointError error = lonRead ? parseDdMmssText(latCell, &y) : parseDdMmssText(lonCell, &x);
            if (error == PointError::None)
                error = lonLatError(x, y);
            if (error != PointError::None) {
                result.error = error;
                result.badColumn = lonRead ? b : a;
                return result;
            }
        } else if (!parseCellNumber(lonCell, &x) || !parseCellNumber(latCell, &y)) {
            const PointError error = parseLonLatFields(QStringView(lonCell).trimmed(), QStringView(latCell).trimmed(), &x, &y);
            if (error != PointError::None) {
                result.error = error;
                if (error == PointError::NotAngle)
                    result.badColumn = parseLonLatFields(QStringView(lonCell).trimmed(), QStringLiteral("0"), &x, &y)
                                               == PointError::None ? b : a;
                return result;
            }
        }
    }
    // The height: what a transformation moves, and what the length deformation is for.
    double h = 0;
    const bool hasHeight = heightColumn >= 0 && parseCellNumber(table.columns[heightColumn][row], &h);
    result.hasCellHeight = hasHeight;
    result.cellHeight = h;
    // A height model, and a geoid, take the row's height or nothing.
    if (((t && (transformationTraits(*t) & LevelledHeight)) || !options.geoid.empty()) && !hasHeight) {
        result.error = PointError::TooFewNumbers;
        result.badColumn = heightColumn;
        return result;
    }
    const PointResult point = pipeline.convert(x, y, hasHeight ? h : 0.0, !table.rolesByName);
    result.error = point.error;
    result.notes = point.notes;
    if (point.error != PointError::None) {
        // Abroad, or in no zone that can be given, a longitude and latitude are still a
        // place; values that are no longitude or latitude are none.
        if (!inverse && !t) {
            result.lon = x;
            result.lat = y;
            result.located = point.error != PointError::NotFinite && point.error != PointError::LatitudeRange
                             && point.error != PointError::LongitudeRange;
        }
        return result;
    }
    result.point = point;
    // A height kept is the table's: none where its cell is empty.
    if (pipeline.keepsHeights())
        result.point.hasHeight = hasHeight;
    result.ok = true;
    result.located = !(pipeline.traits() & Placeless);
    result.lon = point.lon;
    result.lat = point.lat;
    if (!pipeline.gridResults()) {
        result.first = point.lon;
        result.second = point.lat;
    } else {
        // Grid results as the table writes them: X (north), then Y (east), zoned as the
        // input was.
        result.first = point.northing;
        result.second = writtenEasting(point);
    }
    if (t && (transformationTraits(*t) & LevelledHeight))
        result.located = point.zone.number != 0 || gridOf(options).isLocal;
    return result;
}

namespace {

// Compares the numbers exactly, without a tolerance, so the smallest change makes another grid, as
// does a different name.
bool sameLocalGrid(const LocalGrid &a, const LocalGrid &b)
{
    return a.name == b.name && a.centralMeridian == b.centralMeridian && a.scale == b.scale
           && a.falseEasting == b.falseEasting && a.falseNorthing == b.falseNorthing;
}

}  // namespace

JobOptions resolveLocalGrid(const SurveyTable &table, JobOptions options)
{
    if (!options.localGrid || options.fixedScale)
        return options;
    options.local.scale = 1.0;
    double sum = 0;
    qint64 count = 0;
    const RowConverter rows(table, options);
    for (int row = 0; row < table.rowCount(); ++row) {
        const RowResult r = rows.convert(row);
        if (r.ok) {
            sum += r.point.lat;
            ++count;
        }
    }
    options.referenceLatitude = count > 0 ? sum / double(count) : 0.0;
    LocalGridDefinition definition;
    definition.centralMeridian = options.local.centralMeridian;
    definition.falseEasting = options.local.falseEasting;
    definition.falseNorthing = options.local.falseNorthing;
    definition.fromHeight = true;
    definition.projectionHeight = options.projectionHeight;
    definition.referenceLatitude = options.referenceLatitude;
    options.local = resolveLocalGrid(options.datum, definition);
    return options;
}

bool sameConversion(const JobOptions &a, const JobOptions &b)
{
    if (a.transformation != b.transformation
        || (a.transformation && (a.heights != b.heights || a.heightSurface != b.heightSurface)))
        return false;
    if (a.geoid != b.geoid || (!a.geoid.empty() && a.reverse != b.reverse))
        return false;
    if (a.direction != b.direction || a.datum != b.datum || a.localGrid != b.localGrid || a.webInput != b.webInput
        || a.webColumns != b.webColumns
        || (a.direction == Direction::GeographicToGrid && (a.angles == AngleForm::DdMmss) != (b.angles == AngleForm::DdMmss)))
        return false;
    if (a.direction == Direction::GridToGrid) {
        // A chain takes its middle result at the decimals written.
        if (a.transformation && a.decimals.metres != b.decimals.metres)
            return false;
        const GridSystem &x = a.target, &y = b.target;
        if (x.isLocal != y.isLocal || a.targetName != b.targetName
            || (x.isLocal ? !sameLocalGrid(x.local, y.local) : x.zone.width != y.zone.width || x.zone.fixedZone != y.zone.fixedZone))
            return false;
    }
    if (a.fixedScale != b.fixedScale)
        return false;
    if (a.localGrid && a.fixedScale)
        return sameLocalGrid(a.local, b.local);
    if (a.localGrid)
        return a.local.centralMeridian == b.local.centralMeridian && a.local.falseEasting == b.local.falseEasting
               && a.local.falseNorthing == b.local.falseNorthing && a.projectionHeight == b.projectionHeight;
    return a.zone.width == b.zone.width && a.zone.fixedZone == b.zone.fixedZone;
}

QString tableProblem(const SurveyTable &table, const JobOptions &options)
{
    if (const JobProblem problem = jobProblem(options); problem != JobProblem::None)
        return jobProblemText(problem, options);
    const Transformation *t = options.transformation.get();
    if (!options.geoid.empty() && table.columnOf(ColumnRole::Height) < 0)
        return SurveyTexts::tr("用高程异常格网求正常高，表中须有高程（大地高）列");
    if (!t) {
        if (hasCoordinateColumns(table, options.direction))
            return QString();
        return options.direction == Direction::GeographicToGrid ? SurveyTexts::tr("表中没有经度与纬度两列，无法换算公里网")
                                                                : SurveyTexts::tr("表中没有 X 与 Y 两列，无法由公里网换算经纬度");
    }
    const QString name = QString::fromStdString(options.transformationName);
    if (inputForm(*t) == PointInput::Xyz)
        return SurveyTexts::tr("%1用于空间直角坐标（XYZ），表中没有这样的列").arg(name);
    if (!hasCoordinateColumns(table, inputDirection(*t)))
        return inputDirection(*t) == Direction::GridToGeographic
                   ? SurveyTexts::tr("%1用于公里网坐标，表中没有 X 与 Y 两列").arg(name)
                   : SurveyTexts::tr("%1用于经纬度，表中没有经度与纬度两列").arg(name);
    if ((transformationTraits(*t) & LevelledHeight) && table.columnOf(ColumnRole::Height) < 0)
        return SurveyTexts::tr("%1是高程拟合，表中没有高程（大地高）列").arg(name);
    return QString();
}

QString rowErrorText(const SurveyTable &table, const RowResult &result)
{
    if (result.error == PointError::None)
        return QString();
    // Covers errors tied to no column, whose badColumn is -1.
    if (result.badColumn < 0 || result.badColumn >= table.columnCount())
        return pointErrorText(result.error);
    // value gives an empty string beyond the end of the list, so a missing title and a blank one
    // both fall back to the name of the role.
    QString name = table.headers.value(result.badColumn).trimmed();
    if (name.isEmpty())
        name = roleName(table.roles.value(result.badColumn));
    return SurveyTexts::tr("“%1”列的值不是数值").arg(name);
}
