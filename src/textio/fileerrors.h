#ifndef GKCONVERT_TEXTIO_FILEERRORS_H
#define GKCONVERT_TEXTIO_FILEERRORS_H

#include <QByteArray>
#include <QString>

#include <string>

class QIODevice;

// A short Chinese reason for the error number of a failed system call on a file (no
// such folder, no permission, disk full, read-only file system, a folder in the way
// and a few more), or the system's own text for the rare ones.
QString fileErrorText(int errorNumber);

// What device holds from where it stands, up to limit + 1 bytes (so that one byte more
// than the limit tells a file that is too large), read in pieces: memory grows with
// what is there, not with the limit.
QByteArray readAtMost(QIODevice *device, qint64 limit);

// A path as the platform layer takes it (common/platform.h).
std::string platformPath(const QString &path);

// Whether two names reach one file: the same file when one exists (by its identity, so
// that links, "./" and every other path to it count), else the same name in the same
// folder, the folder's links resolved. What keeps an output from replacing an input, or
// another output.
bool sameFile(const QString &a, const QString &b);

#endif
