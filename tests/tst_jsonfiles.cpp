// The small JSON files users keep, coordinate systems and parameter files, read as they
// were written: a key is one key however it is escaped, a key no reader knows is a
// mistake named, and the check for keys given twice takes time in proportion to the file.

#include "textio/gridfile.h"
#include "textio/transformfile.h"

#include <QtTest>

namespace {

const QByteArray grid = R"({"name": "工地", "datum": "cgcs2000", "central_meridian": 117.25, "scale": 1, )"
                        R"("false_easting": 50000)";
const QByteArray helmert = R"({"model": "helmert-7", "input": "xyz", "from": "beijing1954", "to": "cgcs2000", )"
                           R"("convention": "position-vector", "tx": 1, "ty": 2, "tz": 3, "rx": 0.1, "ry": 0.2, "rz": 0.3, )"
                           R"("scale_ppm": 1)";
const QByteArray similarity = R"({"model": "similarity-4", "dx": 1, "dy": 2, "scale_ppm": 3, "rotation": 4)";

}  // namespace

class TestJsonFiles : public QObject
{
    Q_OBJECT

private slots:
    void readAsWritten_data();
    void readAsWritten();
    void manyKeysInLinearTime();
};

void TestJsonFiles::readAsWritten_data()
{
    QTest::addColumn<bool>("isGrid");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("refusal");  // empty: read
    QTest::newRow("a grid as written") << true << grid + "}" << "";
    QTest::newRow("a parameter file as written") << false << helmert + "}" << "";
    QTest::newRow("a fit's report keys beside the parameters")
        << false << helmert + R"(, "sigma0": 0.01, "points": [], "warnings": [], "proj": "+proj=pipeline"})" << "";
    QTest::newRow("an escaped key given twice")
        << true << grid + R"(, "central\u005fmeridian": 120})" << "“central_meridian”出现了两次";
    QTest::newRow("an escaped parameter given twice") << false << similarity + R"(, "d\u0078": 5})" << "“dx”出现了两次";
    QTest::newRow("escapes of every kind") << true << grid + R"(, "a\"\\\/\b\f\n\r\t\u00e9": 1, "a\"\\/\b\f\n\r\té": 2})"
                                          << "出现了两次";
    QTest::newRow("a misspelt key") << true << grid + R"(, "false_eastng": 50000})" << "不认识的键“false_eastng”";
    QTest::newRow("another model's parameter") << false << similarity + R"(, "tx": 5})" << "不认识的键“tx”";
    QTest::newRow("a misspelt key in the local grid")
        << false << similarity + R"(, "local_grid": {"central_meridian": 117, "scale": 1, "false_easting": 0, )"
                                 R"("false_northing": 0, "falsenorthing": 5}})"
        << "local_grid: 不认识的键“falsenorthing”";
}

void TestJsonFiles::readAsWritten()
{
    QFETCH(bool, isGrid);
    QFETCH(QByteArray, json);
    QFETCH(QString, refusal);
    const QString error = isGrid ? parseGridJson(json).error : parseTransformationJson(json).error;
    if (refusal.isEmpty())
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(error.contains(refusal), qPrintable(error));
}

// 200,000 keys in one object, the last given twice: found (a scan that compared every
// key with every other took hours on the 64 MiB a parameter file may hold).
void TestJsonFiles::manyKeysInLinearTime()
{
    QByteArray json = similarity + ", \"points\": [{";
    for (int i = 0; i < 200000; ++i)
        json += "\"k" + QByteArray::number(i) + "\": 0, ";
    json += "\"k7\": 1}]}";
    QVERIFY2(parseTransformationJson(json).error.contains("“k7”出现了两次"), qPrintable(parseTransformationJson(json).error));
}

QTEST_APPLESS_MAIN(TestJsonFiles)
#include "tst_jsonfiles.moc"
