#ifndef GKCONVERT_SURVEY_SURVEYLAYERS_H
#define GKCONVERT_SURVEY_SURVEYLAYERS_H

// The formats GDAL writes (XLSX, GeoPackage, GeoJSON, Shapefile, DXF) as layers of
// features: one writer of layers, and what each format asks of it. Not part of the
// survey unit's interface.

#include "surveywriting.h"

#include <QStringList>
#include <QTemporaryDir>

#include <ogrsf_frmts.h>

#include <vector>

// One layer of features, with geometry in one CRS or none.
struct LayerPlan {
    QByteArray name;
    int crs = 0;        // EPSG code; 0 for none, -1 for the options' local grid
    bool grid = false;  // points in grid coordinates, else longitude and latitude
    int zone = 0;       // rows of this zone only, 0 for all
};

// What a format writes beside the features every one of them has: its driver, options
// and layers, fields named its way, and its own work before and after.
class LayerFormat
{
public:
    virtual ~LayerFormat() = default;
    virtual const char *driver() const = 0;
    virtual std::vector<LayerPlan> plans(const SurveyOutput &output) const = 0;
    virtual OGRwkbGeometryType geometry() const { return wkbPoint; }
    // Options of the dataset's creation, made in scratch where they need files; false
    // with the reason when they cannot be.
    virtual bool creationOptions(const SurveyOutput &, const QTemporaryDir &, char ***, QString *) const { return true; }
    virtual char **layerOptions() const { return nullptr; }
    // Whether the features hold the table's columns, the results and the note as typed
    // fields (a drawing holds none of them).
    virtual bool fields() const { return true; }
    // A field's name as the format holds it, unique among names (the names so far).
    virtual QString fieldName(const QString &name, const QStringList &) const { return name; }
    // Whether its number fields hold a fixed count of decimals, their values' (dBASE's).
    virtual bool fixedDecimals() const { return false; }
    // Room the write needs beyond the features', checked before GDAL starts: 0 for none.
    virtual qint64 bytesAtMost(const SurveyOutput &) const { return 0; }
    // A feature for each row that gives a point, filled as fields() says; then more of
    // the row's (a label). False with the reason when one cannot be written.
    virtual void fill(OGRFeature *, const SurveyOutput &, int) const {}
    virtual bool more(OGRLayer *, const SurveyOutput &, int, const Position &, QString *) const { return true; }
    // The files the driver makes beside path, by suffix (a Shapefile's .shx, .dbf ...).
    virtual QStringList siblings() const { return {}; }
    // Work on the closed file (decimals: each field's of the first layer, -1 for text).
    virtual bool finish(const QString &, const QVector<int> &, QString *) const { return true; }
    // Whether the file is read back and its points counted before it replaces anything:
    // GDAL 3.6 reports no failed close, and XLSX and GeoJSON write on close.
    virtual bool readBack() const { return false; }
};

// Writes the output through format's driver into a temporary file beside path (and its
// siblings), then over path only when whole.
SurveyWrite writeLayers(const QString &path, const LayerFormat &format, const SurveyOutput &output,
                        const SurveyProgress &progress);

// The result datum's CRS of EPSG code, longitude and easting first.
OGRSpatialReference epsg(int code);

#endif
