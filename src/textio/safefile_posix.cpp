#include "safefile.h"

#include "fileerrors.h"
#include "texts.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isUnder(const QByteArray &path, const char *folder)
{
    return path.startsWith(folder);
}

// Whether the file's mode grants the writer a write bit. Root passes every permission
// check of the kernel; a file someone marked read-only stays so all the same.
bool hasWriteBit(const struct stat &info)
{
    const uid_t uid = ::geteuid();
    if (uid == 0)
        return (info.st_mode & 0222) != 0;
    if (info.st_uid == uid)
        return (info.st_mode & S_IWUSR) != 0;
    return true;  // groups and others: the kernel's own check (access) decides
}

// The path a link leads to, so that the link keeps pointing at the new content.
QByteArray resolved(const QByteArray &path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.constData(), buffer) ? QByteArray(buffer) : path;
}

// Where a new file at path goes: path itself, or, when path is a link that leads to no
// file yet, the name it leads to, so that the link keeps pointing at what is written
// (a link replaced by a file would leave its target stale). *loop is set for links that
// lead round in a circle, which no file can be written through.
QByteArray newFileTarget(const QByteArray &path, bool *loop)
{
    *loop = false;
    QByteArray at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(at.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return at;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(at.constData(), buffer, sizeof buffer - 1);
        if (n <= 0)
            return at;
        const QByteArray next(buffer, int(n));
        const int slash = at.lastIndexOf('/');
        at = next.startsWith('/') || slash < 0 ? next : at.left(slash + 1) + next;
    }
    *loop = true;
    return path;
}

// A name beside target that no file has yet: ".name.random.part", or with keepSuffix
// ".base-random.part.suffix", which libraries that choose a format by the suffix need
// (and GDAL's /vsizip/, which cuts a path at the first ".xlsx" in it, needs the suffix
// once only).
QByteArray temporaryName(const QByteArray &target, bool keepSuffix)
{
    const int slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    QByteArray base = target.mid(slash + 1);
    const int dot = base.lastIndexOf('.');
    QByteArray suffix;
    if (keepSuffix && dot > 0) {
        suffix = base.mid(dot);
        base.truncate(dot);
    }
    static std::mt19937 random{std::random_device{}()};
    const QByteArray tag = QByteArray::number(uint(random() % 1000000000u), 36);
    return keepSuffix ? folder + '.' + base + '-' + tag + ".part" + suffix : folder + '.' + base + '.' + tag + ".part";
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
    cancel();
    errorText.clear();
    if (name.isEmpty())
        return fail(TextioTexts::tr("文件名为空"), 0);
    const QByteArray path = QFile::encodeName(name);

    struct stat info {};
    const bool exists = ::stat(path.constData(), &info) == 0;
    if (!exists && errno == ELOOP)
        return fail(TextioTexts::tr("符号链接成环，无法写入"), 0);
    if (exists && S_ISDIR(info.st_mode))
        return fail(TextioTexts::tr("该路径是文件夹"), 0);
    // Devices, FIFOs and the names of open descriptors (/dev/stdout is a link to one,
    // which may be a regular file opened for appending) are written where they are.
    if (isUnder(path, "/dev/") || isUnder(path, "/proc/") || (exists && !S_ISREG(info.st_mode))) {
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return fail(TextioTexts::tr("无法打开文件（%1）"), errno);
        direct = true;
        return true;
    }

    if (exists && (!hasWriteBit(info) || ::access(path.constData(), W_OK) != 0))
        return fail(TextioTexts::tr("无法写入文件（%1）"), exists && !hasWriteBit(info) ? EACCES : errno);
    bool loop = false;
    targetPath = exists ? resolved(path) : newFileTarget(path, &loop);
    if (loop)
        return fail(TextioTexts::tr("符号链接成环，无法写入"), 0);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = temporaryName(targetPath, false);
        // Mode 0666 as for any new file; the umask applies.
        fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        tempPath.clear();
        if (error == ENOENT)
            return fail(TextioTexts::tr("无法创建文件（文件夹不存在）"), 0);
        return fail(TextioTexts::tr("无法创建文件（%1）"), error);
    }
    if (exists) {
        ::fchmod(fd, info.st_mode & 07777);
        if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
            // Only the owner's own files or root's can keep another owner; the content
            // matters more than the ownership.
        }
    }
    return true;
}

bool SafeFileWriter::write(const char *data, qsizetype size)
{
    if (fd < 0)
        return fail(errorText.isEmpty() ? TextioTexts::tr("文件未打开") : errorText, 0);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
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
    if (!direct && ::fdatasync(fd) != 0) {
        const int error = errno;
        cancel();
        return fail(TextioTexts::tr("保存失败（%1）"), error);
    }
    const int closed = ::close(fd);
    const int closeError = errno;
    fd = -1;
    if (closed != 0 && closeError != EINTR) {
        cancel();
        return fail(TextioTexts::tr("保存失败（%1）"), closeError);
    }
    if (!direct && ::rename(tempPath.constData(), targetPath.constData()) != 0) {
        const int error = errno;
        cancel();
        return fail(TextioTexts::tr("保存失败（%1）"), error);
    }
    tempPath.clear();
    direct = false;
    return true;
}

void SafeFileWriter::cancel()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (!tempPath.isEmpty())
        ::unlink(tempPath.constData());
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

QString ReplacementFile::path() const
{
    return QFile::decodeName(tempPath);
}

bool ReplacementFile::prepare(const QString &target)
{
    discard();
    errorText.clear();
    if (target.isEmpty())
        return fail(TextioTexts::tr("文件名为空"), 0);
    const QByteArray path = QFile::encodeName(target);
    struct stat info {};
    hadTarget = ::stat(path.constData(), &info) == 0;
    if (!hadTarget && errno == ELOOP)
        return fail(TextioTexts::tr("符号链接成环，无法写入"), 0);
    if (hadTarget && S_ISDIR(info.st_mode))
        return fail(TextioTexts::tr("该路径是文件夹"), 0);
    if (isUnder(path, "/dev/") || isUnder(path, "/proc/") || (hadTarget && !S_ISREG(info.st_mode)))
        return fail(TextioTexts::tr("不能保存到设备或管道，请选一个普通文件"), 0);
    if (hadTarget && (!hasWriteBit(info) || ::access(path.constData(), W_OK) != 0))
        return fail(TextioTexts::tr("无法写入文件（%1）"), !hasWriteBit(info) ? EACCES : errno);
    bool loop = false;
    targetPath = hadTarget ? resolved(path) : newFileTarget(path, &loop);
    if (loop)
        return fail(TextioTexts::tr("符号链接成环，无法写入"), 0);
    targetMode = info.st_mode & 07777;
    targetUid = info.st_uid;
    targetGid = info.st_gid;
    const int slash = targetPath.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : targetPath.left(slash + 1);
    if (::access(folder.constData(), W_OK) != 0)
        return fail(TextioTexts::tr("无法创建文件（%1）"), errno);
    tempPath = temporaryName(targetPath, true);
    return true;
}

bool ReplacementFile::commit()
{
    if (tempPath.isEmpty())
        return fail(errorText.isEmpty() ? TextioTexts::tr("文件未打开") : errorText, 0);
    const int fd = ::open(tempPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(TextioTexts::tr("保存失败（%1）"), errno);
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!synced)
        return fail(TextioTexts::tr("保存失败（%1）"), syncError);
    if (hadTarget) {
        ::chmod(tempPath.constData(), targetMode);
        if (::chown(tempPath.constData(), targetUid, targetGid) != 0) {
            // As for SafeFileWriter: the content matters more than the ownership.
        }
    }
    if (::rename(tempPath.constData(), targetPath.constData()) != 0)
        return fail(TextioTexts::tr("保存失败（%1）"), errno);
    tempPath.clear();
    return true;
}

void ReplacementFile::discard()
{
    if (tempPath.isEmpty())
        return;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        ::unlink((tempPath + suffix).constData());
    tempPath.clear();
}
