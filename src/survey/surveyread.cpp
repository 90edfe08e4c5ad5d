// Survey tables in: spreadsheets through GDAL, delimited text through GDAL's CSV line
// parser, CASS lists.

#include "surveygdal.h"

#include "common/platform.h"
#include "textio/fileerrors.h"

#include "surveyio.h"

#include "common/numbertext.h"
#include "textio/fileerrors.h"
#include "textio/utf8.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cpl_csv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <ogrsf_frmts.h>

#include <atomic>
#include <vector>


namespace {

// No survey row comes near this; a longer line is no table (a 200 MB line, say). A
// cell over maxCellChars within it is read, and makes its row 格式错误. Told before
// GDAL's parser reads the line, which grows its buffer a few kilobytes at a time.
constexpr size_t maxLineBytes = 2 << 20;
// What a table may hold, so that a file too large for the memory is refused with the
// reason instead of ending the program: the bytes of a text file, the unpacked bytes of
// a workbook, and the cells of a table (about 60 bytes each in memory).
constexpr qint64 maxTextBytes = qint64(512) << 20;
constexpr qint64 maxUnpackedBytes = qint64(1) << 30;
constexpr qint64 maxCells = 30000000;
// nulStandIn in UTF-8.
const char nulStandInUtf8[] = "\xEE\x80\x80";

QString cellBudgetText()
{
    return SurveyTexts::tr("表格过大：超过 %1 个单元格（行数 × 列数），无法载入").arg(maxCells);
}

QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

bool isSpreadsheet(const QString &path)
{
    const QString s = suffixOf(path);
    return s == QLatin1String("xlsx") || s == QLatin1String("xls") || s == QLatin1String("ods");
}

bool isCass(const QString &path)
{
    return suffixOf(path) == QLatin1String("dat");
}

// Why path cannot be read as a table, before anything opens it: a FIFO would block
// the window, a device never ends.
QString fileError(const QString &path)
{
    const QFileInfo info(path);
    switch (platform::fileKind(platformPath(path))) {
    case platform::FileKind::Missing:
        return SurveyTexts::tr("文件不存在");
    case platform::FileKind::Folder:
        return SurveyTexts::tr("所选路径是文件夹，不是文件");
    case platform::FileKind::Regular:
        break;
    case platform::FileKind::Pipe:
    case platform::FileKind::Other:
        return SurveyTexts::tr("不是普通文件（设备、管道或套接字），不能作为表格打开");
    }
    if (!info.isReadable())
        return SurveyTexts::tr("没有读取权限");
    return QString();
}

// Size and change time, to tell a file that changed while it was read.
using FileStamp = platform::FileStamp;

FileStamp stampOf(const QString &path)
{
    return platform::fileStamp(platformPath(path));
}

QString changedText()
{
    return SurveyTexts::tr("文件在读取时被改动（或被截断），未载入：请在写完后再打开");
}

// The unpacked bytes of a zipped workbook (XLSX, ODS), by its directory, without
// unpacking anything; 0 for a file that is no zip.
qint64 unpackedBytes(const QString &path)
{
    const QByteArray root = "/vsizip/" + gdalPath(path);
    qint64 total = 0;
    std::vector<QByteArray> folders{root};
    while (!folders.empty() && total <= maxUnpackedBytes) {
        const QByteArray folder = folders.back();
        folders.pop_back();
        char **names = VSIReadDir(folder.constData());
        for (char **n = names; n && *n; ++n) {
            const QByteArray entry = folder + '/' + QByteArray(*n);
            VSIStatBufL st;
            if (VSIStatL(entry.constData(), &st) != 0)
                continue;
            if (VSI_ISDIR(st.st_mode))
                folders.push_back(entry);
            else
                total += qint64(st.st_size);
        }
        CSLDestroy(names);
    }
    return total;
}

// The records of delimited text as GDAL's CSV parser reads them: a quote opens or
// closes a quoted stretch, two in a row inside one stand for a quote, and a line break
// inside quotes continues the record.
struct RecordScan {
    qint64 unclosedQuoteLine = 0;  // 1-based line of a quote left open, or 0
    qint64 longestRecord = 0;      // bytes
    qint64 longestRecordLine = 0;  // 1-based line where it starts
    // At least as many cells as the parser will find: one per record with any text,
    // and one more per separator outside quotes (runs of spaces not counted).
    qint64 fewestCells = 0;
};

RecordScan scanRecords(const QByteArray &utf8, char separator)
{
    RecordScan scan;
    bool quoted = false;
    qint64 line = 1, openedOn = 0, recordStart = 0, recordLine = 1;
    const char *data = utf8.constData();
    const qsizetype size = utf8.size();
    const bool counted = separator != ' ';
    const auto endRecord = [&](qsizetype end) {
        if (end - recordStart > scan.longestRecord) {
            scan.longestRecord = end - recordStart;
            scan.longestRecordLine = recordLine;
        }
        for (qsizetype k = recordStart; k < end; ++k) {
            if (data[k] != '\r' && data[k] != ' ') {
                ++scan.fewestCells;
                break;
            }
        }
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == separator && counted && !quoted) {
            ++scan.fewestCells;
        } else if (c == '\n') {
            ++line;
            if (!quoted) {
                endRecord(i);
                recordStart = i + 1;
                recordLine = line;
            }
        } else if (c == '"') {
            if (quoted && i + 1 < size && data[i + 1] == '"') {
                ++i;
            } else {
                quoted = !quoted;
                openedOn = line;
            }
        }
    }
    endRecord(size);
    scan.unclosedQuoteLine = quoted ? openedOn : 0;
    return scan;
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
    const int rows = table->rowCount();
    while (table->columns.size() < cells.size())
        table->columns.append(QVector<QString>(rows));
    for (int c = 0; c < table->columns.size(); ++c)
        table->columns[c].append(c < cells.size() ? cells[c] : QString());
}

// Reads delimited UTF-8 text with GDAL's own CSV line parser, so that every row keeps
// all its cells however many the first one had.
SurveyRead readDelimited(const QByteArray &utf8, const SurveyProgress &progress)
{
    SurveyRead read;
    QuietGdal quiet;
    static std::atomic<int> serial{0};
    const QByteArray name = "/vsimem/gkconvert-survey-" + QByteArray::number(serial++) + ".csv";
    VSILFILE *memory = VSIFileFromMemBuffer(name.constData(),
                                            reinterpret_cast<GByte *>(const_cast<char *>(utf8.constData())),
                                            vsi_l_offset(utf8.size()), FALSE);
    VSIFCloseL(memory);
    VSILFILE *fp = VSIFOpenL(name.constData(), "rb");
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
    const QByteArray firstLine = utf8.left(firstEnd < 0 ? utf8.size() : firstEnd);
    const char separator[2] = {CSVDetectSeperator(firstLine.constData()), 0};
    const bool spaces = separator[0] == ' ';
    const RecordScan scan = scanRecords(utf8, separator[0]);
    // Refused before a row is parsed: a table beyond the budget would take its whole
    // memory first.
    if (scan.fewestCells > maxCells) {
        read.error = cellBudgetText();
        done();
        return read;
    }
    if (scan.unclosedQuoteLine > 0) {
        read.error = SurveyTexts::tr("第 %1 行的引号没有闭合：其后的各行会并入一个单元格，未载入").arg(scan.unclosedQuoteLine);
        done();
        return read;
    }
    if (scan.longestRecord > qint64(maxLineBytes)) {
        read.error = SurveyTexts::tr("第 %1 行超过 %2 字节，不是坐标表").arg(scan.longestRecordLine).arg(maxLineBytes);
        done();
        return read;
    }
    int rows = 0;
    for (;;) {
        CPLErrorReset();
        char **cells = CSVReadParseLine3L(fp, maxLineBytes, separator, true, false, spaces, true);
        if (!cells) {
            // The end, or a line the parser would not take: never a silent stop.
            if (CPLGetLastErrorType() >= CE_Failure || VSIFTellL(fp) < vsi_l_offset(utf8.size()))
                read.error = SurveyTexts::tr("有一行超过 %1 字节，不是坐标表（%2）")
                                 .arg(maxLineBytes)
                                 .arg(QuietGdal::lastMessage());
            break;
        }
        QStringList row;
        for (char **c = cells; *c; ++c)
            row << QString::fromUtf8(*c);
        CSLDestroy(cells);
        appendRow(&read.table, row);
        if (qint64(read.table.rowCount()) * read.table.columnCount() > maxCells) {
            read.error = cellBudgetText();
            break;
        }
        if (++rows % progressEvery == 0 && progress && !progress(qint64(VSIFTellL(fp)), utf8.size())) {
            read.cancelled = true;
            break;
        }
    }
    done();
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

}  // namespace

// A workbook's number as the spreadsheet shows it. The drivers give the stored double
// with 16 or 17 digits (9.869999999999999 for 9.87); a text with a fraction and more
// than 15 significant digits is such a number. Texts that are no such number (names,
// numbers kept as text, "1.50") stay as written.
QString shownCell(const QString &cell)
{
    int digits = 0;
    bool fraction = false, leading = true;
    for (const QChar c : cell) {
        if (c == QLatin1Char('.'))
            fraction = true;
        else if (c.isDigit() && c.unicode() < 0x80) {
            if (c != QLatin1Char('0') || !leading)
                ++digits, leading = false;
        } else if (c != QLatin1Char('-') && c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E')) {
            return cell;
        }
    }
    double value = 0;
    if (!fraction || digits <= 15 || !parseCellNumber(cell, &value))
        return cell;
    return QString::fromStdString(spreadsheetDecimal(value));
}

// A spreadsheet open with every cell as text and no row taken for a header: the header
// is ours to tell. The drivers read their options when a sheet is first read, so they
// hold for as long as the sheet is open (on the thread that opened it).
struct SurveyWorkbook {
    ConfigOption xlsxHeaders{"OGR_XLSX_HEADERS", "DISABLE"};
    ConfigOption xlsxTypes{"OGR_XLSX_FIELD_TYPES", "STRING"};
    ConfigOption odsHeaders{"OGR_ODS_HEADERS", "DISABLE"};
    ConfigOption odsTypes{"OGR_ODS_FIELD_TYPES", "STRING"};
    ConfigOption xlsHeaders{"OGR_XLS_HEADERS", "DISABLE"};
    ConfigOption xlsTypes{"OGR_XLS_FIELD_TYPES", "STRING"};
    GDALDatasetUniquePtr dataset;
    FileStamp stamp;

    explicit SurveyWorkbook(const QString &path) : stamp(stampOf(path))
    {
        const char *drivers[] = {"XLSX", "XLS", "ODS", nullptr};
        dataset.reset(GDALDataset::Open(gdalPath(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    }
};

bool decodeSurveyText(const QByteArray &bytes, QByteArray *utf8)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = bom ? bytes.mid(3) : bytes;
    if (isValidUtf8(body)) {
        *utf8 = body;
        return true;
    }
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

SurveySource inspectSurveyFile(const QString &path)
{
    SurveySource source;
    source.path = path;
    source.error = fileError(path);
    if (!source.error.isEmpty())
        return source;
    if (!isSpreadsheet(path)) {
        source.sheets << QFileInfo(path).completeBaseName();
        source.ok = true;
        return source;
    }
    if (QFileInfo(path).size() > maxTextBytes) {
        source.error = SurveyTexts::tr("文件过大（超过 %1 MiB），无法载入").arg(maxTextBytes >> 20);
        return source;
    }
    if (unpackedBytes(path) > maxUnpackedBytes) {
        source.error = SurveyTexts::tr("表格解压后超过 %1 MiB，无法载入（可能是压缩炸弹）").arg(maxUnpackedBytes >> 20);
        return source;
    }
    QuietGdal quiet;
    auto workbook = std::make_shared<SurveyWorkbook>(path);
    GDALDataset *dataset = workbook->dataset.get();
    if (!dataset) {
        source.error = SurveyTexts::tr("无法打开表格：文件已损坏、受密码保护或不是所说的格式（%1）")
                           .arg(QuietGdal::lastMessage());
        return source;
    }
    if (quiet.reported()) {
        source.error = SurveyTexts::tr("表格有损坏，未载入（GDAL：%1）").arg(quiet.reports());
        return source;
    }
    for (int i = 0; i < dataset->GetLayerCount(); ++i)
        source.sheets << QString::fromUtf8(dataset->GetLayer(i)->GetName());
    if (source.sheets.isEmpty()) {
        source.error = SurveyTexts::tr("表格中没有工作表");
        return source;
    }
    source.workbook = std::move(workbook);
    source.ok = true;
    return source;
}

SurveyRead readSurveyText(const QByteArray &bytes, const SurveyProgress &progress)
{
    QByteArray utf8;
    if (!decodeSurveyText(bytes, &utf8))
        return SurveyRead{false, false, SurveyTable(), SurveyTexts::tr("文字编码无法识别：既不是 UTF-8，也不是 GBK/GB18030")};
    if (utf8.contains('\0'))
        utf8.replace(QByteArray(1, '\0'), QByteArray(nulStandInUtf8));
    return readDelimited(utf8, progress);
}

SurveyRead readSurveyFile(const QString &path, int sheet, const SurveyProgress &progress)
{
    const SurveySource source = inspectSurveyFile(path);
    if (!source.ok)
        return SurveyRead{false, false, SurveyTable(), source.error};
    return readSurveySheet(source, sheet, progress);
}

namespace {

SurveyRead readTextFile(const QString &path, const SurveyProgress &progress)
{
    SurveyRead read;
    const FileStamp before = stampOf(path);
    if (before.size > maxTextBytes) {
        read.error = SurveyTexts::tr("文件过大（超过 %1 MiB），无法载入").arg(maxTextBytes >> 20);
        return read;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = SurveyTexts::tr("无法打开文件（%1）").arg(file.errorString());
        return read;
    }
    const QByteArray bytes = readAtMost(&file, maxTextBytes);
    if (file.error() != QFileDevice::NoError) {
        read.error = SurveyTexts::tr("读取文件出错（%1）").arg(file.errorString());
        return read;
    }
    if (qint64(bytes.size()) != before.size || !(stampOf(path) == before)) {
        read.error = changedText();
        return read;
    }
    read = readSurveyText(bytes, progress);
    if (read.ok && isCass(path) && !read.table.rolesByName) {
        // CASS lists have no header: 点号,编码,Y,X,H, Y east and X north.
        SurveyTable &t = read.table;
        static const ColumnRole cass[] = {ColumnRole::Name, ColumnRole::Code, ColumnRole::Easting,
                                          ColumnRole::Northing, ColumnRole::Height};
        t.headers.clear();
        t.roles.clear();
        for (int c = 0; c < t.columnCount(); ++c) {
            t.roles << (c < 5 ? cass[c] : ColumnRole::Other);
            t.headers << (c < 5 ? QStringList{"点号", "编码", "Y", "X", "H"}[c] : QString());
        }
        t.rolesByName = true;
    }
    return read;
}

}  // namespace

SurveyRead readSurveySheet(const SurveySource &source, int sheet, const SurveyProgress &progress)
{
    SurveyRead read;
    if (!source.ok) {
        read.error = source.error;
        return read;
    }
    if (!source.workbook)
        return readTextFile(source.path, progress);

    QuietGdal quiet;
    GDALDataset *dataset = source.workbook->dataset.get();
    OGRLayer *layer = dataset->GetLayer(sheet);
    if (!layer) {
        read.error = SurveyTexts::tr("表格中没有第 %1 个工作表").arg(sheet + 1);
        return read;
    }
    layer->ResetReading();
    const qint64 total = layer->GetFeatureCount(TRUE);
    int rows = 0;
    for (const auto &feature : *layer) {
        QStringList cells;
        for (int i = 0; i < feature->GetFieldCount(); ++i)
            cells << (feature->IsFieldSetAndNotNull(i) ? shownCell(QString::fromUtf8(feature->GetFieldAsString(i))) : QString());
        appendRow(&read.table, cells);
        if (qint64(read.table.rowCount()) * read.table.columnCount() > maxCells)
            return SurveyRead{false, false, SurveyTable(), cellBudgetText()};
        if (++rows % progressEvery == 0 && progress && !progress(rows, total)) {
            return SurveyRead{false, true, SurveyTable(), QString()};
        }
    }
    // Whatever GDAL had to say while reading means rows may be missing or wrong.
    if (quiet.reported())
        return SurveyRead{false, false, SurveyTable(),
                          SurveyTexts::tr("读取工作表时 GDAL 报告问题，为免漏行或错行，未载入（%1）").arg(quiet.reports())};
    if (!(stampOf(source.path) == source.workbook->stamp))
        return SurveyRead{false, false, SurveyTable(), changedText()};
    if (read.table.rowCount() == 0) {
        read.error = SurveyTexts::tr("工作表“%1”是空的").arg(QString::fromUtf8(layer->GetName()));
        return read;
    }
    recogniseHeader(&read.table);
    read.ok = true;
    return read;
}
