#ifndef GKCONVERT_OUTLINES_DATAFILE_H
#define GKCONVERT_OUTLINES_DATAFILE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace outlines {

// The path of a data file the programs ship (places.tsv, outlines.txt): the installed
// one in share/gkconvert beside the running program's bin folder when it is there and
// readable; otherwise the one in the source tree the program was built from.
std::string dataFile(const std::string &name);

// Walks text as the data files are written: lines ending in LF or CR LF, empty lines
// and lines starting with "#" passed over. Calls visit(number, line) for every other
// line, numbered from 1, until it returns false. Returns the number of the last line
// reached: the one that stopped the walk, else the count of lines in text.
template<typename Visit>
std::size_t forEachDataLine(std::string_view text, Visit visit)
{
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (!visit(number, line))
            break;
    }
    return number;
}

}  // namespace outlines

#endif
