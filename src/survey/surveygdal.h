#ifndef GKCONVERT_SURVEY_SURVEYGDAL_H
#define GKCONVERT_SURVEY_SURVEYGDAL_H

// What the survey files' reading and writing share: their texts' context and GDAL's
// error reporting and options. Not part of the survey unit's interface.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "textio/fileerrors.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>

// The survey page's texts are shown by the window, under its context.
class SurveyTexts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// A path as GDAL takes it: UTF-8 on Windows (GDAL_FILENAME_IS_UTF8), the locale's bytes
// on POSIX; what the platform's own calls take.
inline QByteArray gdalPath(const QString &path)
{
    return QByteArray::fromStdString(platformPath(path));
}

// Rows between two progress reports.
constexpr int progressEvery = 2048;

// GDAL reports through a handler of its own; here its warnings and errors are
// collected while this lives, on this thread, so that none passes unseen.
class QuietGdal
{
public:
    QuietGdal()
    {
        static const bool registered = [] {
            // GDAL finds its data (the DXF header among it) by itself on Debian, never on
            // Windows: the package puts it in share/gdal beside bin/, as it puts PROJ's.
            // GDAL takes paths in UTF-8 on both.
            const QString bundled = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/gdal");
            if (!CPLGetConfigOption("GDAL_DATA", nullptr) && QFileInfo::exists(bundled + QStringLiteral("/header.dxf")))
                CPLSetConfigOption("GDAL_DATA", QDir::cleanPath(bundled).toUtf8().constData());
            GDALAllRegister();
            return true;
        }();
        Q_UNUSED(registered);
        CPLPushErrorHandlerEx(collect, this);
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal &) = delete;
    QuietGdal &operator=(const QuietGdal &) = delete;

    // The warnings and errors reported since construction or the last forget(), the
    // first few of them joined.
    bool reported() const { return !messages.isEmpty(); }
    QString reports() const { return messages.join(QStringLiteral("；")); }
    void forget() { messages.clear(); }

    static QString lastMessage()
    {
        const QString text = QString::fromUtf8(CPLGetLastErrorMsg());
        return text.isEmpty() ? SurveyTexts::tr("未知原因") : text;
    }

private:
    static void CPL_STDCALL collect(CPLErr level, CPLErrorNum, const char *message)
    {
        auto *self = static_cast<QuietGdal *>(CPLGetErrorHandlerUserData());
        const QString text = QString::fromUtf8(message);
        if (level >= CE_Warning && self && self->messages.size() < 5 && !self->messages.contains(text))
            self->messages << text;
    }

    QStringList messages;
};

// A GDAL configuration option for as long as it lives, on this thread only.
class ConfigOption
{
public:
    ConfigOption(const char *key, const char *value) : key(key)
    {
        const char *old = CPLGetThreadLocalConfigOption(key, nullptr);
        if (old)
            previous = old;
        hadPrevious = old != nullptr;
        CPLSetThreadLocalConfigOption(key, value);
    }
    ~ConfigOption() { CPLSetThreadLocalConfigOption(key, hadPrevious ? previous.constData() : nullptr); }

private:
    const char *key;
    QByteArray previous;
    bool hadPrevious = false;
};


#endif
