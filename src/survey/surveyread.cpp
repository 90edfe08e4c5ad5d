// Survey tables in: spreadsheets through GDAL, delimited text through GDAL's CSV line
// parser, CASS lists.

#include "surveygdal.h"
#include "surveyio.h"

#include "textio/utf8.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cpl_csv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <ogrsf_frmts.h>

#include <atomic>

namespace {

// No survey row comes near this; a longer line is no table (a 200 MB line, say).
constexpr size_t maxLineBytes = 1 << 20;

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
    int rows = 0;
    for (;;) {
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
        CSLDestroy(cells);
        appendRow(&read.table, row);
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
    GDALDatasetUniquePtr dataset;

    explicit Spreadsheet(const QString &path)
    {
        const char *drivers[] = {"XLSX", "XLS", "ODS", nullptr};
        dataset.reset(GDALDataset::Open(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    }
};

}  // namespace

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
    for (int i = 0; i < dataset->GetLayerCount(); ++i)
        source.sheets << QString::fromUtf8(dataset->GetLayer(i)->GetName());
    if (source.sheets.isEmpty()) {
        source.error = SurveyTexts::tr("表格中没有工作表");
        return source;
    }
    source.ok = true;
    return source;
}

SurveyRead readSurveyText(const QByteArray &bytes, const SurveyProgress &progress)
{
    QByteArray utf8;
    if (!decodeSurveyText(bytes, &utf8))
        return SurveyRead{false, false, SurveyTable(), SurveyTexts::tr("文字编码无法识别：既不是 UTF-8，也不是 GBK/GB18030")};
    return readDelimited(utf8, progress);
}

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
        if (file.error() != QFileDevice::NoError) {
            read.error = SurveyTexts::tr("读取文件出错（%1）").arg(file.errorString());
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

    QuietGdal quiet;
    Spreadsheet spreadsheet(path);
    GDALDataset *dataset = spreadsheet.dataset.get();
    if (!dataset) {
        read.error = SurveyTexts::tr("无法打开表格：文件已损坏、受密码保护或不是所说的格式（%1）")
                         .arg(QuietGdal::lastMessage());
        return read;
    }
    OGRLayer *layer = dataset->GetLayer(sheet);
    if (!layer) {
        read.error = SurveyTexts::tr("表格中没有第 %1 个工作表").arg(sheet + 1);
        return read;
    }
    const qint64 total = layer->GetFeatureCount(TRUE);
    int rows = 0;
    for (const auto &feature : *layer) {
        QStringList cells;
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

