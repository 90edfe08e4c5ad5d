// Parameter files, coordinate systems' files and lines of common points from outside: the JSON readers on any
// bytes, and the common points' reader, the fit and the transformation of lines on any
// text. A parameter file is read or refused with a reason; every line gives one result;
// a fit gives one residual row per point or a reason.
#include "lists/commonpoints.h"
#include "lists/pointlines.h"
#include "textio/gridfile.h"
#include "textio/pointtext.h"
#include "textio/transformfile.h"

#include <cstdint>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const ParameterFile file = parseTransformationJson(bytes);
    if (!file.ok && file.error.isEmpty())
        __builtin_trap();
    // The same bytes as a coordinate system's file: read with a grid that serves, or
    // refused with a reason.
    const GridFile grid = parseGridJson(bytes);
    if (grid.ok ? !savedGridProblem(grid.grid).isEmpty() : grid.error.isEmpty())
        __builtin_trap();

    Transformation t = file.ok ? file.transformation : Transformation();
    if (!file.ok) {
        t.model = modelTable[data[0] % std::size(modelTable)].model;
        t.input = PointInput((data[0] >> 2) % 3);
        if (t.model == TransformModel::Helmert7)
            t.helmert() = HelmertParameters{15.8, -154.4, -82.3, 0.3, -0.2, 0.8, -0.38, RotationConvention::PositionVector,
                                            (data[0] & 16) != 0};
        if (t.model == TransformModel::Similarity4)
            t.similarity() = SimilarityParameters{-129.549, -208.185, 1.5504, 1.56504};
        if (data[0] & 32)
            t.grid = localGrid({120.5, 1.00001, 50000, -3000000});
        else if (data[0] & 64)
            t.grid.zone.fixedZone = 40;
    }
    std::vector<QString> texts;
    for (const QByteArray &line : bytes.split('\n'))
        texts.push_back(QString::fromUtf8(line));
    std::vector<ListLine> lines;
    for (const QString &text : texts)
        lines.push_back(ListLine{QStringView(text)});
    // Both ways: the inverse takes the same lines; the heights moved or kept.
    for (const TransformDirection direction : {TransformDirection::Forward, TransformDirection::Backward}) {
        ResultCollector collector(ResultCollector::Text);
        JobOptions job;
        job.transformation = std::make_shared<const Transformation>(t);
        job.reverse = direction == TransformDirection::Backward;
        job.datum = job.reverse ? t.to : t.from;
        job.heights = data[0] & 128 && hasHeightChoice(t) ? HeightHandling::Keep : HeightHandling::Transformed;
        // And a zone change after it, onto 6-degree zones.
        if (data[0] & 2 && inputForm(t) == PointInput::Grid && !(transformationTraits(t) & Placeless)) {
            job.direction = Direction::GridToGrid;
            job.target = nationalGrid({ZoneWidth::Six, 0});
        }
        LineJob(job).convert(lines.data(), lines.size(), collector);
        if (collector.lineCount != qint64(lines.size()))
            __builtin_trap();
        for (const Rejection &r : collector.rejections) {
            if (pointErrorText(r.error).isEmpty())
                __builtin_trap();
        }
    }

    const CommonPointRead read = readCommonPoints(lines, t, (data[0] & 128) != 0);
    if (!read.ok) {
        if (read.error.isEmpty())
            __builtin_trap();
        return 0;
    }
    FitOptions options;
    options.model = t;
    const FitReport report = fitTransformation(read.points, options);
    if (report.error == PointError::None && report.points.size() != read.points.size())
        __builtin_trap();
    if (report.error != PointError::None && fitErrorText(report).isEmpty())
        __builtin_trap();
    return 0;
}
