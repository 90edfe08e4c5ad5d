// Opens a survey file under a bound on this process's address space: 256 MiB above what
// it has mapped at start, less than the largest text file the reader takes (512 MiB).
// Exit 0 when the file was read, 1 when it was refused (the reason on standard error),
// and a crash when the reader asked for memory it did not need.
#include "survey/surveyio.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (argc != 2 || !statm.open(QIODevice::ReadOnly))
        return 2;
    const qint64 mapped = statm.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
    const rlim_t limit = rlim_t(mapped + (qint64(256) << 20));
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bound) != 0)
        return 2;
    const SurveyRead read = readSurveyFile(QFile::decodeName(argv[1]), 0, {});
    if (!read.ok)
        ::fputs(read.error.toLocal8Bit().append('\n').constData(), stderr);
    return read.ok ? 0 : 1;
}
