/*
 * Turns the bytes of a small file into one JSON object, or into a Chinese reason why not. The size
 * and kind of the file are checked before it is read. Qt then parses the text, and the raw bytes
 * are scanned for repeated keys, since the parsed object no longer shows them. The scan keeps no
 * syntax checks of its own and relies on Qt having accepted the text first.
 */
#include "jsonreader.h"

#include "fileerrors.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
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

// The first key an object of the JSON text holds twice, at any depth; empty when none
// does.
QString duplicateKeyOf(const QByteArray &json)
{
    std::vector<std::vector<QByteArray>> objects;  // the keys of each open object
    std::vector<char> open;                        // '{' or '['
    int i = 0;
    const int n = json.size();
    while (i < n) {
        const char c = json[i];
        if (c == '"') {
            const int start = ++i;
            // A backslash takes the byte after it along, so the quote in "a\"b" does not end the
            // string.
            while (i < n && json[i] != '"')
                i += json[i] == '\\' ? 2 : 1;
            const QByteArray text = json.mid(start, i - start);
            ++i;
            int j = i;
            while (j < n && (json[j] == ' ' || json[j] == '\t' || json[j] == '\n' || json[j] == '\r'))
                ++j;
            // A string is a key when a colon follows it directly inside an object; values and
            // array items fail this test.
            if (j < n && json[j] == ':' && !open.empty() && open.back() == '{') {
                std::vector<QByteArray> &keys = objects.back();
                // Each open object has its own list, so {"a":{"a":1}} passes while {"a":1,"a":2}
                // returns a.
                if (std::find(keys.begin(), keys.end(), text) != keys.end())
                    return QString::fromUtf8(text);
                keys.push_back(text);
            }
            // i already stands past the closing quote; the step at the loop's end would skip a
            // byte.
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
