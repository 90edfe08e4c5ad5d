#ifndef GKCONVERT_CLI_MESSAGES_H
#define GKCONVERT_CLI_MESSAGES_H

#include "common/platform.h"
#include "textio/fileerrors.h"
#include "textio/safefile.h"
#include "textio/systemcodec.h"

#include <QByteArray>
#include <QString>

#include <cerrno>

#include <unistd.h>

// Writes bytes whole; false when the descriptor takes no more.
inline bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Text a person reads (help, messages, a report): to a console as the console's own wide
// text, else in the system's encoding with its line ends (readableTextBytes), so that it
// reads right in a GBK console, file or pipe alike.
inline bool writeReadable(int fd, const QString &text)
{
    if (platform::writeToConsole(fd, text.toUtf8().toStdString()))
        return true;
    return writeAll(fd, readableTextBytes(text));
}

// Messages go out in large writes: a run with millions of bad lines must not spend its
// time in one system call per message.
class Messages
{
public:
    ~Messages() { flush(); }
    void line(const QString &text)
    {
        buffer += text;
        buffer += QLatin1Char('\n');
        if (buffer.size() > 64 * 1024)
            flush();
    }
    void flush()
    {
        if (!buffer.isEmpty())
            writeReadable(STDERR_FILENO, buffer);  // when it fails, nowhere is left to say it
        buffer.clear();
    }

private:
    QString buffer;
};

// A command's whole output: to standard output, or to a file through the safe writer (an
// earlier file replaced only when all of it is written); false, said in messages, when
// it could not be written.
inline bool writeOutput(const QString &outputName, const QByteArray &bytes, Messages &messages)
{
    if (outputName.isEmpty()) {
        if (writeAll(STDOUT_FILENO, bytes))
            return true;
        messages.line(QStringLiteral("gkconvert-cli: 写入标准输出失败：%1").arg(fileErrorText(errno)));
        return false;
    }
    SafeFileWriter file;
    if (!file.open(outputName) || !file.write(bytes) || !file.commit()) {
        messages.line(QStringLiteral("%1: 无法写入结果文件：%2").arg(outputName, file.error()));
        return false;
    }
    return true;
}

#endif
