#include "calccommand.h"

#include "calcs/calclines.h"
#include "common/numbertext.h"
#include "lists/listfile.h"
#include "lists/listtexts.h"
#include "lists/pointlines.h"
#include "textio/fileerrors.h"
#include "textio/pointtext.h"
#include "textio/safefile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <unistd.h>

namespace {

QString fixed(double value, int decimals)
{
    return QString::fromStdString(decimalsText(value, decimals));
}

QString dms(double degrees)
{
    return QString::fromStdString(dmsText(degrees, 4));
}

// The input's lines, decoded as list files are; false with the reason.
bool readInput(const QString &path, bool stdinClosed, QStringList *lines, QString *error)
{
    ListReader reader;
    const bool isStdin = path == QLatin1String("-");
    if (isStdin ? (stdinClosed || !reader.openStandardInput()) : !reader.open(path, ListReader::Accept::FileOrPipe)) {
        *error = isStdin && stdinClosed ? ListTexts::tr("标准输入已关闭") : reader.error();
        return false;
    }
    ListBlock block;
    DecodedBlock decoded;
    while (reader.next(&block)) {
        decodeListBlock(block, &decoded);
        for (const ListLine &line : decoded.lines)
            lines->append(line.fault == PointError::None ? line.text.toString() : unreadableLineText(line.fault));
    }
    if (reader.failed()) {
        *error = reader.error();
        return false;
    }
    return true;
}

// Only the form asked for is built: a million lines hold one of them, not both.
struct Output {
    explicit Output(bool json) : json(json) {}
    const bool json;
    QByteArray text;  // what is written: the JSON, or the lines in the system's encoding
    QJsonArray items;
    int refused = 0;
    void line(const QString &text)
    {
        if (!json)
            lines += text + QLatin1Char('\n');
    }
    QString lines;  // the text form, a header first
};

void areas(const CalcCommand &c, const QStringList &lines, const QString &shown, Output *out, Messages &messages)
{
    const std::string whole = c.input == QLatin1String("-") ? "1" : QFileInfo(c.input).completeBaseName().toStdString();
    const ParcelLines read = readParcelLines(lines, whole);
    for (const CalcLineProblem &p : read.problems) {
        messages.line(QStringLiteral("%1:%2: %3").arg(shown).arg(p.line).arg(pointErrorText(p.error)));
        ++out->refused;
    }
    out->line(QStringLiteral("# 宗地 界址点数 平面面积(m²) 平面周长(m) 椭球面积(m²) 椭球周长(m) 亩 公顷"));
    double plane = 0, ellipsoidal = 0;
    int counted = 0;
    for (std::size_t k = 0; k < read.parcels.size(); ++k) {
        const Parcel &parcel = read.parcels[k];
        const QString name = QString::fromStdString(parcel.name);
        const ParcelArea a = parcelArea(parcel, c.datum, c.grid);
        if (a.error != PointError::None) {
            const QString vertex = a.badVertex >= 0 ? QStringLiteral("界址点 %1：").arg(QString::fromStdString(parcel.vertices[std::size_t(a.badVertex)].name))
                                                    : QString();
            messages.line(QStringLiteral("%1:%2: 宗地 %3：%4%5").arg(shown).arg(read.firstLines[k]).arg(name, vertex, pointErrorText(a.error)));
            ++out->refused;
            continue;
        }
        out->line(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                         .arg(name)
                         .arg(a.vertices)
                         .arg(fixed(a.planeArea, 2), fixed(a.planePerimeter, 3), fixed(a.ellipsoidalArea, 2),
                              fixed(a.ellipsoidalPerimeter, 3), fixed(a.mu, 4), fixed(a.hectares, 4)));
        if (out->json)
            out->items.append(QJsonObject{{"parcel", name},
                                     {"vertices", a.vertices},
                                     {"plane_area", a.planeArea},
                                     {"ellipsoidal_area", a.ellipsoidalArea},
                                     {"plane_perimeter", a.planePerimeter},
                                     {"ellipsoidal_perimeter", a.ellipsoidalPerimeter},
                                     {"mu", a.mu},
                                     {"hectares", a.hectares}});
        plane += a.planeArea;
        ellipsoidal += a.ellipsoidalArea;
        ++counted;
    }
    if (counted > 1)
        out->line(QStringLiteral("# 合计 %1 宗：平面面积 %2 m²，椭球面积 %3 m²，%4 亩，%5 公顷")
                         .arg(counted)
                         .arg(fixed(plane, 2), fixed(ellipsoidal, 2), fixed(ellipsoidal / squareMetresPerMu, 4),
                              fixed(ellipsoidal / squareMetresPerHectare, 4)));
}

void pairs(const CalcCommand &c, const QStringList &lines, const QString &shown, Output *out, Messages &messages)
{
    out->line(QStringLiteral("# 起点 终点 坐标距离(m) 坐标方位角 大地线长(m) 大地方位角 子午线收敛角 长度比"));
    for (int i = 0; i < lines.size(); ++i) {
        if (isCalcComment(lines[i]))
            continue;
        const PairLine line = inverseOfLine(lines[i], c.datum, c.grid);
        const PointPair &pair = line.pair;
        const InverseProblem &r = line.result;
        const PointError error = line.error;
        if (error != PointError::None) {
            messages.line(QStringLiteral("%1:%2: %3").arg(shown).arg(i + 1).arg(pointErrorText(error)));
            ++out->refused;
            continue;
        }
        const QString from = QString::fromStdString(pair.from), to = QString::fromStdString(pair.to);
        out->line(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                         .arg(from, to, fixed(r.gridDistance, 4), dms(r.gridBearing), fixed(r.geodesicDistance, 4),
                              dms(r.azimuth), dms(r.convergence), fixed(r.scaleFactor, 10)));
        if (out->json)
            out->items.append(QJsonObject{{"from", from},
                                     {"to", to},
                                     {"grid_distance", r.gridDistance},
                                     {"grid_bearing", r.gridBearing},
                                     {"geodesic_distance", r.geodesicDistance},
                                     {"azimuth", r.azimuth},
                                     {"convergence", r.convergence},
                                     {"scale_factor", r.scaleFactor}});
    }
}

void sheets(const CalcCommand &c, const QStringList &lines, const QString &shown, Output *out, Messages &messages)
{
    out->line(QStringLiteral("# [点名] 图幅号 西 南 东 北 理论面积(m²)"));
    for (int i = 0; i < lines.size(); ++i) {
        if (isCalcComment(lines[i]))
            continue;
        const PointLine point = readLonLatLine(lines[i], c.angles);
        SheetOfPoint s;
        PointError error = point.error;
        if (error == PointError::None) {
            s = sheetOfPoint(c.datum, point.values[0], point.values[1], c.scale);
            error = s.error;
        }
        if (error != PointError::None) {
            messages.line(QStringLiteral("%1:%2: %3").arg(shown).arg(i + 1).arg(pointErrorText(error)));
            ++out->refused;
            continue;
        }
        const QString number = QString::fromStdString(s.sheet.number);
        const QString name = point.name.isEmpty() ? QString() : point.name.toString() + QLatin1Char(' ');
        out->line(QStringLiteral("%1%2 %3 %4 %5 %6 %7")
                         .arg(name, number, QString::fromStdString(dmsText(s.sheet.west, 2)),
                              QString::fromStdString(dmsText(s.sheet.south, 2)), QString::fromStdString(dmsText(s.sheet.east, 2)),
                              QString::fromStdString(dmsText(s.sheet.north, 2)), fixed(s.area, 2)));
        if (!out->json)
            continue;
        QJsonObject sheet{{"sheet", number},
                          {"west", s.sheet.west},
                          {"south", s.sheet.south},
                          {"east", s.sheet.east},
                          {"north", s.sheet.north},
                          {"area", s.area}};
        if (!point.name.isEmpty())
            sheet.insert(QStringLiteral("name"), point.name.toString());
        out->items.append(sheet);
    }
}

}  // namespace

int runCalc(const CalcCommand &command, bool stdinClosed, bool stdoutClosed, Messages &messages)
{
    if (stdoutClosed && command.outputName.isEmpty()) {
        messages.line(QStringLiteral("gkconvert-cli: 标准输出已关闭"));
        return 2;
    }
    const QString shown = command.input == QLatin1String("-") ? QStringLiteral("<标准输入>") : command.input;
    QStringList lines;
    QString error;
    if (!readInput(command.input, stdinClosed, &lines, &error)) {
        messages.line(QStringLiteral("%1: 无法读取文件：%2").arg(shown, error));
        return 2;
    }
    Output out(command.json);
    switch (command.kind) {
    case CalcCommand::Kind::Area:
        areas(command, lines, shown, &out, messages);
        break;
    case CalcCommand::Kind::Inverse:
        pairs(command, lines, shown, &out, messages);
        break;
    case CalcCommand::Kind::Sheet:
        sheets(command, lines, shown, &out, messages);
        break;
    }
    const char *key = command.kind == CalcCommand::Kind::Area ? "parcels" : command.kind == CalcCommand::Kind::Inverse ? "pairs" : "sheets";
    if (command.json) {
        out.text = QJsonDocument(QJsonObject{{QLatin1String(key), out.items}}).toJson(QJsonDocument::Indented);
    } else if (command.outputName.isEmpty() && platform::writeToConsole(STDOUT_FILENO, out.lines.toUtf8().toStdString())) {
        return out.refused > 0 ? 1 : 0;
    } else {
        out.text = readableTextBytes(out.lines);
    }
    const QByteArray &bytes = out.text;
    if (!writeOutput(command.outputName, bytes, messages))
        return 2;
    return out.refused > 0 ? 1 : 0;
}
