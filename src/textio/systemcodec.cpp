#include "systemcodec.h"

#include "common/platform.h"

#include <QByteArray>
#include <QTextCodec>

QTextCodec *systemCodec()
{
    if (const int page = platform::ansiCodePage()) {
        const QByteArray number = QByteArray::number(page);
        for (const QByteArray &name : {"CP" + number, "windows-" + number}) {
            if (QTextCodec *codec = QTextCodec::codecForName(name))
                return codec;
        }
    }
    return QTextCodec::codecForLocale();
}
