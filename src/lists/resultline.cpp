#include "resultline.h"

#include "listfile.h"
#include "listtexts.h"

#include "common/numbertext.h"

#include <QDateTime>
#include <QFile>
#include <QTextCodec>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#ifdef Q_OS_WIN
const char lineTerminator[] = "\r\n";
#else
const char lineTerminator[] = "\n";
#endif

bool isUnder(const QByteArray &path, const char *folder)
{
    return path.startsWith(folder);
}

}  // namespace

QString rejectedResultLine()
{
    return ListTexts::tr("格式错误");
}

char *writeResultLine(char *out, const GeoPoint &g)
{
    out = writeRoundedTo6(out, g.lon);
    *out++ = ' ';
    return writeRoundedTo6(out, g.lat);
}

QString formatResultLine(const GeoPoint &g)
{
    char buffer[resultLineMaxLength];
    const char *end = writeResultLine(buffer, g);
    return QString::fromLatin1(buffer, int(end - buffer));
}

QString resultFileName(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return QString::asprintf("Output%04d%02d%02d %02d%02d%02d.txt", d.year(), d.month(), d.day(), c.hour(),
                             c.minute(), c.second());
}

const char *resultLineTerminator()
{
    return lineTerminator;
}

ResultFileWriter::~ResultFileWriter()
{
    cancel();
}

bool ResultFileWriter::fail(const QString &text, int errorNumber)
{
    errorText = errorNumber ? text.arg(fileErrorText(errorNumber)) : text;
    return false;
}

bool ResultFileWriter::open(const QString &name)
{
    cancel();
    errorText.clear();
    if (name.isEmpty())
        return fail(ListTexts::tr("文件名为空"), 0);
    const QByteArray path = QFile::encodeName(name);

    struct stat info {};
    const bool exists = ::stat(path.constData(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return fail(ListTexts::tr("该路径是文件夹"), 0);
    // Devices, FIFOs and the names of open descriptors (/dev/stdout is a link to one,
    // which may be a regular file opened for appending) are written where they are.
    if (isUnder(path, "/dev/") || isUnder(path, "/proc/") || (exists && !S_ISREG(info.st_mode))) {
        fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return fail(ListTexts::tr("无法打开文件（%1）"), errno);
        direct = true;
        return true;
    }

    if (exists && ::access(path.constData(), W_OK) != 0)
        return fail(ListTexts::tr("无法写入文件（%1）"), errno);
    // A link is followed, so that it keeps pointing at the new content.
    targetPath = path;
    if (exists) {
        char resolved[PATH_MAX];
        if (::realpath(path.constData(), resolved))
            targetPath = resolved;
    }
    const int slash = targetPath.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : targetPath.left(slash + 1);
    const QByteArray base = targetPath.mid(slash + 1);
    std::random_device entropy;
    std::mt19937 random(entropy());
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = folder + '.' + base + '.' + QByteArray::number(uint(random() % 1000000000u), 36) + ".part";
        // Mode 0666 as for any new file; the umask applies.
        fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        tempPath.clear();
        if (error == ENOENT)
            return fail(ListTexts::tr("无法创建文件（文件夹不存在）"), 0);
        return fail(ListTexts::tr("无法创建文件（%1）"), error);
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

bool ResultFileWriter::write(const char *data, qsizetype size)
{
    if (fd < 0)
        return fail(errorText.isEmpty() ? ListTexts::tr("文件未打开") : errorText, 0);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            cancel();
            return fail(ListTexts::tr("写入失败（%1）"), error);
        }
        data += n;
        size -= n;
    }
    return true;
}

bool ResultFileWriter::commit()
{
    if (fd < 0)
        return fail(errorText.isEmpty() ? ListTexts::tr("文件未打开") : errorText, 0);
    if (!direct && ::fdatasync(fd) != 0) {
        const int error = errno;
        cancel();
        return fail(ListTexts::tr("保存失败（%1）"), error);
    }
    const int closed = ::close(fd);
    const int closeError = errno;
    fd = -1;
    if (closed != 0 && closeError != EINTR) {
        cancel();
        return fail(ListTexts::tr("保存失败（%1）"), closeError);
    }
    if (!direct && ::rename(tempPath.constData(), targetPath.constData()) != 0) {
        const int error = errno;
        cancel();
        return fail(ListTexts::tr("保存失败（%1）"), error);
    }
    tempPath.clear();
    direct = false;
    return true;
}

void ResultFileWriter::cancel()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (!tempPath.isEmpty())
        ::unlink(tempPath.constData());
    tempPath.clear();
    direct = false;
}

WriteResult writeResultFile(const QString &name, const QStringList &lines)
{
    WriteResult result;
    ResultFileWriter file;
    if (!file.open(name)) {
        result.error = file.error();
        return result;
    }
    QTextCodec *codec = listCodec();
    const QLatin1String terminator(lineTerminator);
    // A few thousand lines at a time: bounded memory, few calls.
    constexpr int linesPerWrite = 4096;
    for (int first = 0; first < lines.size(); first += linesPerWrite) {
        QString text;
        for (int i = first; i < lines.size() && i < first + linesPerWrite; ++i) {
            text += lines[i];
            text += terminator;
        }
        if (!file.write(codec->fromUnicode(text))) {
            result.error = file.error();
            return result;
        }
    }
    if (!file.commit()) {
        result.error = file.error();
        return result;
    }
    result.ok = true;
    return result;
}
