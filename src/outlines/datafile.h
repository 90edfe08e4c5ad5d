#ifndef GKCONVERT_OUTLINES_DATAFILE_H
#define GKCONVERT_OUTLINES_DATAFILE_H

#include <string>

namespace outlines {

// The path of a data file the programs ship (places.tsv, outlines.txt): the installed
// one in share/gkconvert beside the running program's bin folder when it is there and
// readable; otherwise the one in the source tree the program was built from.
std::string dataFile(const std::string &name);

}  // namespace outlines

#endif
