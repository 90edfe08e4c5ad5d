#ifndef GKCONVERT_TEXTIO_JSONREADER_H
#define GKCONVERT_TEXTIO_JSONREADER_H

#include "texts.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <cmath>
#include <initializer_list>
#include <string_view>

// What the small JSON files users keep (parameter files, coordinate systems) are read
// with: one object, no key twice, each value checked with a Chinese message.

// A value as a message may show it: control characters (a NUL among them) as \uXXXX,
// and no more than 40 characters.
QString shownValue(const QString &text);

// The JSON text's one object: false, with the reason, for a text that is no JSON, holds
// no object, or holds a key twice in one object at any depth (Qt's reader would keep the
// last without a word, and a value given twice is no value a user meant).
bool parseJsonObject(const QByteArray &json, QJsonObject *object, QString *error);

// A regular file's bytes, of at most limit: false, with the reason (tooLarge beyond it).
bool readSmallFile(const QString &path, qint64 limit, const QString &tooLarge, QByteArray *bytes, QString *error);

// Reads an object's values, keeping the first refusal.
class JsonReader
{
public:
    explicit JsonReader(const QJsonObject &object) : object(object) {}
    QString error;

    bool has(const char *key)
    {
        asked.insert(QLatin1String(key));
        return object.contains(QLatin1String(key));
    }

    bool number(const char *key, double *value)
    {
        asked.insert(QLatin1String(key));
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined())
            return fail(TextioTexts::tr("缺少“%1”").arg(QLatin1String(key)));
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return fail(TextioTexts::tr("“%1”不是数值").arg(QLatin1String(key)));
        *value = v.toDouble();
        return true;
    }

    bool string(const char *key, QString *value)
    {
        asked.insert(QLatin1String(key));
        const QJsonValue v = object.value(QLatin1String(key));
        if (!v.isString())
            return fail(v.isUndefined() ? TextioTexts::tr("缺少“%1”").arg(QLatin1String(key))
                                        : TextioTexts::tr("“%1”不是文字").arg(QLatin1String(key)));
        *value = v.toString();
        return true;
    }

    template <typename T>
    bool key(const char *name, bool (*fromKey)(std::string_view, T *), T *value, const QString &choices)
    {
        QString s;
        if (!string(name, &s))
            return false;
        if (!fromKey(s.toStdString(), value))
            return fail(TextioTexts::tr("“%1”的值“%2”无法识别（可选 %3）").arg(QLatin1String(name), shownValue(s), choices));
        return true;
    }

    bool fail(const QString &text)
    {
        error = text;
        return false;
    }

    // Refuses, naming it, the first key of the object that no call above asked about and
    // that is not among also (keys the file holds for other readers: a fit's report).
    // A misspelt key would otherwise leave its default in force without a word
    // ("false_eastng": 500000 where 50000 was meant).
    bool onlyKnownKeys(std::initializer_list<const char *> also = {});

private:
    QJsonObject object;
    QSet<QString> asked;
};


#endif
