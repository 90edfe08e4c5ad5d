// The safe writer on Windows: the same promises as on POSIX (safefile_posix.cpp) with
// the system's own calls. Paths are wide, so that Chinese names work in every code page;
// files are binary, so that the lines are written as given; the earlier file is
// replaced only when everything is written, by ReplaceFileW (which keeps its
// attributes) or, for a new file, MoveFileExW.
#include "safefile.h"

#include "fileerrors.h"
#include "texts.h"

#include <QFileInfo>

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace {

// Paths are held as UTF-8 bytes in this file and become UTF-16 here, just before a system call.
std::wstring wide(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8).toStdWString();
}

// What a failed Windows call means, as the errno values fileErrorText names.
int errnoOf(DWORD error)
{
    // A sharing or lock violation, a file held by another program, is reported like a missing
    // permission. Codes not listed become a general I/O error.
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

// The device names that are no files: written where they are.
bool isDevice(const QString &path)
{
    // The folder and the last suffix are dropped and case is ignored, since Windows reserves these
    // names in any folder: "C:\out\nul.txt" counts as NUL.
    const QString name = QFileInfo(path).completeBaseName().toUpper();
    return path.startsWith(QLatin1String("\\\\.\\")) || path.startsWith(QLatin1String("//./")) || name == QLatin1String("NUL")
           || name == QLatin1String("CON") || name == QLatin1String("PRN") || name == QLatin1String("AUX");
}

// The name stays in the target's folder, so that the final rename does not cross volumes. For
// "D:\out\a.xlsx" and a tag x1 it is "D:\out\.a-x1.part.xlsx" with keepSuffix, else
// "D:\out\.a.xlsx.x1.part".
QByteArray temporaryName(const QByteArray &target, bool keepSuffix)
{
    const int slash = std::max(target.lastIndexOf('/'), target.lastIndexOf('\\'));
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    QByteArray base = target.mid(slash + 1);
    const int dot = base.lastIndexOf('.');
    QByteArray suffix;
    // A dot at position 0 starts a name such as ".profile" and is no suffix.
    if (keepSuffix && dot > 0) {
        suffix = base.mid(dot);
        base.truncate(dot);
    }
    static std::mt19937 random{std::random_device{}()};
    const QByteArray tag = QByteArray::number(uint(random() % 1000000000u), 36);
    return keepSuffix ? folder + '.' + base + '-' + tag + ".part" + suffix : folder + '.' + base + '.' + tag + ".part";
}

// Puts the written temporary file in the target's place: replacing the earlier file
// (its attributes kept) or as a new one. The errno of a failure, or 0.
int replaceWith(const QByteArray &temp, const QByteArray &target, bool hadTarget)
{
    const std::wstring from = wide(temp), to = wide(target);
    if (hadTarget) {
        if (ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return 0;
    }
    // Reached for a new file, and also when ReplaceFileW failed: the plain move still puts the
    // content in place, but without carrying over the earlier file's attributes. The error
    // returned is then that of the move.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return errnoOf(GetLastError());
}

// Whether a file that exists at path may be written: not a folder, not read-only.
// The errno of the refusal, or 0; *exists is set.
int checkTarget(const QByteArray &path, bool *exists, bool *folder)
{
    // A read-only folder sets *folder and returns EACCES too, so callers test the folder first to
    // give the more exact message.
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    *exists = attributes != INVALID_FILE_ATTRIBUTES;
    *folder = *exists && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (*exists && (attributes & FILE_ATTRIBUTE_READONLY))
        return EACCES;
    return 0;
}

}  // namespace

SafeFileWriter::~SafeFileWriter()
{
    cancel();
}

bool SafeFileWriter::fail(const QString &text, int errorNumber)
{
    errorText = errorNumber ? text.arg(fileErrorText(errorNumber)) : text;
    return false;
}

bool SafeFileWriter::open(const QString &name)
{
    // A writer can be reused: a file still open from before is dropped along with its temporary
    // file.
    cancel();
    errorText.clear();
    if (name.isEmpty())
        return fail(TextioTexts::tr("文件名为空"), 0);
    const QByteArray path = name.toUtf8();
    if (isDevice(name)) {
        // No _O_CREAT, as a device is not made. With direct set there is no temporary file: commit
        // neither flushes nor renames, and cancel cannot take back what was written.
        fd = _wopen(wide(path).c_str(), _O_WRONLY | _O_APPEND | _O_BINARY);
        if (fd < 0)
            return fail(TextioTexts::tr("无法打开文件（%1）"), errno);
        direct = true;
        return true;
    }
    bool exists = false, folder = false;
    const int refused = checkTarget(path, &exists, &folder);
    if (folder)
        return fail(TextioTexts::tr("该路径是文件夹"), 0);
    if (refused)
        return fail(TextioTexts::tr("无法写入文件（%1）"), refused);
    targetPath = path;
    // _O_EXCL makes the call fail with EEXIST if the name is taken, and another name is tried, up
    // to 100 times. Any other error ends the loop, as a new name would not help.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = temporaryName(targetPath, false);
        fd = _wopen(wide(tempPath).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        // The file of this name was not created here; left set, the name would make cancel delete
        // someone else's file.
        tempPath.clear();
        if (error == ENOENT)
            return fail(TextioTexts::tr("无法创建文件（文件夹不存在）"), 0);
        return fail(TextioTexts::tr("无法创建文件（%1）"), error);
    }
    return true;
}

bool SafeFileWriter::write(const char *data, qsizetype size)
{
    // After a failed write the file is closed, so later calls land here and repeat the first
    // reason rather than "not open".
    if (fd < 0)
        return fail(errorText.isEmpty() ? TextioTexts::tr("文件未打开") : errorText, 0);
    while (size > 0) {
        // _write returns an int, so a piece is held to 1 GiB, which fits one: 3 GiB takes at least
        // three calls.
        const unsigned chunk = unsigned(std::min<qsizetype>(size, 1 << 30));
        const int n = _write(fd, data, chunk);
        if (n < 0) {
            // Saved before cancel, whose own calls may change errno.
            const int error = errno;
            cancel();
            return fail(TextioTexts::tr("写入失败（%1）"), error);
        }
        data += n;
        size -= n;
    }
    return true;
}

bool SafeFileWriter::commit()
{
    if (fd < 0)
        return fail(errorText.isEmpty() ? TextioTexts::tr("文件未打开") : errorText, 0);
    // The content must be on disk before the rename; otherwise a power cut could leave the
    // target's name on incomplete data.
    if (!direct && _commit(fd) != 0) {
        const int error = errno;
        cancel();
        return fail(TextioTexts::tr("保存失败（%1）"), error);
    }
    const int closed = _close(fd);
    const int closeError = errno;
    // Cleared even when closing failed, so that cancel does not close the descriptor a second
    // time.
    fd = -1;
    if (closed != 0) {
        cancel();
        return fail(TextioTexts::tr("保存失败（%1）"), closeError);
    }
    if (!direct) {
        // Looked up afresh, because the target may have appeared or gone since open; this decides
        // between replacing and moving.
        bool exists = false, folder = false;
        checkTarget(targetPath, &exists, &folder);
        if (const int error = replaceWith(tempPath, targetPath, exists)) {
            cancel();
            return fail(TextioTexts::tr("保存失败（%1）"), error);
        }
    }
    tempPath.clear();
    direct = false;
    return true;
}

// Closes before deleting, since Windows refuses to delete a file this process still holds open.
// Calling it again, or after commit, does nothing.
void SafeFileWriter::cancel()
{
    if (fd >= 0)
        _close(fd);
    fd = -1;
    if (!tempPath.isEmpty())
        _wunlink(wide(tempPath).c_str());
    tempPath.clear();
    direct = false;
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

bool ReplacementFile::fail(const QString &text, int errorNumber)
{
    errorText = errorNumber ? text.arg(fileErrorText(errorNumber)) : text;
    return false;
}

// Empty before a successful prepare and again after commit or discard.
QString ReplacementFile::path() const
{
    return QString::fromUtf8(tempPath);
}

bool ReplacementFile::prepare(const QString &target)
{
    discard();
    errorText.clear();
    if (target.isEmpty())
        return fail(TextioTexts::tr("文件名为空"), 0);
    if (isDevice(target))
        return fail(TextioTexts::tr("不能保存到设备或管道，请选一个普通文件"), 0);
    const QByteArray path = target.toUtf8();
    bool folder = false;
    const int refused = checkTarget(path, &hadTarget, &folder);
    if (folder)
        return fail(TextioTexts::tr("该路径是文件夹"), 0);
    if (refused)
        return fail(TextioTexts::tr("无法写入文件（%1）"), refused);
    targetPath = path;
    // The absolute path gives a relative name its folder too. The folder is merely checked for
    // existence; whether a file can be created there shows when the library writes.
    const QString parent = QFileInfo(target).absolutePath();
    if (GetFileAttributesW(parent.toStdWString().c_str()) == INVALID_FILE_ATTRIBUTES)
        return fail(TextioTexts::tr("无法创建文件（%1）"), ENOENT);
    tempPath = temporaryName(targetPath, true);
    return true;
}

// A failure here leaves the temporary file and its name in place, unlike SafeFileWriter::commit;
// discard or the destructor removes them. The library must have closed its file before this call.
bool ReplacementFile::commit()
{
    if (tempPath.isEmpty())
        return fail(errorText.isEmpty() ? TextioTexts::tr("文件未打开") : errorText, 0);
    // Opened for writing although nothing is written, because flushing needs write access. Without
    // _O_CREAT the call fails if the library produced no file.
    const int fd = _wopen(wide(tempPath).c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0)
        return fail(TextioTexts::tr("保存失败（%1）"), errno);
    const bool synced = _commit(fd) == 0;
    const int syncError = errno;
    _close(fd);
    if (!synced)
        return fail(TextioTexts::tr("保存失败（%1）"), syncError);
    bool exists = false, folder = false;
    checkTarget(targetPath, &exists, &folder);
    if (const int error = replaceWith(tempPath, targetPath, exists))
        return fail(TextioTexts::tr("保存失败（%1）"), error);
    tempPath.clear();
    return true;
}

void ReplacementFile::discard()
{
    // With an empty name the loop would go on to delete files called "-wal" or "-journal" in the
    // current directory.
    if (tempPath.isEmpty())
        return;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        _wunlink(wide(tempPath + suffix).c_str());
    tempPath.clear();
}
