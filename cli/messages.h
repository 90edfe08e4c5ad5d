#ifndef GKCONVERT_CLI_MESSAGES_H
#define GKCONVERT_CLI_MESSAGES_H

#include "common/platform.h"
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

#endif
