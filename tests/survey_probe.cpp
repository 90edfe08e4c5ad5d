// Opens a survey file under a bound on this process's address space: 256 MiB above what
// it has mapped at start, less than the largest text file the reader takes (512 MiB).
// Exit 0 when the file was read, 1 when it was refused (the reason on standard error),
// a crash when the reader asked for memory it did not need, and 3 where the system
// sets no such bound.
#include "survey/surveyio.h"

#include "testplatform.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    if (!testplatform::boundAddressSpace(qint64(256) << 20))
        return 3;
    const SurveyRead read = readSurveyFile(QFile::decodeName(argv[1]), 0, {});
    if (!read.ok)
        ::fputs(read.error.toLocal8Bit().append('\n').constData(), stderr);
    return read.ok ? 0 : 1;
}
