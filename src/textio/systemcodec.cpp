/*
 * Picks the codec of the system's text encoding and writes readable text as bytes in it.
 * systemCodec settles the codec on its first call and serves the short form of readableTextBytes,
 * which hands over to the full one. That one goes character by character, keeping what the codec
 * can encode and replacing the rest through plainForm.
 */
#include "systemcodec.h"

#include "common/platform.h"

#include <QByteArray>
#include <QTextCodec>

namespace {

// The code page's codec, looked up once: the page is the system's for the process's
// life, and result lines ask for the codec one by one.
QTextCodec *codePageCodec()
{
    // Page 0 skips the search, and a page with no codec under either name ends the same way:
    // systemCodec then takes the locale's codec.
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

namespace {

// A form of a character that a narrower encoding may have.
QString plainForm(char32_t c)
{
    static const QString subscripts = QStringLiteral("₀₁₂₃₄₅₆₇₈₉"), superscripts = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    // The digit strings hold one UTF-16 unit per digit, so the index found is the digit itself: ₂
    // is found at 2 and becomes "2".
    const QString one = QString::fromUcs4(&c, 1);
    if (const int digit = subscripts.indexOf(one); digit >= 0)
        return QString::number(digit);
    if (const int digit = superscripts.indexOf(one); digit >= 0)
        return QString::number(digit);
    switch (c) {
    case U'−': case U'‐': case U'‑': case U'‒': case U'–':
        return QStringLiteral("-");
    case U'—':
        return QStringLiteral("--");
    case U'‘': case U'’': case U'′':
        return QStringLiteral("'");
    case U'“': case U'”': case U'″':
        return QStringLiteral("\"");
    case U'·':
        return QStringLiteral(".");
    case U'…':
        return QStringLiteral("...");
    case U'σ':
        return QStringLiteral("sigma");
    case U'±':
        return QStringLiteral("+/-");
    case U'°':
        return QStringLiteral("d");
    default:
        break;
    }
    // At least four hex digits, padded with zeros: é (0xE9) gives U+00E9.
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QByteArray readableTextBytes(const QString &text)
{
    return readableTextBytes(text, systemCodec(), platform::lineEnd());
}

QByteArray readableTextBytes(const QString &text, QTextCodec *codec, const char *lineEnd)
{
    const QString end = QString::fromLatin1(lineEnd);
    QString out;
    out.reserve(text.size());
    // Whole code points, not UTF-16 halves, so a character outside the BMP is tested and replaced
    // as one.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (c == U'\n') {
            out += end;
        } else if (codec->canEncode(one)) {
            out += one;
        } else {
            // Its plain form, itself in forms the encoding has.
            const QString plain = plainForm(c);
            out += codec->canEncode(plain) ? plain : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        }
    }
    return codec->fromUnicode(out);
}
