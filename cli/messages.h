#ifndef GKCONVERT_CLI_MESSAGES_H
#define GKCONVERT_CLI_MESSAGES_H

#include <QByteArray>
#include <QString>

#include <unistd.h>

// Messages go out in large writes: a run with millions of bad lines must not spend its
// time in one system call per message.
class Messages
{
public:
    ~Messages() { flush(); }
    void line(const QString &text)
    {
        buffer += (text + QLatin1Char('\n')).toLocal8Bit();
        if (buffer.size() > 64 * 1024)
            flush();
    }
    void flush()
    {
        qsizetype done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::write(STDERR_FILENO, buffer.constData() + done, size_t(buffer.size() - done));
            if (n <= 0)
                break;  // nowhere left to say it
            done += n;
        }
        buffer.clear();
    }

private:
    QByteArray buffer;
};

#endif
