/*
 * Turns lines of text into parcels and point pairs, giving a line that fails an error code. A line
 * is cut into fields, their count is checked, and only then are its numbers read. A parcel spans
 * many lines, so one pass carries the form, the open parcel and the closed names along. A pair
 * stands on one line and goes straight on to the inverse problem.
 */
#include "calclines.h"

#include "textio/fields.h"

#include <QRegularExpression>

#include <set>

namespace {

// The fields are views into the caller's text, which must outlive them.
QVector<QStringView> fieldsOf(QStringView line)
{
    // A run of separators counts as one, so "A,,5" gives two fields: an empty field vanishes and
    // shows only in the count.
    static const QRegularExpression parting(QStringLiteral("[\\s,，\\x{3000}]+"));
    QVector<QStringView> fields;
    for (const QStringView field : line.split(parting, Qt::SkipEmptyParts))
        fields << field;
    return fields;
}

bool numberOf(QStringView field, double *value, PointError *error)
{
    *error = PointError::None;
    return parseDecimal(field, value, error);
}

}  // namespace

bool isCalcComment(QStringView line)
{
    // Only a leading # makes a comment; after data, "# note" counts as two more fields.
    const QStringView trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'));
}

ParcelLines readParcelLines(const QStringList &lines, const std::string &wholeName)
{
    ParcelLines out;
    int form = 0;  // the fields of the first line: 4, 3 or 2
    std::set<std::string> ended;  // parcels whose lines have stopped
    for (int i = 0; i < lines.size(); ++i) {
        const long long number = i + 1;
        if (isCalcComment(lines[i]))
            continue;
        const QVector<QStringView> fields = fieldsOf(lines[i]);
        // The first line that is no comment fixes the form even if it is itself refused: five
        // fields set form 4 and are then reported as extra.
        if (form == 0)
            form = fields.size() >= 4 ? 4 : fields.size() == 3 ? 3 : 2;
        if (fields.size() != form) {
            out.problems.push_back({number, fields.size() < form ? PointError::TooFewNumbers : PointError::ExtraFields});
            continue;
        }
        double e = 0, n = 0;
        PointError error = PointError::None;
        if (!numberOf(fields[form - 2], &e, &error) || !numberOf(fields[form - 1], &n, &error)) {
            out.problems.push_back({number, error == PointError::FirstNotNumber && fields.size() >= 2 ? PointError::SecondNotNumber : error});
            continue;
        }
        const std::string parcel = form == 4 ? fields[0].toString().toStdString() : wholeName;
        // Without a name the vertex takes its line number, which counts skipped lines too.
        const std::string vertex = form >= 3 ? fields[form - 3].toString().toStdString() : std::to_string(number);
        if (out.parcels.empty() || out.parcels.back().name != parcel) {
            // With lines of A, B, A, B, the third is refused and B stays open, so the fourth still
            // joins B.
            if (ended.count(parcel)) {
                // A parcel's lines together: one elsewhere would close it twice.
                out.problems.push_back({number, PointError::ParcelLinesApart});
                continue;
            }
            if (!out.parcels.empty())
                ended.insert(out.parcels.back().name);
            out.parcels.push_back(Parcel{parcel, {}});
            out.firstLines.push_back(number);
        }
        out.parcels.back().vertices.push_back({vertex, e, n});
    }
    return out;
}

PointError readPointPair(QStringView line, PointPair *pair)
{
    const QVector<QStringView> fields = fieldsOf(line);
    if (fields.size() < 6)
        return PointError::TooFewNumbers;
    if (fields.size() > 6)
        return PointError::ExtraFields;
    double v[4] = {};
    PointError error = PointError::None;
    const int at[4] = {1, 2, 4, 5};
    for (int k = 0; k < 4; ++k) {
        if (!numberOf(fields[at[k]], &v[k], &error))
            return k == 0 && error == PointError::FirstNotNumber ? error
                   : error == PointError::FirstNotNumber          ? PointError::SecondNotNumber
                                                                  : error;
    }
    // Written only once all four numbers are read, so a line that fails leaves the pair as it
    // came.
    pair->from = fields[0].toString().toStdString();
    pair->to = fields[3].toString().toStdString();
    pair->eastingA = v[0];
    pair->northingA = v[1];
    pair->eastingB = v[2];
    pair->northingB = v[3];
    return PointError::None;
}

PairLine inverseOfLine(QStringView line, Datum datum, const GridSystem &grid)
{
    PairLine out;
    out.error = readPointPair(line, &out.pair);
    if (out.error == PointError::None) {
        const PointPair &p = out.pair;
        out.result = inverseProblem(datum, grid, p.eastingA, p.northingA, p.eastingB, p.northingB);
        out.error = out.result.error;
    }
    return out;
}
