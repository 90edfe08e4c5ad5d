#include "utf8.h"

#include <QTextCodec>

bool isValidUtf8(const QByteArray &bytes)
{
    // Most text is ASCII: only from the first other byte on is the decoder asked, so a
    // file of hundreds of megabytes is not widened into a string of twice its size.
    const char *data = bytes.constData();
    qsizetype first = 0;
    while (first < bytes.size() && uchar(data[first]) < 0x80)
        ++first;
    if (first == bytes.size())
        return true;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QTextCodec::codecForMib(106)->toUnicode(data + first, int(bytes.size() - first), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}
