#ifndef GKCONVERT_TEXTIO_SYSTEMCODEC_H
#define GKCONVERT_TEXTIO_SYSTEMCODEC_H

#include <QByteArray>
#include <QString>

class QTextCodec;

// The codec of the system's default text encoding, as list and result files use it:
// the locale's on POSIX; on Windows the ANSI code page's own (GBK on a Chinese Windows),
// which, unlike Qt's codec through the system, counts the bytes that are no text in it
// instead of dropping them.
QTextCodec *systemCodec();

// Text a person reads (help, messages, reports) in the system's encoding, its lines ended
// as the system's text files end them (platform::lineEnd). A character the encoding
// lacks becomes a form it has, never "?": subscript and superscript digits their digits
// (σ₀ is σ0 in GBK), the minus sign "-", typographic quotes and dashes ASCII's; any
// other its code, "U+2080".
QByteArray readableTextBytes(const QString &text);
// The same in another encoding and with other line ends.
QByteArray readableTextBytes(const QString &text, QTextCodec *codec, const char *lineEnd);

#endif
