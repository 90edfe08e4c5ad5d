#ifndef GKCONVERT_TEXTIO_FILEERRORS_H
#define GKCONVERT_TEXTIO_FILEERRORS_H

#include <QString>

// A short Chinese reason for the error number of a failed system call on a file (no
// such folder, no permission, disk full, read-only file system, a folder in the way
// and a few more), or the system's own text for the rare ones.
QString fileErrorText(int errorNumber);

#endif
