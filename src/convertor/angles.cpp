#include "angles.h"

#include <GeographicLib/DMS.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <string>
#include <utility>

namespace {

// GeographicLib reads "nan", "inf" and "infinity" as numbers; here they are none.
bool namesNoNumber(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

// Whether a part after the degrees (minutes or seconds) is 60 or more: the one way a
// well-formed angle is refused, told apart from text that is no angle at all.
bool hasPartOf60(std::string_view text)
{
    static const std::string_view separators[] = {"\u00B0", "\u2032", "\u2033", "d", "'", "\"", ":", "\u2019",
                                                  "\u201D"};
    std::string rest(text);
    bool afterDegrees = false;
    std::size_t i = 0;
    while (i < rest.size()) {
        std::size_t length = 0;
        for (const std::string_view s : separators) {
            if (rest.compare(i, s.size(), s) == 0) {
                length = s.size();
                break;
            }
        }
        if (length > 0) {
            afterDegrees = true;
            i += length;
            continue;
        }
        if (afterDegrees && (std::isdigit(static_cast<unsigned char>(rest[i])) || rest[i] == '.')) {
            char *end = nullptr;
            const double part = std::strtod(rest.c_str() + i, &end);
            if (part >= 60)
                return true;
            // A point alone is no number: step over it.
            i = std::max(i + 1, std::size_t(end - rest.c_str()));
            continue;
        }
        ++i;
    }
    return false;
}

// A plain number beyond what a double holds ("1e400"), which GeographicLib refuses
// as it refuses text.
bool isHugeNumber(std::string_view text)
{
    const std::string copy(text);
    char *end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    return end != copy.c_str() && *end == '\0' && std::isinf(value);
}

// The marks of degrees, minutes, seconds and colons in text, in order, each in the ASCII
// form GeographicLib reads it as (d ' " :), two minute marks in a row taken as one of
// seconds, as it takes them. The characters of each kind are those GeographicLib 2.1
// accepts, found by trying every code point below U+10000 on it.
std::string unitMarksOf(std::string_view text)
{
    struct Mark {
        std::string_view text;
        char ascii;
    };
    static const Mark marks[] = {
        {"\u00B0", 'd'},  {"\u00BA", 'd'},  {"\u02DA", 'd'},  {"\u2070", 'd'},  {"\u2218", 'd'},  {"*", 'd'},
        {"d", 'd'},       {"D", 'd'},       {"\u00B4", '\''}, {"\u02B9", '\''}, {"\u02CA", '\''}, {"\u02CB", '\''},
        {"\u2018", '\''}, {"\u2019", '\''}, {"\u201B", '\''}, {"\u2032", '\''}, {"\u2035", '\''}, {"`", '\''},
        {"'", '\''},      {"\u02BA", '"'},  {"\u02DD", '"'},  {"\u201C", '"'},  {"\u201D", '"'},  {"\u201F", '"'},
        {"\u2033", '"'},  {"\u2036", '"'},  {"\"", '"'},      {":", ':'}};
    // The text with its marks in ASCII and everything else as one placeholder each.
    std::string ascii;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        char c = '#';
        for (const Mark &m : marks) {
            if (text.compare(i, m.text.size(), m.text) == 0) {
                length = m.text.size();
                c = m.ascii;
                break;
            }
        }
        ascii += c;
        i += length;
    }
    std::string found;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (ascii.compare(i, 2, "''") == 0) {
            found += '"';
            ++i;
        } else if (ascii[i] != '#') {
            found += ascii[i];
        }
    }
    return found;
}

// Whether GeographicLib 2.1 would read past its buffer on text: on more marks than an
// angle has, or on a colon after a minute or second mark ("1″2:3:4"; found by fuzzing).
// No angle it reads is of either shape (tried on every arrangement of up to four marks),
// so refusing them loses none.
bool breaksGeographicLib(std::string_view text)
{
    const std::string marks = unitMarksOf(text);
    const std::size_t minutesOrSeconds = marks.find_first_of("'\"");
    return marks.size() > 3 || (minutesOrSeconds != std::string::npos && marks.find(':', minutesOrSeconds) != std::string::npos);
}

// One angle and the kind of its hemisphere letter; false when it is no angle.
bool decodeAngle(std::string_view text, double *value, GeographicLib::DMS::flag *kind)
{
    if (breaksGeographicLib(text))
        return false;
    try {
        *value = GeographicLib::DMS::Decode(std::string(text), *kind);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The text with the marks surveyors type in Chinese, 度 分 秒 (117度15分30秒), as the
// marks GeographicLib reads, ° ′ ″.
std::string withChineseMarks(std::string_view text)
{
    static const std::pair<std::string_view, std::string_view> marks[] = {
        {"\u5EA6", "\u00B0"}, {"\u5206", "\u2032"}, {"\u79D2", "\u2033"}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto &[chinese, mark] : marks) {
            if (text.compare(i, chinese.size(), chinese) == 0) {
                out += mark;
                i += chinese.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

}  // namespace

LonLat parseLonLat(std::string_view firstText, std::string_view secondText)
{
    using GeographicLib::DMS;
    const std::string firstMarked = withChineseMarks(firstText), secondMarked = withChineseMarks(secondText);
    const std::string_view first = firstMarked, second = secondMarked;
    LonLat result;
    if (namesNoNumber(first) || namesNoNumber(second)) {
        result.error = PointError::NotFinite;
        return result;
    }
    double a = 0, b = 0;
    DMS::flag kindA = DMS::NONE, kindB = DMS::NONE;
    if (!decodeAngle(first, &a, &kindA) || !decodeAngle(second, &b, &kindB)) {
        result.error = hasPartOf60(first) || hasPartOf60(second) ? PointError::MinutesRange
                       : isHugeNumber(first) || isHugeNumber(second) ? PointError::NotFinite
                                                                     : PointError::NotAngle;
        return result;
    }
    if (!std::isfinite(a) || !std::isfinite(b)) {
        result.error = PointError::NotFinite;
        return result;
    }
    // As GeographicLib's DecodeLatLon, with the longitude first by default: letters
    // may swap the two, and both of one kind are a contradiction.
    if (kindA == DMS::LATITUDE || kindB == DMS::LONGITUDE) {
        std::swap(a, b);
        std::swap(kindA, kindB);
    }
    if ((kindA != DMS::NONE && kindA == kindB) || kindA == DMS::LATITUDE) {
        result.error = PointError::Hemispheres;
        return result;
    }
    result.lon = a;
    result.lat = b;
    if (std::fabs(b) > 90.0)
        result.error = PointError::LatitudeRange;
    return result;
}

PointError parseAngle(std::string_view given, double *degrees)
{
    using GeographicLib::DMS;
    const std::string marked = withChineseMarks(given);
    const std::string_view text = marked;
    if (namesNoNumber(text))
        return PointError::NotFinite;
    DMS::flag kind = DMS::NONE;
    if (!decodeAngle(text, degrees, &kind))
        return hasPartOf60(text) ? PointError::MinutesRange : isHugeNumber(text) ? PointError::NotFinite : PointError::NotAngle;
    if (kind != DMS::NONE)
        return PointError::NotAngle;
    return std::isfinite(*degrees) ? PointError::None : PointError::NotFinite;
}

namespace {

bool allDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Degrees no angle has, yet digits enough to overflow: refused before they are read.
constexpr std::size_t maxDegreeDigits = 6;

}  // namespace

PointError parseDdMmss(std::string_view text, double *degrees)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string fraction = point == std::string_view::npos ? std::string() : std::string(text.substr(point + 1));
    if (!allDigits(whole) || (point != std::string_view::npos && !fraction.empty() && !allDigits(fraction)))
        return PointError::NotAngle;
    if (whole.size() > maxDegreeDigits)
        return PointError::NotFinite;
    fraction.resize(std::max<std::size_t>(fraction.size(), 4), '0');
    const int d = std::stoi(std::string(whole));
    const int m = (fraction[0] - '0') * 10 + (fraction[1] - '0');
    // The seconds: two digits, then their decimals.
    const std::string secondsText = fraction.substr(2, 2) + "." + fraction.substr(4);
    double s = 0;
    std::from_chars(secondsText.data(), secondsText.data() + secondsText.size(), s);
    if (m >= 60 || s >= 60)
        return PointError::MinutesRange;
    *degrees = (negative ? -1 : 1) * (d + m / 60.0 + s / 3600.0);
    return PointError::None;
}

PointError parseSpacedDms(std::string_view d, std::string_view m, std::string_view s, double *degrees)
{
    bool negative = false;
    if (!d.empty() && (d.front() == '-' || d.front() == '+')) {
        negative = d.front() == '-';
        d.remove_prefix(1);
    }
    if (!allDigits(d) || !allDigits(m))
        return PointError::NotAngle;
    if (d.size() > maxDegreeDigits || m.size() > maxDegreeDigits)
        return PointError::NotFinite;
    const std::size_t point = s.find('.');
    if (!allDigits(s.substr(0, point)) || (point != std::string_view::npos && point + 1 < s.size() && !allDigits(s.substr(point + 1)))
        || s.size() > 32)
        return PointError::NotAngle;
    const int degreesWhole = std::stoi(std::string(d));
    const int minutes = std::stoi(std::string(m));
    double seconds = 0;
    if (std::from_chars(s.data(), s.data() + s.size(), seconds).ptr != s.data() + s.size())
        return PointError::NotAngle;
    if (minutes >= 60 || seconds >= 60)
        return PointError::MinutesRange;
    *degrees = (negative ? -1 : 1) * (degreesWhole + minutes / 60.0 + seconds / 3600.0);
    return PointError::None;
}
