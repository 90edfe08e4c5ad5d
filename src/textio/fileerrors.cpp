/*
 * Turns system error numbers into Chinese reasons, reads a device under a byte cap, and decides
 * whether two paths name one file. Nothing is kept between calls. sameFile passes both names
 * through platformPath before it asks for an identity, and falls back on comparing names when
 * neither path has one.
 */
#include "fileerrors.h"

#include "texts.h"

#include <QIODevice>

#include <algorithm>
#include "common/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

QString fileErrorText(int errorNumber)
{
    if (platform::isDiskFull(errorNumber))
        return TextioTexts::tr("磁盘空间不足");
    switch (errorNumber) {
    case ENOENT:
        return TextioTexts::tr("文件或文件夹不存在");
    case EACCES:
    case EPERM:
        return TextioTexts::tr("没有权限");
    case ENOSPC:
        return TextioTexts::tr("磁盘空间不足");
    case EROFS:
        return TextioTexts::tr("文件系统只读");
    case EISDIR:
        return TextioTexts::tr("该路径是文件夹");
    case ENOTDIR:
        return TextioTexts::tr("路径中有一部分不是文件夹");
    case EIO:
        return TextioTexts::tr("输入输出错误");
    case EBADF:
        return TextioTexts::tr("文件已关闭");
    case ENAMETOOLONG:
        return TextioTexts::tr("文件名过长");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

QByteArray readAtMost(QIODevice *device, qint64 limit)
{
    constexpr qint64 piece = 1 << 20;
    QByteArray bytes;
    // With a limit of 10 and 8 bytes held, 3 more are asked for, and 11 bytes end the loop. An
    // empty read ends it too, at the end or on an error alike.
    while (bytes.size() <= limit) {
        const QByteArray more = device->read(std::min(piece, limit + 1 - qint64(bytes.size())));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    return bytes;
}

std::string platformPath(const QString &path)
{
    return platform::pathsAreUtf8() ? path.toUtf8().toStdString() : QFile::encodeName(path).toStdString();
}

bool sameFile(const QString &a, const QString &b)
{
    const platform::FileIdentity first = platform::fileIdentity(platformPath(a));
    const platform::FileIdentity second = platform::fileIdentity(platformPath(b));
    if (first.valid || second.valid)
        return first == second;
    // Neither is there yet: where each would be made.
    const auto place = [](const QString &path) {
        const QFileInfo info(path);
        // canonicalPath is empty for a folder that does not exist; without the absolute path
        // instead, equal file names in two missing folders would compare equal.
        const QString folder = info.absoluteDir().canonicalPath();
        return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
    };
    return place(a).compare(place(b), platform::namesIgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}
