#ifndef GKCONVERT_TEXTIO_SAFEFILE_H
#define GKCONVERT_TEXTIO_SAFEFILE_H

#include <QByteArray>
#include <QString>

// Files written so that a failed write never destroys an earlier good one.
//
// A regular file (or a new one) is written beside its target and renamed over it only
// by commit, once every byte is on disk: a write that fails or is cancelled leaves any
// earlier file as it was. A replaced file keeps its permissions; a symbolic link keeps
// pointing where it did and its target is replaced. A target without a write
// permission bit for the writer is refused as 没有权限, for root too: a file marked
// read-only is not written over by a program running with rights to do so. Errors are
// given in Chinese; a full disk is 磁盘空间不足.
//
// POSIX calls rather than QSaveFile: this writer's handling of links, devices, FIFOs and
// /dev/stdout, and its fdatasync before the rename, are what the tests hold.

// Writes a file in pieces, so that no second copy of a long content is held. A target
// that exists and is not a regular file (a device, a FIFO), or that lies under /dev or
// /proc (/dev/stdout), is written directly, in append mode, and never replaced.
class SafeFileWriter
{
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    // Opens name (relative names are in the current directory) for writing.
    bool open(const QString &name);
    bool write(const char *data, qsizetype size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Makes what was written the file's content.
    bool commit();
    // Discards what was written; any earlier file stays.
    void cancel();

    // Why the last call failed.
    QString error() const { return errorText; }

private:
    bool fail(const QString &text, int errorNumber);

    int fd = -1;
    bool direct = false;
    QByteArray targetPath;
    QByteArray tempPath;
    QString errorText;
};

// A temporary file beside a target, for a library that writes a file by its name (GDAL):
// the library writes path(), and commit renames it over the target under the same rules
// as SafeFileWriter. Devices and FIFOs are refused, since such a library may seek or
// reopen. The temporary file, and the journal files SQLite leaves beside it, are
// removed unless committed.
class ReplacementFile
{
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Checks the target and picks the temporary name, keeping the target's suffix (the
    // drivers go by it). Nothing is created yet.
    bool prepare(const QString &target);
    QString path() const;
    // Syncs the written temporary file to disk and renames it over the target.
    bool commit();
    void discard();

    QString error() const { return errorText; }

private:
    bool fail(const QString &text, int errorNumber);

    QByteArray targetPath;
    QByteArray tempPath;
    bool hadTarget = false;
    unsigned targetMode = 0;
    unsigned targetUid = 0, targetGid = 0;
    QString errorText;
};

#endif
