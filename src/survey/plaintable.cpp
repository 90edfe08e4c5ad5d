/*
 * Turns sheets of variants into a CSV text or an XLSX workbook, chosen by the path's suffix. Both
 * writers share one idea of a number, a cell holding a double, and one formatting of numbers as
 * text. CSV is built whole in memory and then handed to a SafeFileWriter. A workbook goes through
 * GDAL to the path a ReplacementFile gives, is closed, reopened and counted, and only then
 * committed. Each failure puts its reason in the caller's string and returns false before the
 * commit has succeeded.
 */
#include "plaintable.h"

#include "surveygdal.h"
#include "surveywriting.h"

#include "common/numbertext.h"
#include "common/platform.h"
#include "textio/safefile.h"

#include <ogrsf_frmts.h>

#include <cmath>

namespace {

// Returns false in every case, so that a caller can store the reason and leave in one statement.
// The pointer is written unchecked and must not be null.
bool fail(QString *error, const QString &text)
{
    *error = text;
    return false;
}

// Only a double counts: an int in a cell is treated as text, and makes its whole column a text
// column.
bool isNumber(const QVariant &cell)
{
    return cell.userType() == QMetaType::Double;
}

// A number as text, with its column's decimals or as few digits as read it back.
QString numberText(const PlainSheet &sheet, int c, double value)
{
    // With decimals {3}, column 0 gets three places, while column 1 lies past the end and falls to
    // -1, the shortest form.
    const int places = c < int(sheet.decimals.size()) ? sheet.decimals[std::size_t(c)] : -1;
    return QString::fromStdString(places >= 0 ? decimalsText(value, places) : shortestDecimal(value));
}

// Whether every filled cell of column c is a number (and one is filled).
bool numberColumn(const PlainSheet &sheet, int c)
{
    bool any = false;
    for (const QVariantList &row : sheet.rows) {
        // Rows may be shorter than the headers; a cell that is absent counts as an empty one.
        if (c >= row.size() || !row[c].isValid())
            continue;
        if (!isNumber(row[c]))
            return false;
        any = true;
    }
    return any;
}

bool writeCsv(const QString &path, const PlainSheet &sheet, QString *error)
{
    QByteArray text = "\xEF\xBB\xBF";
    const char *const lineEnd = platform::lineEnd();
    for (int c = 0; c < sheet.headers.size(); ++c) {
        if (c)
            text += ',';
        appendCsvField(&text, sheet.headers[c]);
    }
    text += lineEnd;
    for (const QVariantList &row : sheet.rows) {
        for (int c = 0; c < row.size(); ++c) {
            if (c)
                text += ',';
            // An empty cell takes this branch too: its text is empty, but its comma is already
            // written, so later cells keep their columns.
            if (!isNumber(row[c]))
                appendCsvField(&text, row[c].toString());
            else if (std::isfinite(row[c].toDouble()))  // none: an empty field
                text += numberText(sheet, c, row[c].toDouble()).toUtf8();
        }
        text += lineEnd;
    }
    SafeFileWriter file;
    if (!file.open(path) || !file.write(text) || !file.commit())
        return fail(error, file.error());
    return true;
}

bool writeWorkbook(const QString &path, const std::vector<PlainSheet> &sheets, QString *error)
{
    QuietGdal quiet;
    ReplacementFile target;
    if (!target.prepare(path))
        return fail(error, target.error());
    GDALDriver *driver = GetGDALDriverManager()->GetDriverByName("XLSX");
    if (!driver)
        return fail(error, SurveyTexts::tr("GDAL 没有 XLSX 驱动"));
    {
        GDALDatasetUniquePtr book(driver->Create(gdalPath(target.path()).constData(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!book)
            return fail(error, QuietGdal::lastMessage());
        for (const PlainSheet &sheet : sheets) {
            OGRLayer *layer = book->CreateLayer(sheet.name.toUtf8().constData(), nullptr, wkbNone, nullptr);
            if (!layer)
                return fail(error, QuietGdal::lastMessage());
            std::vector<bool> numbers;
            for (int c = 0; c < sheet.headers.size(); ++c) {
                // A layer's field types are set before its rows, so the whole column is looked at
                // first. One holding 1.5 and "none" becomes text, and 1.5 is then written with the
                // column's decimals.
                numbers.push_back(numberColumn(sheet, c));
                OGRFieldDefn field(sheet.headers[c].toUtf8().constData(), numbers.back() ? OFTReal : OFTString);
                if (layer->CreateField(&field) != OGRERR_NONE)
                    return fail(error, QuietGdal::lastMessage());
            }
            for (const QVariantList &row : sheet.rows) {
                OGRFeatureUniquePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
                for (int c = 0; c < row.size() && c < sheet.headers.size(); ++c) {
                    // The field stays unset, which leaves the cell empty. A NaN still counts as a
                    // number when the column's type is chosen.
                    if (!row[c].isValid() || (isNumber(row[c]) && !std::isfinite(row[c].toDouble())))
                        continue;
                    if (numbers[std::size_t(c)])
                        feature->SetField(c, row[c].toDouble());
                    else
                        feature->SetField(c, (isNumber(row[c]) ? numberText(sheet, c, row[c].toDouble()) : row[c].toString())
                                                 .toUtf8()
                                                 .constData());
                }
                if (layer->CreateFeature(feature.get()) != OGRERR_NONE)
                    return fail(error, QuietGdal::lastMessage());
            }
        }
        // The workbook is written when the dataset closes; GDAL 3.6 reports no failure
        // there, so it is read back below.
        CPLErrorReset();
        // The errors were cleared just before, so one found after this comes from the close and
        // not from an earlier call.
        book.reset();
        if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal)
            return fail(error, QuietGdal::lastMessage());
    }
    {
        const char *drivers[] = {"XLSX", nullptr};
        // The first row is always taken as headers. Left to detection, a sheet of text alone could
        // have its header counted as data, 4 rows for 3 written.
        ConfigOption headers{"OGR_XLSX_HEADERS", "FORCE"};
        GDALDatasetUniquePtr back(GDALDataset::Open(gdalPath(target.path()).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
        // Sheets are matched by position, in the order they were created. A workbook that does not
        // open gives no layer and fails here too.
        for (std::size_t k = 0; k < sheets.size(); ++k) {
            OGRLayer *layer = back ? back->GetLayer(int(k)) : nullptr;
            if (!layer || layer->GetFeatureCount(TRUE) != GIntBig(sheets[k].rows.size()))
                return fail(error, SurveyTexts::tr("写入的文件不完整，未保存（%1）").arg(QuietGdal::lastMessage()));
        }
    }
    // Both datasets are closed by the ends of their blocks, so GDAL no longer holds the file when
    // it is put in place.
    if (!target.commit())
        return fail(error, target.error());
    return true;
}

}  // namespace

bool writePlainTable(const QString &path, const std::vector<PlainSheet> &sheets, QString *error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Also what makes taking the first sheet for CSV valid.
    if (sheets.empty())
        return fail(error, SurveyTexts::tr("没有可保存的内容"));
    if (suffix == QLatin1String("csv"))
        return writeCsv(path, sheets.front(), error);
    if (suffix == QLatin1String("xlsx"))
        return writeWorkbook(path, sheets, error);
    return fail(error, SurveyTexts::tr("应保存为 .xlsx 或 .csv 文件"));
}
