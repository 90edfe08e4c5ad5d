/*
 * Encodes lines of text as the bytes a file on this system would hold: an empty list gives no
 * bytes, while a filled one ends with a line end too.
 */
#include "testplatform.h"

#include "common/platform.h"

#include <QTextCodec>

namespace testplatform {

QByteArray resultFileBytes(const QStringList &lines)
{
    const QString end = QString::fromLatin1(platform::lineEnd());
    return QTextCodec::codecForLocale()->fromUnicode(lines.isEmpty() ? QString() : lines.join(end) + end);
}

QByteArray systemText(const QStringList &lines)
{
    return QTextCodec::codecForLocale()->fromUnicode(lines.isEmpty() ? QString() : lines.join('\n') + '\n');
}

}  // namespace testplatform
