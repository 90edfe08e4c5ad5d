// The floor of --transform: the same steps written plainly, on one thread. Grid lines
// "easting northing height" of a 3-degree zone on Beijing 1954, moved by a seven-parameter
// transformation (position vector, exact matrix) onto CGCS2000 in their own zone, and
// written to 3 decimals: std::from_chars, GeographicLib's projection and geocentric frames,
// whole millimetres written as digits. No checks, notes or names: what a line costs at the least.
// Usage: plain_transform TX TY TZ RX RY RZ S < lines > results

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/TransverseMercator.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 8)
        return 2;
    double p[7];
    for (int i = 0; i < 7; ++i)
        p[i] = std::strtod(argv[i + 1], nullptr);
    const double krassA = 6378245, krassF = 1 / 298.3, cgcsA = 6378137, cgcsF = 1 / 298.257222101;
    const GeographicLib::TransverseMercator fromTm(krassA, krassF, 1), toTm(cgcsA, cgcsF, 1);
    const GeographicLib::Geocentric fromGc(krassA, krassF), toGc(cgcsA, cgcsF);
    // The exact position-vector matrix: the transpose of the coordinate frame's R3 R2 R1.
    const double arc = M_PI / 648000, f = p[3] * arc, t = p[4] * arc, k = p[5] * arc, m = 1 + p[6] * 1e-6;
    const double cf = std::cos(f), sf = std::sin(f), ct = std::cos(t), st = std::sin(t), ck = std::cos(k), sk = std::sin(k);
    const double frame[3][3] = {{ct * ck, cf * sk + sf * st * ck, sf * sk - cf * st * ck},
                                {-ct * sk, cf * ck - sf * st * sk, sf * ck + cf * st * sk},
                                {st, -sf * ct, cf * ct}};
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = frame[j][i];
    std::vector<char> in(1 << 17), out;
    out.reserve(1 << 18);
    std::string carry;
    std::size_t got;
    const auto line = [&](const char *b, const char *stop) {
        double v[3];
        const char *at = b;
        for (double &x : v) {
            while (at < stop && *at == ' ')
                ++at;
            at = std::from_chars(at, stop, x).ptr;
        }
        const int zone = int(v[0] / 1e6);
        const double meridian = 3.0 * zone;
        double lat, lon, gamma, scale, X, Y, Z, h;
        fromTm.Reverse(meridian, v[0] - zone * 1e6 - 500000, v[1], lat, lon, gamma, scale);
        fromGc.Forward(lat, lon, v[2], X, Y, Z);
        const double x2 = p[0] + m * (r[0][0] * X + r[0][1] * Y + r[0][2] * Z);
        const double y2 = p[1] + m * (r[1][0] * X + r[1][1] * Y + r[1][2] * Z);
        const double z2 = p[2] + m * (r[2][0] * X + r[2][1] * Y + r[2][2] * Z);
        toGc.Reverse(x2, y2, z2, lat, lon, h);
        double e, n;
        toTm.Forward(meridian, lat, lon, e, n, gamma, scale);
        char buffer[128];
        char *end = buffer;
        for (const double x : {e + zone * 1e6 + 500000, n, h}) {
            // Millimetres as a whole number, the point put in.
            const long long mm = std::llround(x * 1000);
            const unsigned long long whole = (unsigned long long)std::llabs(mm);
            if (mm < 0)
                *end++ = '-';
            end = std::to_chars(end, buffer + sizeof buffer, whole / 1000).ptr;
            *end++ = '.';
            const unsigned fraction = unsigned(whole % 1000);
            *end++ = char('0' + fraction / 100);
            *end++ = char('0' + fraction / 10 % 10);
            *end++ = char('0' + fraction % 10);
            *end++ = ' ';
        }
        end[-1] = '\n';
        out.insert(out.end(), buffer, end);
    };
    while ((got = std::fread(in.data(), 1, in.size(), stdin)) > 0) {
        carry.append(in.data(), got);
        std::size_t start = 0, nl;
        while ((nl = carry.find('\n', start)) != std::string::npos) {
            line(carry.data() + start, carry.data() + nl);
            start = nl + 1;
        }
        carry.erase(0, start);
        if (out.size() > (1 << 17)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
