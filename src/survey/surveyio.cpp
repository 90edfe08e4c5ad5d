/*
 * Turns survey point lists into a table of text cells and writes that table, with its conversion
 * results, to table, GIS and CASS files. Reading splits on the file suffix: spreadsheets go
 * through GDAL layers, while other files are decoded to UTF-8 and cut by GDAL's CSV line parser.
 * Both ways build rows with appendRow and then call recogniseHeader. Writing takes a SurveyOutput,
 * whose results match the table's rows by index, and sends CASS lists to a text writer and other
 * formats to a GDAL driver. GDAL output goes to a temporary file that is renamed over the target
 * only on success. Errors and cancelling come back in the returned structs, not as exceptions.
 */
#include "surveyio.h"

#include "convertor/angles.h"
#include "common/numbertext.h"
#include "lists/listfile.h"
#include "lists/resultline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cpl_conv.h>
#include <cpl_csv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only its static tr() is used; no object is made. The texts are looked up under the MainWindow
// context, so another context here would leave the existing translations unfound.
class SurveyTexts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// No survey row comes near this; a longer line is no table (a 200 MB line, say).
constexpr size_t maxLineBytes = 1 << 20;
// Seconds of the 度分秒 cells, to 3 mm.
constexpr int secondDecimals = 4;
// Rows between two progress reports.
constexpr int progressEvery = 2048;

// GDAL reports through a handler of its own; here the last message is read and shown.
class QuietGdal
{
public:
    // The quiet handler prints nothing, yet GDAL still records the last error, which is what
    // lastMessage() reads. GDAL keeps a stack of handlers for each thread, so an object must be
    // destroyed on the thread that made it, in reverse order of nesting.
    QuietGdal()
    {
        // A static local runs its initialiser once, even if several threads get here together, so
        // the drivers are registered before the first GDAL call and not again.
        static const bool registered = [] {
            GDALAllRegister();
            return true;
        }();
        Q_UNUSED(registered);
        CPLPushErrorHandler(CPLQuietErrorHandler);
        // A message left by earlier GDAL work on this thread would otherwise be shown as the
        // reason for a later failure.
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal &) = delete;
    QuietGdal &operator=(const QuietGdal &) = delete;

    // Must be called before the next GDAL call that may reset or replace the error; cleaning up
    // first could lose the reason.
    static QString lastMessage()
    {
        const QString text = QString::fromUtf8(CPLGetLastErrorMsg());
        return text.isEmpty() ? SurveyTexts::tr("未知原因") : text;
    }
};

// A GDAL configuration option for as long as it lives, on this thread only.
class ConfigOption
{
public:
    // The key is kept as a pointer, not copied, so it must outlive the object; string literals do.
    // The value is handed straight to GDAL.
    ConfigOption(const char *key, const char *value) : key(key)
    {
        // Asks for this thread's own setting only, so a global value of the same option is not
        // mistaken for one to put back here.
        const char *old = CPLGetThreadLocalConfigOption(key, nullptr);
        if (old)
            previous = old;
        hadPrevious = old != nullptr;
        CPLSetThreadLocalConfigOption(key, value);
    }
    ~ConfigOption() { CPLSetThreadLocalConfigOption(key, hadPrevious ? previous.constData() : nullptr); }

private:
    const char *key;
    // A copy of the old value, since GDAL's pointer to it need not survive the option being set
    // anew.
    QByteArray previous;
    // Tells an option that was unset from one set to an empty text: the first is restored by
    // passing null, which removes the thread's setting and lets a global one show through again.
    bool hadPrevious = false;
};

// Lower case, so that "LIST.XLSX" and "list.xlsx" are treated alike. Only the part after the last
// dot counts: "a.b.dat" gives "dat".
QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// inspectSurveyFile and readSurveyFile both branch on this, so a suffix added here must also have
// its driver in Spreadsheet's list. A file with any other suffix is read as text.
bool isSpreadsheet(const QString &path)
{
    const QString s = suffixOf(path);
    return s == QLatin1String("xlsx") || s == QLatin1String("xls") || s == QLatin1String("ods");
}

bool isCass(const QString &path)
{
    return suffixOf(path) == QLatin1String("dat");
}

// An empty string means the file may be opened. Existence is tested first because a missing file
// is also unreadable and would get the wrong message. The file can still change before it is
// opened, so callers check the opening too.
QString fileError(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return SurveyTexts::tr("文件不存在");
    if (info.isDir())
        return SurveyTexts::tr("所选路径是文件夹，不是文件");
    if (!info.isReadable())
        return SurveyTexts::tr("没有读取权限");
    return QString();
}

// Adds a row of cells to the table, columns growing as a row needs.
void appendRow(SurveyTable *table, const QStringList &cells)
{
    bool empty = true;
    for (const QString &c : cells) {
        if (!c.trimmed().isEmpty()) {
            empty = false;
            break;
        }
    }
    if (empty)
        return;  // blank rows between tables and at their end carry nothing
    // Taken before the columns grow: a new column needs one empty cell for each row already there.
    // With 5 rows of 2 cells, a row of 3 cells adds a third column of 5 empty cells, and then its
    // own cell lands in row 6.
    const int rows = table->rowCount();
    while (table->columns.size() < cells.size())
        table->columns.append(QVector<QString>(rows));
    // Each column gets exactly one cell, empty where the row is short, so the columns stay equally
    // long and one row index fits them all.
    for (int c = 0; c < table->columns.size(); ++c)
        table->columns[c].append(c < cells.size() ? cells[c] : QString());
}

// Reads delimited UTF-8 text with GDAL's own CSV line parser, so that every row keeps
// all its cells however many the first one had.
SurveyRead readDelimited(const QByteArray &utf8, const SurveyProgress &progress)
{
    // The bytes must already be valid UTF-8, as decodeSurveyText leaves them. They are shown to
    // GDAL as a file in memory, because its line parser reads from a file handle.
    SurveyRead read;
    QuietGdal quiet;
    // Names under /vsimem/ are shared by the whole process, so two reads at once need different
    // ones; the atomic counter gives each call its own.
    static std::atomic<int> serial{0};
    const QByteArray name = "/vsimem/gkconvert-survey-" + QByteArray::number(serial++) + ".csv";
    // With FALSE, GDAL borrows the buffer and does not free it. The bytes must therefore stay
    // alive and unchanged until done() unlinks the name. The const_cast only suits the signature:
    // the file is then opened for reading.
    VSILFILE *memory = VSIFileFromMemBuffer(name.constData(),
                                            reinterpret_cast<GByte *>(const_cast<char *>(utf8.constData())),
                                            vsi_l_offset(utf8.size()), FALSE);
    // Closing this handle does not remove the memory file; it stays under its name until
    // VSIUnlink, and is opened again below for reading.
    VSIFCloseL(memory);
    VSILFILE *fp = VSIFOpenL(name.constData(), "rb");
    // Closes before unlinking and copes with a failed open. Each return after this point has to
    // run it first, or the name would stay behind pointing at a buffer that is gone.
    const auto done = [&] {
        if (fp)
            VSIFCloseL(fp);
        VSIUnlink(name.constData());
    };
    if (!fp) {
        read.error = SurveyTexts::tr("无法读取（%1）").arg(QuietGdal::lastMessage());
        done();
        return read;
    }
    // The separator of the first line: comma, tab, semicolon or spaces.
    const qsizetype firstEnd = utf8.indexOf('\n');
    // Text without a line break is one single line, so the whole of it is used.
    const QByteArray firstLine = utf8.left(firstEnd < 0 ? utf8.size() : firstEnd);
    // The parser takes a string of separators, so the one found is followed by a terminating zero.
    const char separator[2] = {CSVDetectSeperator(firstLine.constData()), 0};
    // Lists lined up with spaces put several between two cells. Merging them makes "P1   100" two
    // cells. With commas or tabs nothing is merged, since two in a row mean an empty cell:
    // "P1,,100" is three.
    const bool spaces = separator[0] == ' ';
    int rows = 0;
    for (;;) {
        // A null result means either the end of the text or a line that is too long. Only the
        // error state tells them apart, so it has to be clear before each line.
        CPLErrorReset();
        char **cells = CSVReadParseLine3L(fp, maxLineBytes, separator, true, false, spaces, true);
        if (!cells) {
            if (CPLGetLastErrorType() >= CE_Failure)
                read.error = SurveyTexts::tr("有一行超过 %1 字节，不是坐标表（%2）")
                                 .arg(maxLineBytes)
                                 .arg(QuietGdal::lastMessage());
            break;
        }
        QStringList row;
        for (char **c = cells; *c; ++c)
            row << QString::fromUtf8(*c);
        // The parser hands over the list it returns; the cells have been copied into row by now.
        CSLDestroy(cells);
        appendRow(&read.table, row);
        // Blank lines count here too, though appendRow drops them. Progress is given in bytes read
        // of bytes in all, as the number of rows is not known beforehand. An answer of false
        // cancels.
        if (++rows % progressEvery == 0 && progress && !progress(qint64(VSIFTellL(fp)), utf8.size())) {
            read.cancelled = true;
            break;
        }
    }
    done();
    // Rows read before an error or a cancel are dropped, so a caller cannot take part of a list
    // for the whole.
    if (!read.error.isEmpty() || read.cancelled)
        return SurveyRead{false, read.cancelled, SurveyTable(), read.error};
    if (read.table.rowCount() == 0) {
        read.error = SurveyTexts::tr("没有任何数据行");
        return read;
    }
    recogniseHeader(&read.table);
    read.ok = true;
    return read;
}

// A spreadsheet open with every cell as text and no row taken for a header: the header
// is ours to tell. The drivers read their options when a sheet is first read, so they
// hold for as long as the sheet is open.
struct Spreadsheet {
    ConfigOption xlsxHeaders{"OGR_XLSX_HEADERS", "DISABLE"};
    ConfigOption xlsxTypes{"OGR_XLSX_FIELD_TYPES", "STRING"};
    ConfigOption odsHeaders{"OGR_ODS_HEADERS", "DISABLE"};
    ConfigOption odsTypes{"OGR_ODS_FIELD_TYPES", "STRING"};
    ConfigOption xlsHeaders{"OGR_XLS_HEADERS", "DISABLE"};
    ConfigOption xlsTypes{"OGR_XLS_FIELD_TYPES", "STRING"};
    // Declared after the options on purpose: members are destroyed in reverse order, so the
    // dataset closes while the options still hold. Moving it above them would break that.
    GDALDatasetUniquePtr dataset;

    explicit Spreadsheet(const QString &path)
    {
        // Limits the opening to these three drivers, so that a file of another kind under a
        // spreadsheet suffix is refused and not read by some other driver. The list must end in
        // null.
        const char *drivers[] = {"XLSX", "XLS", "ODS", nullptr};
        // A failed open leaves dataset null; the callers test for it and read the reason from
        // lastMessage().
        dataset.reset(GDALDataset::Open(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    }
};

}  // namespace

// UTF-8 is tried first because GB18030 text with Chinese in it is seldom valid UTF-8. The GBK
// bytes D6 D0, for one, fail: D6 asks for a byte from 80 to BF to follow. Plain ASCII passes as
// UTF-8. On false, *utf8 is left as it was.
bool decodeSurveyText(const QByteArray &bytes, QByteArray *utf8)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = bom ? bytes.mid(3) : bytes;
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(body.constData(), body.size(), &state);
    // Bytes remaining mean a character cut off at the end, which is not counted as invalid but is
    // just as much a sign of another encoding or a broken file.
    if (state.invalidChars == 0 && state.remainingChars == 0) {
        *utf8 = body;
        return true;
    }
    // A byte order mark already says UTF-8, so bad bytes after it mean damage; trying GB18030
    // would only produce wrong characters.
    if (bom)
        return false;
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    QTextCodec::ConverterState gbState;
    const QString text = gb->toUnicode(bytes.constData(), bytes.size(), &gbState);
    // Qt's GB18030 decoder lets some bad bytes through as replacement characters: only
    // text that encodes back to the very same bytes was GB18030.
    if (gbState.invalidChars > 0 || gbState.remainingChars > 0 || gb->fromUnicode(text) != bytes)
        return false;
    *utf8 = text.toUtf8();
    return true;
}

// Lists what can be chosen for reading. The position of a name in sheets is the number
// readSurveyFile takes as its sheet. A text file is not opened here; it counts as one sheet named
// after the file.
SurveySource inspectSurveyFile(const QString &path)
{
    SurveySource source;
    source.error = fileError(path);
    if (!source.error.isEmpty())
        return source;
    if (!isSpreadsheet(path)) {
        source.sheets << QFileInfo(path).completeBaseName();
        source.ok = true;
        return source;
    }
    QuietGdal quiet;
    Spreadsheet sheet(path);
    GDALDataset *dataset = sheet.dataset.get();
    if (!dataset) {
        source.error = SurveyTexts::tr("无法打开表格：文件已损坏、受密码保护或不是所说的格式（%1）")
                           .arg(QuietGdal::lastMessage());
        return source;
    }
    // Kept in layer order, because readSurveyFile later fetches the sheet with GetLayer() by this
    // same index.
    for (int i = 0; i < dataset->GetLayerCount(); ++i)
        source.sheets << QString::fromUtf8(dataset->GetLayer(i)->GetName());
    if (source.sheets.isEmpty()) {
        source.error = SurveyTexts::tr("表格中没有工作表");
        return source;
    }
    source.ok = true;
    return source;
}

// The entry for text that is already in memory; readSurveyFile passes its text files through here
// too, so both are decoded and split alike.
SurveyRead readSurveyText(const QByteArray &bytes, const SurveyProgress &progress)
{
    QByteArray utf8;
    if (!decodeSurveyText(bytes, &utf8))
        return SurveyRead{false, false, SurveyTable(), SurveyTexts::tr("文字编码无法识别：既不是 UTF-8，也不是 GBK/GB18030")};
    return readDelimited(utf8, progress);
}

// The sheet counts from 0 and matters for spreadsheets only. Progress is reported in bytes for
// text files but in rows for spreadsheets, so a caller should use only the ratio of the two
// numbers.
SurveyRead readSurveyFile(const QString &path, int sheet, const SurveyProgress &progress)
{
    SurveyRead read;
    read.error = fileError(path);
    if (!read.error.isEmpty())
        return read;

    if (!isSpreadsheet(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            read.error = SurveyTexts::tr("无法打开文件（%1）").arg(file.errorString());
            return read;
        }
        const QByteArray bytes = file.readAll();
        // readAll() returns what it got even when reading broke off, so the error state has to be
        // asked for; otherwise a cut list would pass as complete.
        if (file.error() != QFileDevice::NoError) {
            read.error = SurveyTexts::tr("读取文件出错（%1）").arg(file.errorString());
            return read;
        }
        read = readSurveyText(bytes, progress);
        // A .dat file whose header was recognised by name keeps those roles; the fixed order is
        // only for lists without one. "P1,,500000,3000000,12.5" becomes name P1, no code, easting
        // 500000, northing 3000000 and height 12.5.
        if (read.ok && isCass(path) && !read.table.rolesByName) {
            // CASS lists have no header: 点号,编码,Y,X,H, Y east and X north.
            SurveyTable &t = read.table;
            static const ColumnRole cass[] = {ColumnRole::Name, ColumnRole::Code, ColumnRole::Easting,
                                              ColumnRole::Northing, ColumnRole::Height};
            t.headers.clear();
            t.roles.clear();
            // The list may have fewer or more than five columns: missing ones get no role, and
            // those past the fifth become Other with an empty header. Roles and headers stay as
            // many as the columns.
            for (int c = 0; c < t.columnCount(); ++c) {
                t.roles << (c < 5 ? cass[c] : ColumnRole::Other);
                t.headers << (c < 5 ? QStringList{"点号", "编码", "Y", "X", "H"}[c] : QString());
            }
            // Marks the roles as settled, the same as if a header had named them.
            t.rolesByName = true;
        }
        return read;
    }

    QuietGdal quiet;
    Spreadsheet spreadsheet(path);
    GDALDataset *dataset = spreadsheet.dataset.get();
    if (!dataset) {
        read.error = SurveyTexts::tr("无法打开表格：文件已损坏、受密码保护或不是所说的格式（%1）")
                         .arg(QuietGdal::lastMessage());
        return read;
    }
    OGRLayer *layer = dataset->GetLayer(sheet);
    // A sheet number out of range gives null. The message counts from 1 as people do, so sheet 2
    // is reported as the third.
    if (!layer) {
        read.error = SurveyTexts::tr("表格中没有第 %1 个工作表").arg(sheet + 1);
        return read;
    }
    // TRUE makes the driver count the rows even if that takes a pass over the sheet; the total is
    // needed for progress.
    const qint64 total = layer->GetFeatureCount(TRUE);
    int rows = 0;
    for (const auto &feature : *layer) {
        QStringList cells;
        // A cell that is unset or null becomes an empty string, so the cells after it keep their
        // columns.
        for (int i = 0; i < feature->GetFieldCount(); ++i)
            cells << (feature->IsFieldSetAndNotNull(i) ? QString::fromUtf8(feature->GetFieldAsString(i)) : QString());
        appendRow(&read.table, cells);
        if (++rows % progressEvery == 0 && progress && !progress(rows, total)) {
            return SurveyRead{false, true, SurveyTable(), QString()};
        }
    }
    if (read.table.rowCount() == 0) {
        read.error = SurveyTexts::tr("工作表“%1”是空的").arg(QString::fromUtf8(layer->GetName()));
        return read;
    }
    recogniseHeader(&read.table);
    read.ok = true;
    return read;
}

bool isWgs84Format(SurveyFormat format)
{
    return format == SurveyFormat::Kml || format == SurveyFormat::GeoJson;
}

// The order is a contract: resultCell's column numbers, the four result cells in rowsAsTabText and
// the field types and positions in FeatureWriter all count on it.
QStringList resultHeaders(Direction direction)
{
    if (direction == Direction::GridToGeographic)
        return {SurveyTexts::tr("经度"), SurveyTexts::tr("纬度"), SurveyTexts::tr("带号"), SurveyTexts::tr("备注")};
    return {SurveyTexts::tr("X（北坐标）"), SurveyTexts::tr("Y（东坐标）"), SurveyTexts::tr("带号"), SurveyTexts::tr("备注")};
}

// Columns follow resultHeaders: 0 and 1 are the two values, 2 the zone, 3 the note. The note is
// tested first because a failed row has one too, and it tells why the other three are empty.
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
    // Nine decimals of a degree are about 0.1 mm on the ground, and grid coordinates get three
    // decimals.
    return QString::fromStdString(decimalsText(value, direction == Direction::GridToGeographic ? 9 : 3));
}

// The rows come out in the order asked for, and row numbers outside the table are skipped. When
// there are no results at all, their headers are left out too, so header and lines agree.
QString rowsAsTabText(const SurveyOutput &output, const QVector<int> &rows)
{
    const SurveyTable &table = *output.table;
    const Direction direction = output.options.direction;
    const bool withResults = !output.results->empty();
    // Tabs and line breaks inside a cell would cut it in two in Excel.
    const auto cell = [](QString text) {
        // A line break of CR LF becomes one space, not two: the LF is replaced and the CR removed.
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.remove(QLatin1Char('\r'));
        return text;
    };
    QStringList header;
    // A column without a header is shown under the name of its role, so the header line has a
    // title in its place.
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

namespace {

// A result row's point both ways: its longitude and latitude and its grid coordinates
// in its zone, whichever of them the row was converted from.
struct Position {
    bool ok = false;
    double lon = 0, lat = 0;
    double easting = 0, northing = 0;
    Zone zone;
};

Position positionOf(const RowResult &r, const SurveyOptions &)
{
    Position p;
    // A result can be ok and still give no position if its zone fails isChineseZone. Such a row is
    // left out of map layers and CASS lists, but stays in CSV and XLSX, which do not ask for a
    // position.
    if (!r.ok || !isChineseZone(r.point.zone))
        return p;
    p.ok = true;
    p.lon = r.point.lon;
    p.lat = r.point.lat;
    p.easting = r.point.easting;
    p.northing = r.point.northing;
    p.zone = r.point.zone;
    return p;
}

// The file is written beside its target under a name of its own and renamed over the
// target when complete, keeping an earlier file's permissions.
class TemporaryTarget
{
public:
    explicit TemporaryTarget(const QString &target) : target(target)
    {
        // The same directory keeps the rename within one file system, where it replaces the target
        // in one step. The suffix stays last for drivers that look at it. For "points.csv" and a
        // random value of 35, which is z in base 36, the name is ".points-z.part.csv".
        const QFileInfo info(target);
        std::random_device entropy;
        temp = info.absoluteDir().filePath(QStringLiteral(".%1-%2.part.%3")
                                               .arg(info.completeBaseName())
                                               .arg(entropy() % 1000000000u, 0, 36)
                                               .arg(info.suffix()));
    }
    // Cleans up on each way out without a commit, cancelling and errors included. The dataset has
    // to be closed by then, or the driver could write again after the removal.
    ~TemporaryTarget() { discard(); }

    QString path() const { return temp; }

    // Call it only once the temporary file is complete and closed. On failure the target is
    // untouched and the destructor removes the temporary file.
    bool commit(QString *error)
    {
        const QByteArray from = QFile::encodeName(temp);
        const QByteArray to = QFile::encodeName(target);
        struct stat earlier {};
        // A failing stat is no error here: usually there is no earlier file, and the new one keeps
        // the permissions it was created with.
        if (::stat(to.constData(), &earlier) == 0) {
            if (S_ISDIR(earlier.st_mode)) {
                *error = SurveyTexts::tr("该路径是文件夹");
                return false;
            }
            ::chmod(from.constData(), earlier.st_mode & 07777);
        }
        if (::rename(from.constData(), to.constData()) != 0) {
            *error = SurveyTexts::tr("保存失败（%1）").arg(fileErrorText(errno));
            return false;
        }
        committed = true;
        return true;
    }

    void discard()
    {
        if (committed)
            return;
        // The last three are the side files SQLite may leave beside a GeoPackage when it is not
        // closed normally. Removing one that does not exist does no harm.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(temp + suffix);
    }

private:
    QString target;
    QString temp;
    bool committed = false;
};

// Field names OGR takes: every column named, no name twice.
QStringList fieldNames(const SurveyTable &table, const QStringList &extra)
{
    QStringList names;
    const auto add = [&](QString name) {
        if (name.trimmed().isEmpty())
            name = SurveyTexts::tr("列%1").arg(names.size() + 1);
        // Names are compared without regard to case, as SQLite does for columns. Headers "X", "x"
        // and an empty one become "X", "x_2" and "列3". The result fields pass through here last,
        // so an input column "带号" keeps its name and the result's becomes "带号_2".
        QString unique = name;
        for (int n = 2; names.contains(unique, Qt::CaseInsensitive); ++n)
            unique = QStringLiteral("%1_%2").arg(name).arg(n);
        names << unique;
    };
    for (int c = 0; c < table.columnCount(); ++c)
        add(table.headers.value(c));
    for (const QString &name : extra)
        add(name);
    return names;
}

// Whether every cell of a column that holds anything is a number.
bool isNumericColumn(const QVector<QString> &column)
{
    // A column with nothing in it is not numeric and stays text. One cell such as "12m" makes the
    // whole column text, so that it is kept as written.
    bool any = false;
    for (const QString &cell : column) {
        if (cell.trimmed().isEmpty())
            continue;
        double v = 0;
        if (!parseCellNumber(cell, &v))
            return false;
        any = true;
    }
    return any;
}

// The cell in UTF-8, in buffer: most cells are ASCII and need no new string.
const char *utf8(const QString &text, std::string *buffer)
{
    // The result points into buffer and holds only until the buffer is used again, so it must be
    // passed on at once. At the first character from 0x80 up, the part copied so far is dropped
    // and the whole text converted.
    buffer->resize(size_t(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text[i].unicode();
        if (c >= 0x80) {
            *buffer = text.toStdString();
            break;
        }
        (*buffer)[size_t(i)] = char(c);
    }
    return buffer->c_str();
}

// Keeps one layout of fields: the two KML ones if wanted, then the input columns, then the four
// results. addFields must run before fill, since it decides which columns are numeric and creates
// the fields that fill addresses by index. The output and its table are held by reference and must
// outlive the writer.
class FeatureWriter
{
public:
    // placemarkNames: KML's own Name and Description fields come first, with the point's
    // name and its note; without them the KML driver takes the first two fields for these
    // and shifts the rest under the wrong names.
    FeatureWriter(const SurveyOutput &output, bool typed, bool placemarkNames)
        : output(output), table(*output.table), typed(typed), offset(placemarkNames ? 2 : 0)
    {
    }

    // Adds the fields of every input column, the results and the note to layer.
    bool addFields(OGRLayer *layer, QString *error)
    {
        const bool inverse = output.options.direction == Direction::GridToGeographic;
        // The loop runs for other formats too, but creates nothing when offset is 0.
        for (const char *name : {"Name", "Description"}) {
            OGRFieldDefn field(name, OFTString);
            if (offset && layer->CreateField(&field) != OGRERR_NONE) {
                *error = QuietGdal::lastMessage();
                return false;
            }
        }
        QStringList extra = resultHeaders(output.options.direction);
        const QStringList names = fieldNames(table, extra);
        numeric.clear();
        for (int c = 0; c < names.size(); ++c) {
            OGRFieldType type = OFTString;
            if (c < table.columnCount()) {
                numeric << (typed && isNumericColumn(table.columns[c]));
                type = numeric.last() ? OFTReal : OFTString;
            } else {
                const int r = c - table.columnCount();
                // Degrees, minutes and seconds are text with signs in it, which a real field
                // cannot hold; decimal degrees and grid coordinates can be real.
                const bool angleText = inverse && output.dms;
                type = r == 2 ? OFTInteger : r == 3 ? OFTString : (typed && !angleText ? OFTReal : OFTString);
            }
            OGRFieldDefn field(names[c].toUtf8().constData(), type);
            if (layer->CreateField(&field) != OGRERR_NONE) {
                *error = QuietGdal::lastMessage();
                return false;
            }
        }
        return true;
    }

    // Sets only what the row has, so the caller must unset the fields between rows when it uses
    // one feature again.
    void fill(OGRFeature *feature, int row) const
    {
        const RowResult &r = (*output.results)[size_t(row)];
        if (offset) {
            const int name = table.columnOf(ColumnRole::Name);
            if (name >= 0)
                feature->SetField(0, table.columns[name][row].toUtf8().constData());
            feature->SetField(1, rowNoteText(r.notes).toUtf8().constData());
        }
        for (int c = 0; c < table.columnCount(); ++c) {
            const QString &cell = table.columns[c][row];
            double v = 0;
            if (numeric.value(c) && parseCellNumber(cell, &v))
                feature->SetField(offset + c, v);
            else if (!cell.isEmpty())
                feature->SetField(offset + c, utf8(cell, &buffer));
        }
        // With 5 input columns, the results start at field 5, or at field 7 in KML after its two
        // leading fields.
        const int base = offset + table.columnCount();
        const bool angleText = output.options.direction == Direction::GridToGeographic && output.dms;
        if (r.ok) {
            // Real fields get the full value. Text fields get the rounded form from resultCell,
            // the same as is copied to the clipboard style text.
            if (typed && !angleText) {
                feature->SetField(base, r.first);
                feature->SetField(base + 1, r.second);
            } else {
                feature->SetField(base, utf8(resultCell(r, 0, output.options.direction, output.dms), &buffer));
                feature->SetField(base + 1, utf8(resultCell(r, 1, output.options.direction, output.dms), &buffer));
            }
            feature->SetField(base + 2, r.zone);
        }
        const QString note = rowNoteText(r.notes);
        if (!note.isEmpty())
            feature->SetField(base + 3, note.toUtf8().constData());
    }

private:
    const SurveyOutput &output;
    const SurveyTable &table;
    bool typed;
    int offset;
    QVector<bool> numeric;
    // Reused for each cell to save allocations. It is mutable because fill is const, and it makes
    // one writer unfit for use by two threads at once.
    mutable std::string buffer;
};

SurveyWrite failed(const QString &text)
{
    return SurveyWrite{false, false, text};
}

// The mapping must be set before the layer is created: by EPSG's own definition 4326 has latitude
// first, and coordinates given longitude first would be read the wrong way round.
OGRSpatialReference epsg(int code)
{
    OGRSpatialReference srs;
    srs.importFromEPSG(code);
    // Longitude first, easting first: the order of the coordinates written here.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// Writes a table or a GIS file through a GDAL driver into path (a temporary file).
SurveyWrite writeWithGdal(const QString &path, SurveyFormat format, const SurveyOutput &output,
                          const SurveyProgress &progress)
{
    // Lives as long as the dataset, which is declared later and so is closed first on the early
    // returns.
    QuietGdal quiet;
    const char *driverName = format == SurveyFormat::Csv          ? "CSV"
                             : format == SurveyFormat::Xlsx       ? "XLSX"
                             : format == SurveyFormat::Dxf        ? "DXF"
                             : format == SurveyFormat::GeoPackage ? "GPKG"
                             : format == SurveyFormat::Kml        ? "KML"
                                                                  : "GeoJSON";
    GDALDriver *driver = GetGDALDriverManager()->GetDriverByName(driverName);
    // GDAL 3.6's own KML writer puts the values of fields after the name under the names
    // of the fields before them; the libkml one does not.
    if (format == SurveyFormat::Kml && GetGDALDriverManager()->GetDriverByName("LIBKML"))
        driver = GetGDALDriverManager()->GetDriverByName("LIBKML");
    if (!driver)
        return failed(SurveyTexts::tr("GDAL 缺少 %1 驱动").arg(QString::fromLatin1(driverName)));
    GDALDatasetUniquePtr dataset(driver->Create(QFile::encodeName(path).constData(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset)
        return failed(SurveyTexts::tr("无法创建文件（%1）").arg(QuietGdal::lastMessage()));

    const SurveyTable &table = *output.table;
    const std::vector<RowResult> &results = *output.results;
    const int rows = table.rowCount();
    const int nameColumn = table.columnOf(ColumnRole::Name);
    const int heightColumn = table.columnOf(ColumnRole::Height);
    int written = 0;
    // True means go on. The tests stop at the first that is true, so progress is called only when
    // written reaches a multiple of progressEvery, and false comes only from a caller who cancels.
    const auto step = [&]() { return ++written % progressEvery != 0 || !progress || progress(written, rows); };

    // One layer of features, with geometry in one CRS or none.
    struct LayerPlan {
        QByteArray name;
        int crs;     // EPSG code, 0 for none
        bool grid;   // points in grid coordinates, else longitude and latitude
        int zone;    // rows of this zone only, 0 for all
    };
    std::vector<LayerPlan> plans;
    const Datum datum = output.options.datum;
    if (format == SurveyFormat::Csv || format == SurveyFormat::Xlsx) {
        plans.push_back({"points", 0, false, 0});
    } else if (format == SurveyFormat::Dxf) {
        plans.push_back({"points", 0, true, 0});
    } else if (format == SurveyFormat::GeoPackage) {
        // Geographic positions fit in one layer, but each zone has a CRS of its own and a layer
        // holds only one. Rows in zones 39, 38 and 39 give points_lonlat, points_zone_38 and
        // points_zone_39, and each row is written to two layers.
        plans.push_back({"points_lonlat", geographicEpsg(datum), false, 0});
        QVector<int> zones;
        for (const RowResult &r : results) {
            if (r.ok && !zones.contains(r.zone))
                zones << r.zone;
        }
        std::sort(zones.begin(), zones.end());
        for (int zone : zones) {
            Zone z;
            chineseZoneOfNumber(zone, &z);
            plans.push_back({"points_zone_" + QByteArray::number(zone), zoneEpsg(datum, z), true, zone});
        }
    } else {
        // KML and GeoJSON are defined on WGS 84. The positions are written as they stand, with no
        // datum shift here, so they must already be WGS 84.
        plans.push_back({"points", 4326, false, 0});
    }

    // CSV keeps input cells as they were typed: a point number "007" would become 7 in a real
    // field. DXF gets no attribute fields at all.
    const bool typed = format != SurveyFormat::Csv && format != SurveyFormat::Dxf;
    for (const LayerPlan &plan : plans) {
        OGRSpatialReference srs = plan.crs ? epsg(plan.crs) : OGRSpatialReference();
        char **layerOptions = nullptr;
        if (format == SurveyFormat::Csv) {
            layerOptions = CSLSetNameValue(layerOptions, "WRITE_BOM", "YES");
            layerOptions = CSLSetNameValue(layerOptions, "STRING_QUOTING", "IF_NEEDED");
        }
        const OGRwkbGeometryType geometry = format == SurveyFormat::Csv || format == SurveyFormat::Xlsx ? wkbNone
                                            : format == SurveyFormat::Dxf ? wkbPoint25D : wkbPoint;
        OGRLayer *layer = dataset->CreateLayer(plan.name.constData(), plan.crs ? &srs : nullptr, geometry, layerOptions);
        // The options are freed before the layer is checked, so the failing return does not leak
        // them.
        CSLDestroy(layerOptions);
        if (!layer)
            return failed(SurveyTexts::tr("无法创建图层（%1）").arg(QuietGdal::lastMessage()));
        FeatureWriter fields(output, typed, format == SurveyFormat::Kml);
        QString error;
        if (format != SurveyFormat::Dxf && !fields.addFields(layer, &error))
            return failed(SurveyTexts::tr("无法创建字段（%1）").arg(error));

        // One feature, filled anew for every row.
        OGRFeature feature(layer->GetLayerDefn());
        for (int row = 0; row < rows; ++row) {
            const RowResult &r = results.empty() ? RowResult() : results[size_t(row)];
            if (plan.zone && (!r.ok || r.zone != plan.zone))
                continue;
            const Position p = geometry != wkbNone ? positionOf(r, output.options) : Position();
            if (geometry != wkbNone && !p.ok)
                continue;  // a row that gave no point has no place on a map
            // fill leaves empty cells alone, so without this a row would show values from the row
            // before it.
            for (int f = 0; f < feature.GetFieldCount(); ++f)
                feature.UnsetField(f);
            // CreateFeature stores the new number in the feature. Left there, the next row would
            // ask for the same number again.
            feature.SetFID(OGRNullFID);
            if (format != SurveyFormat::Dxf)
                fields.fill(&feature, row);
            if (geometry != wkbNone) {
                double height = 0;
                const bool hasHeight = heightColumn >= 0 && parseCellNumber(table.columns[heightColumn][row], &height);
                OGRPoint point = plan.grid ? OGRPoint(p.easting, p.northing) : OGRPoint(p.lon, p.lat);
                // Only DXF points carry the height, 0 where there is none or it is no number. In
                // the other formats it stays in its own field.
                if (format == SurveyFormat::Dxf)
                    point.setZ(hasHeight ? height : 0.0);
                feature.SetGeometry(&point);
            }
            if (layer->CreateFeature(&feature) != OGRERR_NONE)
                return failed(SurveyTexts::tr("写入失败（%1）").arg(QuietGdal::lastMessage()));
            if (format == SurveyFormat::Dxf && nameColumn >= 0 && !table.columns[nameColumn][row].isEmpty()) {
                // The name as a label beside its point.
                QString name = table.columns[nameColumn][row];
                // The text stands in quotes within the style string, so a quote in the name would
                // end it early: a"b is written as a\"b.
                name.replace(QLatin1Char('"'), QStringLiteral("\\\""));
                OGRFeature label(layer->GetLayerDefn());
                OGRPoint at(p.easting, p.northing, 0.0);
                label.SetGeometry(&at);
                label.SetStyleString(QStringLiteral("LABEL(f:\"Arial\",t:\"%1\",s:2g,p:7)").arg(name).toUtf8().constData());
                if (layer->CreateFeature(&label) != OGRERR_NONE)
                    return failed(SurveyTexts::tr("写入失败（%1）").arg(QuietGdal::lastMessage()));
            }
            if (!step())
                return SurveyWrite{false, true, QString()};
        }
    }
    // Closing writes what the driver held back.
    CPLErrorReset();
    // release() keeps the smart pointer from closing it a second time. Closing by hand, while the
    // error state can still be read, is what lets a full disk at this last step be reported.
    GDALClose(GDALDataset::ToHandle(dataset.release()));
    if (CPLGetLastErrorType() >= CE_Failure)
        return failed(SurveyTexts::tr("写入失败（%1）").arg(QuietGdal::lastMessage()));
    return SurveyWrite{true, false, QString()};
}

// CASS lists are written as Chinese Windows programs read them: GB18030 text, CR LF.
SurveyWrite writeCass(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    // Each line is name, code, easting, northing, height, the order in which readSurveyFile reads
    // a .dat file. Missing columns leave an empty cell and keep their comma, so the later ones do
    // not move.
    const SurveyTable &table = *output.table;
    const int name = table.columnOf(ColumnRole::Name);
    const int code = table.columnOf(ColumnRole::Code);
    const int height = table.columnOf(ColumnRole::Height);
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    ResultFileWriter file;
    if (!file.open(path))
        return failed(file.error());
    QString text;
    for (int row = 0; row < table.rowCount(); ++row) {
        const Position p = positionOf((*output.results)[size_t(row)], output.options);
        if (!p.ok)
            continue;
        char y[fixedMaxLength], x[fixedMaxLength];
        const QString cell = [&](int column) { return column >= 0 ? table.columns[column][row] : QString(); }(name);
        QString line = cell;
        // The format has no quoting, so a comma in a name or code would shift the coordinates:
        // "A,1" is written as "A1".
        line.remove(QLatin1Char(','));
        line += QLatin1Char(',') + (code >= 0 ? QString(table.columns[code][row]).remove(QLatin1Char(',')) : QString());
        // writeDecimals returns the end of what it wrote, so the length is that pointer less the
        // start, and no terminating zero is needed.
        line += QLatin1Char(',') + QString::fromLatin1(y, int(writeDecimals(y, p.easting, 3) - y));
        line += QLatin1Char(',') + QString::fromLatin1(x, int(writeDecimals(x, p.northing, 3) - x));
        double h = 0;
        line += QLatin1Char(',');
        // The height is checked as a number but written as it was typed, with its own decimals;
        // other text there gives an empty cell.
        if (height >= 0 && parseCellNumber(table.columns[height][row], &h))
            line += table.columns[height][row].trimmed();
        text += line + QStringLiteral("\r\n");
        // Text is handed over in blocks, which bounds the memory used. If this row was skipped
        // above, the text simply waits for a later block or for the final write.
        if ((row + 1) % progressEvery == 0) {
            if (!file.write(gb->fromUnicode(text)))
                return failed(file.error());
            text.clear();
            if (progress && !progress(row + 1, table.rowCount()))
                return SurveyWrite{false, true, QString()};
        }
    }
    // The last part block is written here, and commit() is reached only if that write succeeded.
    if (!file.write(gb->fromUnicode(text)) || !file.commit())
        return failed(file.error());
    return SurveyWrite{true, false, QString()};
}

}  // namespace

// CASS lists go through ResultFileWriter, the rest through TemporaryTarget. On failure or
// cancelling nothing is committed, and the returned struct tells the two apart.
SurveyWrite writeSurveyFile(const QString &path, SurveyFormat format, const SurveyOutput &output,
                            const SurveyProgress &progress)
{
    if (format == SurveyFormat::Cass)
        return writeCass(path, output, progress);
    if (QFileInfo(path).isDir())
        return failed(SurveyTexts::tr("该路径是文件夹"));
    TemporaryTarget target(path);
    // The dataset is closed when this returns, also on failure, so the file is complete before the
    // rename and free to be removed otherwise.
    SurveyWrite written = writeWithGdal(target.path(), format, output, progress);
    if (!written.ok)
        return written;
    QString error;
    if (!target.commit(&error))
        return failed(error);
    return written;
}
