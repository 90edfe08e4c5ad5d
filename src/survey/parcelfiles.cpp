/*
 * Reads parcels, each a named ring of vertices with easting and northing, from text lines, tables
 * or vector layers. readParcelFile picks the reader by suffix, and the readers return a
 * ParcelFileRead whose parcels and sources run in parallel, a source being the line, row or
 * feature where its parcel begins. A file that cannot be read leaves ok false with an error, while
 * a bad row or feature is added to problems and the reading goes on. So ok may be true with
 * problems present, and callers have to look at both.
 */
#include "parcelfiles.h"

#include "surveygdal.h"
#include "surveyio.h"

#include <QFile>
#include <QRegularExpression>

#include <ogrsf_frmts.h>

#include <cmath>
#include <set>

namespace {

// Lower case, so that PLOT.SHP and plot.shp are treated alike.
QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// A header as the parcel columns are named: no white space, no unit in brackets, lower case.
QString bare(const QString &header)
{
    QString h = header.trimmed().toLower();
    h.remove(QRegularExpression(QStringLiteral("[\\s]")));
    // Plain and full-width brackets both count, but only when the closing one ends the header:
    // "宗地号（县）" becomes "宗地号", while text after the bracket keeps it whole.
    h.remove(QRegularExpression(QStringLiteral("[（(].*[）)]$")));
    return h;
}

// The whole header must be one of the words, so a column that merely contains 宗地, such as 宗地面积, is
// not taken.
bool namesParcel(const QString &header)
{
    static const QRegularExpression words(QStringLiteral("^(宗地号|宗地编号|宗地代码|宗地|地块号|地块编号|地块|parcel|parcelid)$"));
    return words.match(bare(header)).hasMatch();
}

// A plain point name column also serves, by the role that survey tables give it; that test gets
// the header as written.
bool namesVertex(const QString &header)
{
    static const QRegularExpression words(QStringLiteral("^(界址点号|界址点|界址点编号|拐点号|拐点|vertex)$"));
    return words.match(bare(header)).hasMatch() || roleOfHeader(header) == ColumnRole::Name;
}

// Consecutive rows of one parcel make it; a parcel's rows apart are a problem.
void addVertex(ParcelFileRead *read, std::set<std::string> *ended, const std::string &parcel, ParcelVertex vertex,
               long long source)
{
    // Only the last parcel is open. For the rows A, A, B, A, the row of B closes A, and the last A
    // is reported and dropped while B stays open. Joining it to the first A would change the order
    // of the ring.
    if (read->parcels.empty() || read->parcels.back().name != parcel) {
        if (ended->count(parcel)) {
            read->problems.push_back({source, PointError::ParcelLinesApart});
            return;
        }
        if (!read->parcels.empty())
            ended->insert(read->parcels.back().name);
        read->parcels.push_back(Parcel{parcel, {}});
        // Pushed together with the parcel, to keep the two lists in step; it is the parcel's first
        // row.
        read->sources.push_back(source);
    }
    read->parcels.back().vertices.push_back(std::move(vertex));
}

// Reads vertices from plain text; whole is the name handed on to readParcelLines, taken from the
// file's name.
ParcelFileRead readLinesFile(const QString &path, const std::string &whole)
{
    ParcelFileRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    QByteArray text;
    // At most 512 MiB is asked for, which bounds the memory a huge file can take.
    if (!decodeSurveyText(readAtMost(&file, qint64(1) << 29), &text)) {
        read.error = SurveyTexts::tr("不是 UTF-8 或 GBK 的文本");
        return read;
    }
    // The pair \r\n comes first in the pattern; otherwise a Windows line end would split twice and
    // the reported line numbers would be wrong.
    QStringList lines = QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    const ParcelLines parsed = readParcelLines(lines, whole);
    read.parcels = parsed.parcels;
    read.sources = parsed.firstLines;
    read.problems = parsed.problems;
    read.ok = true;
    return read;
}

// Reads vertices from a table, one row each. The two coordinate columns are required; the parcel
// and vertex columns are optional.
ParcelFileRead readTableFile(const QString &path, const std::string &whole)
{
    ParcelFileRead read;
    const SurveyRead table = readSurveyFile(path, 0, {});
    if (!table.ok) {
        read.error = table.error;
        return read;
    }
    const SurveyTable &t = table.table;
    int parcel = -1, vertex = -1;
    // The first fitting header wins for each, and a column taken for the parcel is not tried as
    // the vertex.
    for (int c = 0; c < t.headers.size(); ++c) {
        if (parcel < 0 && namesParcel(t.headers[c]))
            parcel = c;
        else if (vertex < 0 && namesVertex(t.headers[c]))
            vertex = c;
    }
    const int x = t.columnOf(ColumnRole::Northing), y = t.columnOf(ColumnRole::Easting);
    if (x < 0 || y < 0) {
        read.error = SurveyTexts::tr("表中找不到 X（北坐标）与 Y（东坐标）两列");
        return read;
    }
    std::set<std::string> ended;
    // Footnote rows at the end of the table are no vertices and are left out.
    for (int row = 0; row < t.rowCount() - t.footnotes; ++row) {
        double north = 0, east = 0;
        if (!parseCellNumber(t.columns[x][row], &north) || !parseCellNumber(t.columns[y][row], &east)) {
            // Rows are reported counting from 1, without the header.
            read.problems.push_back({row + 1, PointError::FirstNotNumber});
            continue;
        }
        // Without a parcel column all rows form one parcel named after the file; without a vertex
        // column a vertex is named by its row number.
        const std::string name = parcel >= 0 ? t.columns[parcel][row].trimmed().toStdString() : whole;
        const std::string point = vertex >= 0 ? t.columns[vertex][row].trimmed().toStdString() : std::to_string(row + 1);
        addVertex(&read, &ended, name, ParcelVertex{point, east, north}, row + 1);
    }
    read.ok = true;
    return read;
}

// The grid a layer's projected coordinates lie on: a zone's transverse Mercator without
// the zone in its false easting (EPSG 4549 and kin) gives its zone to the national grid.
GridSystem gridOfLayer(const OGRSpatialReference *srs, const GridSystem &grid)
{
    // A local grid or one with a fixed zone is the caller's choice and is kept, as it is for a
    // layer without a projected system.
    if (!srs || !srs->IsProjected() || grid.isLocal || grid.zone.fixedZone != 0)
        return grid;
    const char *method = srs->GetAttrValue("PROJECTION");
    if (!method || std::string(method) != SRS_PT_TRANSVERSE_MERCATOR)
        return grid;
    const double meridian = srs->GetNormProjParm(SRS_PP_CENTRAL_MERIDIAN, 0.0);
    const double falseEasting = srs->GetNormProjParm(SRS_PP_FALSE_EASTING, 0.0);
    // Compared exactly: a false easting that already holds the zone number differs, and the given
    // grid is kept.
    if (falseEasting != zoneFalseEasting)
        return grid;
    Zone zone;
    // Meridian 120 gives three = 40, and 40 * 3 is 120 again. The six-degree try gives 21, whose
    // meridian is 123, so it does not fit. Multiplying back rejects meridians that belong to no
    // zone.
    const int three = int(std::lround(meridian / 3.0)), six = int(std::lround((meridian + 3.0) / 6.0));
    // Asked before six degrees because a meridian can fit both: 117 is 39 * 3 and also 20 * 6 - 3.
    if (three * 3.0 == meridian && chineseZoneOfNumber(three, &zone) && zone.width == ZoneWidth::Three)
        return nationalGrid(ZoneChoice{ZoneWidth::Three, three});
    if (six * 6.0 - 3.0 == meridian && chineseZoneOfNumber(six, &zone) && zone.width == ZoneWidth::Six)
        return nationalGrid(ZoneChoice{ZoneWidth::Six, six});
    return grid;
}

// A ring's vertices on the grid; longitudes and latitudes projected there, into the
// first vertex's zone.
std::vector<ParcelVertex> verticesOf(const OGRLineString *ring, bool geographic, Datum datum, const GridSystem &grid,
                                     PointError *error)
{
    std::vector<ParcelVertex> out;
    int n = ring->getNumPoints();
    // The comparison is exact, so a last vertex that merely lies close to the first stays a vertex
    // of its own.
    if (n > 1 && ring->getX(0) == ring->getX(n - 1) && ring->getY(0) == ring->getY(n - 1))
        --n;  // closed by repeating the first
    GridSystem onto = grid;
    for (int k = 0; k < n; ++k) {
        double e = ring->getX(k), north = ring->getY(k);
        if (geographic) {
            const PointResult p = geographicToGrid(datum, onto, ring->getX(k), ring->getY(k));
            if (p.error != PointError::None) {
                *error = p.error;
                // One vertex that cannot be projected loses the ring, as a ring without it would
                // have another shape and area.
                return {};
            }
            // From the second vertex on the zone is fixed to the first one's, so that a parcel
            // across a zone boundary stays on one plane.
            if (k == 0 && !grid.isLocal && grid.zone.fixedZone == 0)
                onto = nationalGrid(ZoneChoice{grid.zone.width, p.zone.number});
            e = p.easting;
            north = p.northing;
        } else if (!grid.isLocal && grid.zone.fixedZone != 0 && e < double(zoneFactor)) {
            // The layer's own zone, written into the easting as the kilometre grid does, so
            // that the parcel is computed on it whatever grid the page has.
            e += double(grid.zone.fixedZone) * double(zoneFactor);
        }
        out.push_back({std::to_string(k + 1), e, north});
    }
    return out;
}

// The feature's name: its first text field named for a parcel or a name, or its number.
std::string featureName(const OGRFeature &feature, long long number)
{
    static const QRegularExpression names(QStringLiteral("^(宗地号|宗地编号|宗地|地块号|地块编号|地块|名称|name|parcel|text)$"));
    const OGRFeatureDefn *defn = feature.GetDefnRef();
    for (int f = 0; f < defn->GetFieldCount(); ++f) {
        const QString field = QString::fromUtf8(defn->GetFieldDefn(f)->GetNameRef());
        // Unset and empty fields are passed over, so a later field can still give the name.
        if (names.match(bare(field)).hasMatch() && feature.IsFieldSetAndNotNull(f)) {
            const std::string value = feature.GetFieldAsString(f);
            if (!value.empty())
                return value;
        }
    }
    return std::to_string(number);
}

ParcelFileRead readLayerFile(const QString &path, Datum datum, const GridSystem &grid)
{
    ParcelFileRead read;
    // Has to live as long as the GDAL calls below; its last message supplies the reason when
    // opening fails.
    QuietGdal quiet;
    GDALDatasetUniquePtr dataset(GDALDataset::Open(gdalPath(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    if (!dataset) {
        read.error = QuietGdal::lastMessage().isEmpty() ? SurveyTexts::tr("无法打开") : QuietGdal::lastMessage();
        return read;
    }
    // Counts features through all layers, those without geometry too, so that a number means one
    // feature of the file.
    long long number = 0;
    std::set<std::string> seen;
    for (OGRLayer *layer : dataset->GetLayers()) {
        const OGRSpatialReference *srs = layer->GetSpatialRef();
        // KML coordinates are longitudes and latitudes by its standard, whatever system the layer
        // reports.
        const bool geographic = suffixOf(path) == QLatin1String("kml") || (srs && srs->IsGeographic());
        const GridSystem onto = gridOfLayer(srs, grid);
        for (const OGRFeatureUniquePtr &feature : *layer) {
            ++number;
            const OGRGeometry *g = feature->GetGeometryRef();
            if (!g)
                continue;
            std::vector<const OGRLineString *> rings;
            // Flattened, so that geometries with heights or measures match the plain types below.
            const OGRwkbGeometryType type = wkbFlatten(g->getGeometryType());
            // The outer ring of a polygon with holes would count the holes in, a wrong
            // area without a word: such a feature is refused whole.
            bool holes = false;
            if (type == wkbPolygon) {
                rings.push_back(g->toPolygon()->getExteriorRing());
                holes = g->toPolygon()->getNumInteriorRings() > 0;
            } else if (type == wkbMultiPolygon) {
                for (const OGRPolygon *part : *g->toMultiPolygon()) {
                    rings.push_back(part->getExteriorRing());
                    holes = holes || part->getNumInteriorRings() > 0;
                }
            } else if (type == wkbLineString && g->toLineString()->get_IsClosed()) {
                rings.push_back(g->toLineString());  // DXF's closed polylines
            }
            // Other geometries, such as points and open lines, leave no rings and pass without a
            // problem; holes are reported.
            if (holes) {
                read.problems.push_back({number, PointError::ParcelHasHoles});
                continue;
            }
            for (std::size_t r = 0; r < rings.size(); ++r) {
                if (!rings[r])
                    continue;
                PointError error = PointError::None;
                Parcel parcel;
                // Parts of a multipolygon become parcels of their own: A-1, A-2.
                parcel.name = featureName(*feature, number) + (rings.size() > 1 ? "-" + std::to_string(r + 1) : "");
                // Names must differ within the file. A second feature called A becomes A#2 and a
                // third A#3.
                for (int k = 2; !seen.insert(parcel.name).second; ++k)
                    parcel.name = featureName(*feature, number) + "#" + std::to_string(k);
                parcel.vertices = verticesOf(rings[r], geographic, datum, onto, &error);
                if (error != PointError::None) {
                    // Drops this ring alone; the feature's other rings are still read.
                    read.problems.push_back({number, error});
                    continue;
                }
                read.parcels.push_back(std::move(parcel));
                read.sources.push_back(number);
            }
        }
    }
    read.ok = true;
    return read;
}

}  // namespace

bool isPolygonLayerFile(const QString &path)
{
    const QString s = suffixOf(path);
    return s == QLatin1String("dxf") || s == QLatin1String("gpkg") || s == QLatin1String("shp") || s == QLatin1String("kml");
}

// The datum and grid matter for layer files alone; tables and text lines are taken with the
// coordinates as written. A suffix not listed here is read as text lines.
ParcelFileRead readParcelFile(const QString &path, Datum datum, const GridSystem &grid)
{
    const QString s = suffixOf(path);
    // Loses the last suffix only: north.field.csv gives north.field.
    const std::string whole = QFileInfo(path).completeBaseName().toStdString();
    if (isPolygonLayerFile(path))
        return readLayerFile(path, datum, grid);
    if (s == QLatin1String("xlsx") || s == QLatin1String("xls") || s == QLatin1String("ods") || s == QLatin1String("csv"))
        return readTableFile(path, whole);
    return readLinesFile(path, whole);
}
