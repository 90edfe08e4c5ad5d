#ifndef GKCONVERT_LISTS_POINTLINES_H
#define GKCONVERT_LISTS_POINTLINES_H

#include "batch.h"
#include "listfile.h"

#include "convertor/job.h"

#include <QStringView>

#include <cstddef>
#include <string>
#include <string_view>

// Lines of points, the one grammar of every line mode but the batch page's:
//
//     [name] first second [third] [rest]
//
// Fields are separated by white space or by commas; full-width digits, signs, points and
// commas count as their ASCII forms. A first field that is no number is the point's name,
// and stays first; a name after the numbers is part of the rest, and stays last. Lines
// whose fields are parted by white space take a comma between two digits for a decimal
// comma ("120,5 33,2"), which is refused: read as two numbers it would shift every value
// after it. Empty lines and lines starting with "#" are comments, which every mode passes
// through in place.

// One line of points: an optional name, the numbers, and the rest of the line; in the
// text it was read from (UTF-16, or ASCII bytes as they came).
template <typename View>
struct PointLineOf {
    PointError error = PointError::None;
    View name;  // empty when the line has none
    int count = 0;  // the numbers read
    double values[6] = {};
    View written[6];  // each number's text as it was
    View rest;        // what follows the numbers read, its separator included
    // With an optional third number: what follows the first two, the third's text
    // included (the rest when there is none).
    View afterTwo;
};
using PointLine = PointLineOf<QStringView>;

// Whether a line is a comment or empty, which the modes pass through and the readers skip.
bool isCommentLine(QStringView line);

// Whether any of a line's first sixteen fields is a number (angles: or an angle); a
// header line holds none.
bool holdsNumber(QStringView line, bool angles);

// Reads count numbers from a line. The first field is a name when it is no number;
// with numericNames, also when the line holds exactly count + 1 numbers (point names
// such as 101). With angles, the numbers at angles[k] may be 度分秒 (longitudes and
// latitudes, in pairs: 0 and 1, then 3 and 4). With optionalThird (count 2), a third
// field that is a number is read as well. With exact, nothing may follow the numbers.
PointLine readPointLine(QStringView line, int count, bool angles, bool numericNames, bool exact,
                        bool optionalThird = false);
// A line of longitude and latitude, its angles in the form given (convertor/angles.h), as
// the forward and web-map lines read it: [name] lon lat [rest].
PointLine readLonLatLine(QStringView line, AngleForm form);
// The same grammar on a line of ASCII bytes.
PointLineOf<std::string_view> readPointLine(std::string_view line, int count, bool angles, bool numericNames,
                                            bool exact, bool optionalThird = false);

// The lines of a job (convertor/job.h): each line's numbers read in the job's input form,
// converted, and written
//
//     [name] results[ EPSG:code][ deformation][ height] rest
//
// the results in the form of the job's: longitude and latitude to 9 decimals (or as
// 度分秒 with dms, seconds to dmsSecondDecimals), grid coordinates in metres to 3 (the
// easting zoned as the input was, on the national grid), X Y Z to 3, or for a height
// model the plane as it was written and the levelled height; the zone's EPSG code of a
// national grid result with epsg; the length deformation in mm/km to 2 decimals with
// deformation. A job that moves the third number writes it anew (or, its heights kept,
// as it was written); any other keeps it in the rest. A line that is no point of the
// job's form, or whose point fails, is rejected with its reason and its notes.
class LineJob
{
public:
    explicit LineJob(const JobOptions &options);
    const Job &job() const { return pipeline; }

    void convert(const ListLine *lines, std::size_t count, ResultSink &sink) const;
    // The same for one block of an input, decoded into decoded.
    void convertBlock(const ListBlock &block, DecodedBlock *decoded, ResultCollector *collector) const;

private:
    template <typename View>
    void convertLine(View text, std::size_t index, ResultSink &sink, std::string *out) const;
    template <typename View>
    void write(const PointLineOf<View> &line, const PointResult &point, std::string *out) const;
    JobOptions options;
    Job pipeline;
    int numbers;          // the numbers a line must hold
    bool heightWritten;   // the job gives the third number anew
    bool writtenPlane;    // the plane as it was written (a height model)
    bool nationalResult;  // results on the national grid's zones, which have EPSG codes
};

// Seconds of 度分秒 output to this many decimals: 0.3 mm, finer than the grid's
// millimetre, so a round trip through them keeps it.
constexpr int dmsSecondDecimals = 5;

#endif
