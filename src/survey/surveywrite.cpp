// Survey tables out, the formats written here: CSV, KML and CASS lists; and what every
// writer shares. Each through a temporary file that replaces the target only when
// complete.

#include "surveywriting.h"

#include "common/numbertext.h"
#include "common/platform.h"
#include "textio/safefile.h"

#include <QTextCodec>

#include <algorithm>
#include <cmath>
#include <cstring>

// Leaves ok false for a row that has no usable place, so callers test ok before they read anything
// else. The order of the tests matters: plane results are settled first, because they have no
// longitude or latitude to fill in.
Position positionOf(const RowResult &r, const JobOptions &options)
{
    Position p;
    if (!r.ok)
        return p;
    // A plane four-parameter result has a place on its grid only.
    if (!resultsHavePlaces(options)) {
        p.ok = true;
        // Both eastings are the same number here, and lon, lat and zone keep their defaults, so
        // only the grid side of this Position means anything.
        p.easting = p.writtenEasting = r.point.easting;
        p.northing = r.point.northing;
        return p;
    }
    const bool localGridTransformation = options.transformation && options.transformation->grid.isLocal
                                         && (transformationTraits(*options.transformation) & JoinsDatums);
    // Without a local grid, whether set directly or brought in by a transformation that joins
    // datums, a point counts only if its zone passes isChineseZone. With one, the zone is not
    // tested.
    if (!options.localGrid && !localGridTransformation && !isChineseZone(r.point.zone))
        return p;
    p.ok = true;
    p.lon = r.point.lon;
    p.lat = r.point.lat;
    p.easting = r.point.easting;
    // easting keeps the point's own value, while writtenEasting is the form for people to read.
    // The CASS list writes the second.
    p.writtenEasting = writtenEasting(r.point);
    p.northing = r.point.northing;
    p.zone = r.point.zone;
    return p;
}

bool heightOf(const RowResult &r, double *height)
{
    // The converted height wins over the cell's. When neither exists, *height is still assigned,
    // so the return value alone tells whether it may be used.
    if (r.point.hasHeight) {
        *height = r.point.height;
        return true;
    }
    *height = r.cellHeight;
    return r.hasCellHeight;
}

QStringList fieldNames(const SurveyTable &table, const QStringList &extra)
{
    QStringList names;
    // Each call appends exactly one name, so names.size() + 1 is the column's position counted
    // from one: a blank third header becomes 列3.
    const auto add = [&](QString name) {
        if (name.trimmed().isEmpty())
            name = SurveyTexts::tr("列%1").arg(names.size() + 1);
        QString unique = name;
        // The comparison ignores case, so after "X" a header "x" becomes "x_2", and another "x"
        // finds that taken and becomes "x_3". The suffix always goes on the plain name, never on
        // an already numbered one.
        for (int n = 2; names.contains(unique, Qt::CaseInsensitive); ++n)
            unique = QStringLiteral("%1_%2").arg(name).arg(n);
        names << unique;
    };
    // value(c) gives an empty string past the end of the headers, so a table with fewer headers
    // than columns still gets one name per column. The extra names follow, and the writers rely on
    // this order when they match names to cells.
    for (int c = 0; c < table.columnCount(); ++c)
        add(table.headers.value(c));
    for (const QString &name : extra)
        add(name);
    return names;
}

bool anglesAsText(const SurveyOutput &output)
{
    return output.dms || output.options.angles == AngleForm::DdMmss;
}

bool numericColumn(const QVector<QString> &column, std::vector<double> *values)
{
    // Every row starts as NaN, so skipped blank cells need no further handling: "1.5", "", "2"
    // gives 1.5, NaN, 2. On a false return the vector is only partly filled and must not be used.
    values->assign(std::size_t(column.size()), std::nan(""));
    bool any = false;
    for (int row = 0; row < column.size(); ++row) {
        const QString &cell = column[row];
        if (cell.trimmed().isEmpty())
            continue;
        if (!parseCellNumber(cell, &(*values)[std::size_t(row)]))
            return false;
        any = true;
    }
    // A column of blanks only is not numeric, although no cell in it failed to parse.
    return any;
}

int mostDecimals(const QVector<QString> &column)
{
    int most = 0;
    for (const QString &cell : column) {
        const QString text = cell.trimmed();
        int point = text.lastIndexOf(QLatin1Char('.'));
        // A full-width point is looked for only when the cell has no ASCII one. isDigit accepts
        // full-width digits too, so such cells are counted the same way.
        if (point < 0)
            point = text.lastIndexOf(QChar(0xFF0E));
        if (point < 0)
            continue;
        int digits = 0;
        // Counting stops at the first character that is not a digit, so a unit or mark after the
        // number adds nothing: "12.50m" counts 2.
        while (point + 1 + digits < text.size() && text[point + 1 + digits].isDigit())
            ++digits;
        most = std::max(most, std::min(digits, 12));
    }
    return most;
}

SurveyWrite failed(const QString &text)
{
    // The second flag stays false for a failure. The writers here set it only when the progress
    // callback asks to stop, with no error text, so a caller can tell the two apart.
    return SurveyWrite{false, false, text};
}

// Asked by reserving that much beside path, and giving it back.
bool folderIsFull(const QString &path, qint64 bytes)
{
    // A small estimate is raised to minimumFreeBytes, so even a table of a few rows is tested
    // against 64 KiB. The folder is asked about, since the file itself may not exist yet.
    return platform::lacksRoom(platformPath(QFileInfo(path).absolutePath()),
                               std::max<qint64>(bytes, minimumFreeBytes));
}

qint64 expectedBytes(const SurveyTable &table)
{
    // Counts 24 bytes a cell and four columns beyond the table's own: 1000 rows of 6 columns give
    // 1000 * 10 * 24 = 240000. The cast comes first so that the whole product is computed in 64
    // bits.
    return qint64(table.rowCount()) * (table.columnCount() + 4) * 24;
}

namespace {

// XML text with the five characters XML reserves escaped.
QString xmlEscaped(QString text)
{
    // The ampersand must go first. Replaced later, it would hit the entities made by the other
    // lines, and "<" would end as "&amp;lt;".
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    text.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    return text;
}

}  // namespace

// KML written here, row by row in linear time (libkml's writer slows with every
// placemark), as OGR's own KML writer lays it out: a schema of the columns, one
// placemark a point with its name, its note and every cell, and the height as altitude.
SurveyWrite writeKml(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    const SurveyTable &table = *output.table;
    const std::vector<RowResult> &results = *output.results;
    const int nameColumn = table.columnOf(ColumnRole::Name);
    // The table's columns come first, then the result columns, in the order columns lists them.
    // The cell loop below depends on this to turn one index into either kind of cell.
    const QStringList names = fieldNames(table, resultHeaders(output.options));
    const QVector<ResultColumn> columns = resultColumns(output.options);
    SafeFileWriter file;
    if (!file.open(path))
        return failed(file.error());
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document id=\"root_doc\">\n"
                                  "<Schema name=\"points\" id=\"points\">\n");
    for (const QString &name : names)
        text += QStringLiteral("\t<SimpleField name=\"%1\" type=\"string\"></SimpleField>\n").arg(xmlEscaped(name));
    text += QStringLiteral("</Schema>\n<Folder><name>points</name>\n");
    // Empties text after each batch, so memory holds at most the rows since the last flush. It
    // clears even when the write failed, so a caller has to stop on false.
    const auto flush = [&] {
        const bool ok = file.write(text.toUtf8());
        text.clear();
        return ok;
    };
    for (int row = 0; row < table.rowCount(); ++row) {
        // An empty result list is allowed and stands for rows without results. Otherwise there
        // must be one result per table row, since both share the row index.
        const RowResult &r = results.empty() ? RowResult() : results[size_t(row)];
        const Position p = positionOf(r, output.options);
        if (!p.ok)
            continue;  // a row that gave no point has no place on a map
        text += QStringLiteral("  <Placemark>\n");
        if (nameColumn >= 0)
            text += QStringLiteral("\t<name>%1</name>\n").arg(xmlEscaped(table.columns[nameColumn][row]));
        const QString note = resultCell(r, ResultColumn::Note, output.options, output.dms);
        if (!note.isEmpty())
            text += QStringLiteral("\t<description>%1</description>\n").arg(xmlEscaped(note));
        text += QStringLiteral("\t<ExtendedData><SchemaData schemaUrl=\"#points\">\n");
        for (int c = 0; c < names.size(); ++c) {
            // With 5 table columns, c = 4 is the last table cell and c = 5 is columns[0], the
            // first result.
            const QString value = c < table.columnCount()
                                      ? table.columns[c][row]
                                      : resultCell(r, columns[c - table.columnCount()], output.options, output.dms);
            // Empty cells are left out rather than written as empty elements. Both strings go into
            // a single arg call, which fills the markers in one pass, so a "%2" inside a column
            // name is not taken for a marker.
            if (!value.isEmpty())
                text += QStringLiteral("\t\t<SimpleData name=\"%1\">%2</SimpleData>\n").arg(xmlEscaped(names[c]), xmlEscaped(value));
        }
        text += QStringLiteral("\t</SchemaData></ExtendedData>\n");
        double height = 0;
        const bool hasHeight = heightOf(r, &height);
        // KML wants longitude before latitude. The altitude and its mode are written together or
        // not at all, so a point without a height gets a plain pair.
        text += QStringLiteral("\t<Point>%1<coordinates>%2,%3%4</coordinates></Point>\n  </Placemark>\n")
                    .arg(hasHeight ? QStringLiteral("<altitudeMode>absolute</altitudeMode>") : QString(),
                         QString::fromStdString(decimalsText(p.lon, 9)), QString::fromStdString(decimalsText(p.lat, 9)),
                         hasHeight ? QLatin1Char(',') + QString::fromStdString(shortestDecimal(height)) : QString());
        // Counts rows from one, so the first batch ends after progressEvery rows, not at row 0. A
        // row skipped above does not get here; its batch then simply runs on to the next multiple.
        if ((row + 1) % progressEvery == 0) {
            if (!flush())
                return failed(file.error());
            if (progress && !progress(row + 1, table.rowCount()))
                return SurveyWrite{false, true, QString()};
        }
    }
    text += QStringLiteral("</Folder>\n</Document></kml>\n");
    // The last flush writes the rows since the last full batch and the closing tags. commit must
    // follow it, and every earlier return leaves without committing.
    if (!flush() || !file.commit())
        return failed(file.error());
    return SurveyWrite{true, false, QString()};
}

// A CSV field as GDAL's CSV driver writes it with STRING_QUOTING=IF_NEEDED: quoted,
// quotes doubled, when it holds a quote, a separator GDAL's reader would split at, or a
// line break.
void appendCsvField(QByteArray *line, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // strcspn gives the length before the first special character, so it equals the size only when
    // there is none. An empty field passes and adds nothing. Otherwise a"b is written as "a""b".
    if (std::strcspn(bytes.constData(), "\",;\t\n\r") == size_t(bytes.size())) {
        *line += bytes;
        return;
    }
    *line += '"';
    for (const char c : bytes) {
        if (c == '"')
            *line += '"';
        *line += c;
    }
    *line += '"';
}

// CSV written here, byte for byte as GDAL's driver wrote it before (UTF-8 with a BOM,
// the system's line end as GDAL's default: LF, CR LF on Windows; fields quoted only
// when needed), in a sixth of its time on a million rows.
SurveyWrite writeCsv(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    const SurveyTable &table = *output.table;
    const std::vector<RowResult> &results = *output.results;
    const QVector<ResultColumn> columns = resultColumns(output.options);
    SafeFileWriter file;
    if (!file.open(path))
        return failed(file.error());
    // The byte order mark goes in before the header line and only once, since later batches start
    // from a cleared buffer.
    QByteArray text = "\xEF\xBB\xBF";
    const QStringList names = fieldNames(table, resultHeaders(output.options));
    for (int c = 0; c < names.size(); ++c) {
        if (c)
            text += ',';
        appendCsvField(&text, names[c]);
    }
    const char *const lineEnd = platform::lineEnd();
    text += lineEnd;
    // One empty result serves all rows when there are none, so the reference below binds to an
    // existing object and no result is copied per row.
    const RowResult none;
    for (int row = 0; row < table.rowCount(); ++row) {
        // Unlike KML and CASS, every table row is written, also one without a point, so the file
        // keeps the table's row count and order.
        const RowResult &r = results.empty() ? none : results[size_t(row)];
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c)
                text += ',';
            appendCsvField(&text, table.columns[c][row]);
        }
        for (int i = 0; i < columns.size(); ++i) {
            // The sum is the field's position in the whole line, so a comma is left out only if
            // the table has no columns and this is the first result.
            if (table.columnCount() + i)
                text += ',';
            appendCsvField(&text, resultCell(r, columns[i], output.options, output.dms));
        }
        text += lineEnd;
        if ((row + 1) % progressEvery == 0) {
            if (!file.write(text))
                return failed(file.error());
            text.clear();
            if (progress && !progress(row + 1, table.rowCount()))
                return SurveyWrite{false, true, QString()};
        }
    }
    // Writes what is left since the last batch; for a table shorter than progressEvery that is the
    // whole file, header included.
    if (!file.write(text) || !file.commit())
        return failed(file.error());
    return SurveyWrite{true, false, QString()};
}

// CASS lists are written as Chinese Windows programs read them: GB18030 text, CR LF.
SurveyWrite writeCass(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    const SurveyTable &table = *output.table;
    const int name = table.columnOf(ColumnRole::Name);
    const int code = table.columnOf(ColumnRole::Code);
    const int height = table.columnOf(ColumnRole::Height);
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    SafeFileWriter file;
    if (!file.open(path))
        return failed(file.error());
    QString text;
    for (int row = 0; row < table.rowCount(); ++row) {
        // Indexes the results directly, so this writer needs one result for each table row; the
        // CSV and KML writers also take an empty list.
        const Position p = positionOf((*output.results)[size_t(row)], output.options);
        if (!p.ok)
            continue;
        char y[fixedMaxLength], x[fixedMaxLength];
        const QString cell = [&](int column) { return column >= 0 ? table.columns[column][row] : QString(); }(name);
        QString line = cell;
        // Commas are dropped from name and code because the line has no quoting and a comma would
        // shift the fields after it: "A,1" becomes "A1".
        line.remove(QLatin1Char(','));
        line += QLatin1Char(',') + (code >= 0 ? QString(table.columns[code][row]).remove(QLatin1Char(',')) : QString());
        // writeDecimals returns the end of what it wrote, so the length is that pointer less the
        // buffer's start. Easting goes before northing: a point P1 without code or height gives
        // "P1,,500000.000,3838611.720,".
        line += QLatin1Char(',') + QString::fromLatin1(y, int(writeDecimals(y, p.writtenEasting, 3) - y));
        line += QLatin1Char(',') + QString::fromLatin1(x, int(writeDecimals(x, p.northing, 3) - x));
        line += QLatin1Char(',');
        const RowResult &r = (*output.results)[size_t(row)];
        // A converted height is written with three decimals. Failing that, the height cell goes
        // out as typed, but only if the conversion read a number from it. With neither, the line
        // ends in its comma.
        if (r.point.hasHeight)
            line += QString::fromStdString(decimalsText(r.point.height, 3));
        else if (height >= 0 && r.hasCellHeight)
            line += table.columns[height][row].trimmed();
        text += line + QStringLiteral("\r\n");
        if ((row + 1) % progressEvery == 0) {
            // Batches end after a whole line, so no character is split between two conversions to
            // GB18030.
            if (!file.write(gb->fromUnicode(text)))
                return failed(file.error());
            text.clear();
            if (progress && !progress(row + 1, table.rowCount()))
                return SurveyWrite{false, true, QString()};
        }
    }
    if (!file.write(gb->fromUnicode(text)) || !file.commit())
        return failed(file.error());
    return SurveyWrite{true, false, QString()};
}
