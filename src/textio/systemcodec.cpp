#include "systemcodec.h"

#include "common/platform.h"

#include <QByteArray>
#include <QTextCodec>

namespace {

// The code page's codec, looked up once: the page is the system's for the process's
// life, and result lines ask for the codec one by one.
QTextCodec *codePageCodec()
{
    if (const int page = platform::ansiCodePage()) {
        const QByteArray number = QByteArray::number(page);
        for (const QByteArray &name : {"CP" + number, "windows-" + number}) {
            if (QTextCodec *codec = QTextCodec::codecForName(name))
                return codec;
        }
    }
    return nullptr;
}

}  // namespace

QTextCodec *systemCodec()
{
    static QTextCodec *const page = codePageCodec();
    return page ? page : QTextCodec::codecForLocale();
}
