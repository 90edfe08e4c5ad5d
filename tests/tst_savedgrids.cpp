// The user's saved grids as the settings keep them: two windows saving in turn, entries
// that no longer read, settings that cannot be written, many grids, and names that
// would pass for the national grid's zones.

#include "modalhelper.h"
#include "settingshelper.h"

#include "textio/gridfile.h"
#include "ui/gridsdialog.h"
#include "ui/savedgrids.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

SavedGrid gridNamed(const QString &name, double meridian = 117.25)
{
    SavedGrid grid;
    grid.definition = {meridian, false, 1.0, 0, 0, 50000, -3000000, name.toStdString()};
    return grid;
}

QSettings settings()
{
    return QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert"));
}

// The names in the settings, as another window would read them.
QStringList storedNames()
{
    QStringList names;
    for (const QString &json : settings().value(QStringLiteral("grids/list")).toStringList()) {
        const GridFile file = parseGridJson(json.toUtf8());
        names << (file.ok ? gridName(file.grid) : QStringLiteral("(unreadable)"));
    }
    return names;
}

QStringList shownNames()
{
    QStringList names;
    for (const SavedGrid &grid : SavedGrids::instance()->grids())
        names << gridName(grid);
    return names;
}

}  // namespace

class TestSavedGrids : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void twoWindowsKeepEachOthersGrids();
    void unreadableEntriesKeptAndSaid();
    void unwritableSettingsSaid();
    void manyGridsLoadWhole();
    void namesOfNationalZonesRefused_data();
    void namesOfNationalZonesRefused();

private:
    std::unique_ptr<QTemporaryDir> home;
};

void TestSavedGrids::initTestCase()
{
    home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->path()));
    closeUnexpectedDialogs();
}

void TestSavedGrids::init()
{
    forgetSettings();
    SavedGrids::instance()->reload();
}

// Each window read the list when it opened; the second's save must not drop what the
// first added since, and a removal removes only what was removed.
void TestSavedGrids::twoWindowsKeepEachOthersGrids()
{
    QVERIFY(SavedGrids::instance()->setGrids({gridNamed("甲"), gridNamed("乙")}));
    // Another window, opened before, adds 丙 and edits 乙 behind this one's back.
    QSettings other = settings();
    QStringList texts = other.value("grids/list").toStringList();
    texts[1] = QString::fromUtf8(savedGridJson(gridNamed("乙", 118.5)));
    texts << QString::fromUtf8(savedGridJson(gridNamed("丙")));
    other.setValue("grids/list", texts);
    other.sync();

    // This window adds 丁: 丙 and the other's 乙 stay.
    QVector<SavedGrid> mine = SavedGrids::instance()->grids();
    mine << gridNamed("丁");
    QVERIFY(SavedGrids::instance()->setGrids(mine));
    QCOMPARE(storedNames(), QStringList({"甲", "乙", "丙", "丁"}));
    QCOMPARE(shownNames(), storedNames());
    QCOMPARE(SavedGrids::instance()->grids()[1].definition.centralMeridian, 118.5);
    // It removes 甲 and edits 丙: only those change.
    mine = SavedGrids::instance()->grids();
    mine.remove(0);
    mine[1] = gridNamed("丙", 119.0);
    QVERIFY(SavedGrids::instance()->setGrids(mine));
    QCOMPARE(storedNames(), QStringList({"乙", "丙", "丁"}));
    QCOMPARE(SavedGrids::instance()->grids()[1].definition.centralMeridian, 119.0);
}

// An entry edited by hand until it no longer reads is kept through every save, and the
// dialog says it is there.
void TestSavedGrids::unreadableEntriesKeptAndSaid()
{
    settings().setValue("grids/list", QStringList({QString::fromUtf8(savedGridJson(gridNamed("甲"))),
                                                  QStringLiteral(R"({"name": "坏", "datum": "wgs72"})")}));
    SavedGrids::instance()->reload();
    QCOMPARE(shownNames(), QStringList({"甲"}));
    QCOMPARE(SavedGrids::instance()->unreadable().size(), 1);
    QVERIFY(SavedGrids::instance()->setGrids({gridNamed("甲"), gridNamed("乙")}));
    QCOMPARE(storedNames(), QStringList({"甲", "(unreadable)", "乙"}));

    GridsDialog dialog{SavedGrid()};
    dialog.show();
    const QLabel *broken = dialog.findChild<QLabel *>("gridBrokenLabel");
    QVERIFY(broken->isVisible());
    QVERIFY2(broken->text().contains("1 个坐标系无法读取"), qPrintable(broken->text()));
}

// A settings file that cannot be written (here a folder stands in its place, which
// stops root too): the save says so, and the dialog shows the reason.
void TestSavedGrids::unwritableSettingsSaid()
{
    const QString file = settings().fileName();
    if (settings().format() == QSettings::NativeFormat && file.startsWith(QLatin1String("\\HKEY")))
        QSKIP("the settings are the registry's, whose keys a test cannot make unwritable");
    QFile::remove(file);
    QVERIFY(QDir().mkpath(file));
    QVERIFY(!SavedGrids::instance()->setGrids({gridNamed("甲")}));
    QVERIFY2(SavedGrids::instance()->error().contains("无法保存"), qPrintable(SavedGrids::instance()->error()));

    GridsDialog dialog{SavedGrid()};
    dialog.show();
    dialog.findChild<QListWidget *>("gridListWidget")->setCurrentRow(0);
    SeenBox warned;
    onNextModal<QMessageBox>([&warned](QMessageBox *box) {
        closeNextMessageBox(&warned);  // the warning that follows the answer
        box->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(dialog.findChild<QPushButton *>("removeGridBtn"), Qt::LeftButton);
    QVERIFY(warned.shown);
    QVERIFY2(warned.text.contains("无法保存"), qPrintable(warned.text));
    QVERIFY(QDir(file).removeRecursively());
}

// 50,000 grids: every one offered, in order (their loading was quadratic in the
// names; bench figures in the README).
void TestSavedGrids::manyGridsLoadWhole()
{
    QStringList texts;
    for (int i = 0; i < 50000; ++i)
        texts << QString::fromUtf8(savedGridJson(gridNamed(QStringLiteral("工地%1").arg(i))));
    texts << texts.first();  // a name twice: the first stays
    settings().setValue("grids/list", texts);
    SavedGrids::instance()->reload();
    QCOMPARE(SavedGrids::instance()->grids().size(), 50000);
    QCOMPARE(gridName(SavedGrids::instance()->grids().last()), QString("工地49999"));
    QComboBox box;
    box.addItem("3度带");
    offerSavedGrids(&box, 1);
    QCOMPARE(box.count(), 50001);
    QCOMPARE(box.itemData(50000).toString(), QString("工地49999"));
}

// A grid named as a national zone would head its results as that zone's.
void TestSavedGrids::namesOfNationalZonesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("40带") << "40带" << true;
    QTest::newRow("spaces") << " 40 带 " << true;
    QTest::newRow("full-width") << "４０带" << true;
    QTest::newRow("3度带") << "3度带" << true;
    QTest::newRow("6°带") << "6°带" << true;
    QTest::newRow("3度分带") << "3度分带" << true;
    QTest::newRow("a site in zone 40") << "40带工地" << false;
    QTest::newRow("a site's name") << "合肥某工地" << false;
}

void TestSavedGrids::namesOfNationalZonesRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    const QString problem = savedGridProblem(gridNamed(name));
    QCOMPARE(problem.contains("像国家坐标的分带"), refused);
    QCOMPARE(parseGridJson(savedGridJson(gridNamed(name))).ok, !refused);
}

QTEST_MAIN(TestSavedGrids)
#include "tst_savedgrids.moc"
