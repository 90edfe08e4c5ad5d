#include "jsonreader.h"

#include "fileerrors.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <vector>

QString shownValue(const QString &text)
{
    QString out;
    for (const QChar c : text.left(40)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return text.size() > 40 ? out + QStringLiteral("…") : out;
}

namespace {

int hexValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A JSON string's text, json[start, end), as the reader takes it: escapes undone, so
// that "central\u005fmeridian" and "central_meridian" are one key. The text is known to
// be valid JSON.
QString unescaped(const QByteArray &json, int start, int end)
{
    if (std::memchr(json.constData() + start, '\\', std::size_t(end - start)) == nullptr)
        return QString::fromUtf8(json.constData() + start, end - start);
    QByteArray bytes;
    QString out;
    const auto flush = [&] {
        out += QString::fromUtf8(bytes);
        bytes.clear();
    };
    for (int i = start; i < end; ++i) {
        if (json[i] != '\\') {
            bytes += json[i];
            continue;
        }
        const char e = json[++i];
        switch (e) {
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'u': {
            int unit = 0;
            for (int k = 1; k <= 4 && i + k < end; ++k)
                unit = unit * 16 + std::max(0, hexValue(json[i + k]));
            i += 4;
            flush();
            out += QChar(ushort(unit));  // surrogates pair up in the string as they came
            break;
        }
        default: bytes += e; break;  // " \\ /
        }
    }
    flush();
    return out;
}

// The first key an object of the JSON text holds twice, at any depth, as the reader
// takes keys (escapes undone); empty when none does. Linear in the text: each open
// object's keys in a hash set.
QString duplicateKeyOf(const QByteArray &json)
{
    std::vector<QSet<QString>> objects;  // the keys of each open object
    std::vector<char> open;              // '{' or '['
    int i = 0;
    const int n = json.size();
    while (i < n) {
        const char c = json[i];
        if (c == '"') {
            const int start = ++i;
            while (i < n && json[i] != '"')
                i += json[i] == '\\' ? 2 : 1;
            const int end = std::min(i, n);
            ++i;
            int j = i;
            while (j < n && (json[j] == ' ' || json[j] == '\t' || json[j] == '\n' || json[j] == '\r'))
                ++j;
            if (j < n && json[j] == ':' && !open.empty() && open.back() == '{') {
                const QString key = unescaped(json, start, end);
                QSet<QString> &keys = objects.back();
                if (keys.contains(key))
                    return key;
                keys.insert(key);
            }
            continue;
        }
        if (c == '{' || c == '[') {
            open.push_back(c);
            if (c == '{')
                objects.emplace_back();
        } else if ((c == '}' || c == ']') && !open.empty()) {
            if (open.back() == '{')
                objects.pop_back();
            open.pop_back();
        }
        ++i;
    }
    return QString();
}

}  // namespace

bool JsonReader::onlyKnownKeys(std::initializer_list<const char *> also)
{
    QSet<QString> known = asked;
    for (const char *key : also)
        known.insert(QLatin1String(key));
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (known.contains(it.key()))
            continue;
        QStringList names(known.cbegin(), known.cend());
        names.sort();
        return fail(TextioTexts::tr("不认识的键“%1”（拼写有误？这里的键是 %2）").arg(shownValue(it.key()), names.join(QStringLiteral("、"))));
    }
    return true;
}

bool parseJsonObject(const QByteArray &json, QJsonObject *object, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
        *error = TextioTexts::tr("不是 JSON（第 %1 个字符处：%2）").arg(parseError.offset).arg(parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        *error = TextioTexts::tr("JSON 不是一个对象");
        return false;
    }
    if (const QString twice = duplicateKeyOf(json); !twice.isEmpty()) {
        *error = TextioTexts::tr("“%1”出现了两次").arg(shownValue(twice));
        return false;
    }
    *object = document.object();
    return true;
}

bool readSmallFile(const QString &path, qint64 limit, const QString &tooLarge, QByteArray *bytes, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = TextioTexts::tr("文件不存在");
        return false;
    }
    if (!info.isFile()) {
        *error = TextioTexts::tr("不是普通文件");
        return false;
    }
    if (info.size() > limit) {
        *error = tooLarge;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    *bytes = readAtMost(&f, limit);
    // Checked again on what was read, because the file may have grown since its size was taken.
    if (bytes->size() > limit) {
        *error = tooLarge;
        return false;
    }
    return true;
}
