// The survey page through its widgets, offscreen: open, convert in each direction and
// datum, notes, copy, paste, typing a point, save and read back with GDAL, and the bad
// files and cancelled work that must leave the table as it was.

#include "modalhelper.h"
#include "windowfixture.h"

#include "ui/columnmapping.h"
#include "ui/gridsdialog.h"
#include "ui/mainwindow.h"
#include "ui/savedgrids.h"
#include "ui/surveymodel.h"
#include "ui/surveypage.h"

#include "convertor/transformation.h"
#include "survey/surveyio.h"
#include "textio/fileerrors.h"

#include <QtTest>
#include <QAction>
#include <QUndoStack>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <tuple>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

namespace {

// TEST_DATA_DIR has to be a string literal, because it is joined to "/survey/" by adjacent-literal
// concatenation inside QStringLiteral. The closing slash lets a test append a bare file name.
const QString dataDir = QStringLiteral(TEST_DATA_DIR "/survey/");

}  // namespace

// Drives the survey page the way a user would: pick options in the combo boxes, open or type a
// table, click a button, then read the cells back from the model as display text. Each test gets
// its own window from init() and loses it in cleanup(). Whatever answers a dialog (a file choice,
// a message box, a mapping) is armed before the action that raises the dialog. The cell helpers
// address results relative to the first result column, so they hold for tables of any width.
class TestSurveyPage : public QObject, public WindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. initTestCase, init and cleanup
    // are hooks around the tests, and a slot ending in _data supplies the rows for the test of the
    // same name.
    void initTestCase();
    void init();
    void cleanup();
    void layoutAndTexts();
    void openConvertAndNotes();
    void forwardFromASecondSheet();
    void calculatorAnglesRead();
    void swappedColumnsMendedInOneEdit();
    void headerlessFileAsksForColumns();
    void copyAndCtrlC();
    void pasteFromExcel();
    void typeAPoint();
    void localGridRememberedAndConverted();
    void savedGridKeepsItsScale();
    void zoneChange();
    void gridsImportedAndExported();
    void newGridProposedFromTheTable();
    void zoneBoxHoldsChinasZonesOnly();
    void saveEveryFormat_data();
    void saveEveryFormat();
    void kmlOfBeijing1954AsksFirst();
    void badFileKeepsTheTable();
    void cancelledOpenKeepsTheTable();
    void cancelledConversionKeepsTheResults();
    void dropAFile();
    void transformsWithAParameterFile();
    void transformationThenZoneChangeInOnePass();
    void commandLineTableSavesAsThePage_data();
    void commandLineTableSavesAsThePage();
    void heightsOverAGeoidAndTheUsersGrid();

private:
    void open(const QString &path);
    // Looked up afresh on each call, so it follows the window when a test replaces or restarts it.
    // A model pointer kept across a restart would dangle.
    SurveyModel *model() const { return window->findChild<SurveyPage *>("surveyTab")->model(); }
    // Reads the display role, that is, the text as shown with its rounding and angle format, not
    // the stored number. An invalid index gives an empty string.
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    // r counts from the first result column. For a plain grid to angle conversion 0 is longitude,
    // 1 latitude, 2 the zone and 3 the note; a height among the results moves the zone and the
    // note one place right.
    QString result(int row, int r) const { return cell(row, model()->resultColumn() + r); }
    QString summary() const { return widget<QLabel>("pointSummaryLabel")->text(); }

};

void TestSurveyPage::initTestCase()
{
    // Runs once, ahead of the first init(), so the settings folder is settled before any window is
    // built.
    useOwnSettingsFolder();
}

void TestSurveyPage::init()
{
    openWindow();
    // The survey page must be the current tab: a QTabWidget hides its other pages, and the
    // isVisible() checks in the tests would then fail for every field on it.
    widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
}

// Qt Test calls this after a failed test too. SavedGrids is one shared instance that outlives the
// window, so its list is emptied here; otherwise a grid from one test would add entries to the
// zone box of the next.
void TestSurveyPage::cleanup()
{
    closeWindow();
    SavedGrids::instance()->setGrids({});
}

// The file choice is armed first because the click raises the dialog. If the file will raise a
// further dialog, such as a sheet choice or a column mapping, the caller arms that before calling
// open().
void TestSurveyPage::open(const QString &path)
{
    chooseInNextFileDialog(path);
    click("openPointsBtn");
}

void TestSurveyPage::layoutAndTexts()
{
    auto *tabs = widget<QTabWidget>("tabWidget");
    // Checked before the page is fetched: widget(2) is null when there are fewer tabs, and the
    // next line dereferences it.
    QVERIFY(tabs->count() > 2);
    QCOMPARE(tabs->widget(2)->objectName(), QString("surveyTab"));
    QCOMPARE(tabs->tabText(2), QString("正反算"));
    // The other tests choose entries by index, so these lists fix the meaning of those indexes:
    // datum 0 is 北京1954 and 2 is CGCS2000, direction 1 is angles to grid. The comparison is of
    // whole lists, so the zone box has exactly four entries while no grid is saved.
    const QList<QPair<const char *, QStringList>> combos = {
        {"datumComboBox", {"北京1954", "西安1980", "CGCS2000"}},
        {"directionComboBox", {"公里网 → 经纬度", "经纬度 → 公里网", "公里网 → 公里网（换带）"}},
        {"zoneComboBox", {"3度带", "6度带", "指定带号", "任意中央子午线"}},
        {"angleComboBox", {"十进制度", "度分秒", "度.分秒"}},
    };
    for (const auto &[name, items] : combos) {
        auto *box = widget<QComboBox>(name);
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        QCOMPARE(texts, items);
    }
    const QList<QPair<const char *, QString>> buttons = {{"openPointsBtn", "打开…"}, {"pastePointsBtn", "粘贴"},
                                                         {"convertPointsBtn", "转换"}, {"copyPointsBtn", "复制"},
                                                         {"savePointsBtn", "另存为…"}};
    for (const auto &[name, text] : buttons)
        QCOMPARE(widget<QPushButton>(name)->text(), text);
    // Web maps' coordinates are offered on CGCS2000 only.
    auto *web = widget<QComboBox>("webComboBox");
    QCOMPARE(web->count(), 5);
    widget<QComboBox>("datumComboBox")->setCurrentIndex(0);
    QVERIFY(!web->isEnabled());
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    QVERIFY(web->isEnabled());
    web->setCurrentIndex(1);
    // With a web map chosen, the column at offset 3 is headed for it, which is the place of the
    // note in a plain conversion.
    QVERIFY(model()->headerData(model()->resultColumn() + 3, Qt::Horizontal, Qt::DisplayRole).toString().contains("GCJ-02"));
    // Back to the first entry, so the checks that follow run without web map columns.
    web->setCurrentIndex(0);
    auto *spin = widget<QSpinBox>("zoneSpinBox");
    QVERIFY(!spin->isEnabled());
    // Entry 2, 指定带号, is the choice that takes a zone number; the box is checked as disabled before
    // it, enabled on it and disabled again on 6度带.
    widget<QComboBox>("zoneComboBox")->setCurrentIndex(2);
    QVERIFY(spin->isEnabled());
    widget<QComboBox>("zoneComboBox")->setCurrentIndex(1);
    QVERIFY(!spin->isEnabled());
    // An empty table to type into: the input columns and the row after them.
    QCOMPARE(model()->rowCount(), 1);
    QVERIFY(widget<QTableView>("pointTable")->model() == model());
}

void TestSurveyPage::openConvertAndNotes()
{
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    open(dataDir + "points.xlsx");
    // The table counts the points of the file, while the model's rowCount() is one more for the
    // row that takes a new point. Tests on loaded data use the first, tests on typing the second.
    QCOMPARE(model()->table().rowCount(), 6);
    QCOMPARE(model()->rowCount(), 7);  // and the row to type into
    QCOMPARE(summary(), QString("共 6 个点，尚未转换"));
    click("convertPointsBtn");
    // PROJ 9.1.1's values (cct, CGCS2000, zone 40).
    QCOMPARE(result(0, 0), QString("120.420400481"));
    QCOMPARE(result(0, 1), QString("33.222522558"));
    QCOMPARE(result(0, 2), QString("40"));
    // Rows 3 to 5 each carry a different fault. Row 4 has two notes joined by ；, yet the status
    // line below counts it once, under 境外.
    QCOMPARE(result(3, 3), QString("格式错误"));
    QCOMPARE(result(4, 3), QString("境外；横纵坐标可能颠倒"));
    QCOMPARE(result(5, 3), QString("超出本带范围"));
    QCOMPARE(summary(), QString("共 6 个点，格式错误 1，超出本带范围 1，境外 1"));
    // Results are read-only while the input cells stay editable.
    QVERIFY(!(model()->flags(model()->index(0, model()->resultColumn())) & Qt::ItemIsEditable));
    QVERIFY(model()->flags(model()->index(0, 1)) & Qt::ItemIsEditable);

    // Another datum reads the same grid tens of metres away; 度分秒 shows the angles so.
    widget<QComboBox>("datumComboBox")->setCurrentIndex(0);
    QVERIFY(result(0, 0).isEmpty());  // results of another datum are not kept
    click("convertPointsBtn");
    QCOMPARE(result(0, 0), QString("120.420390609"));
    // No new click on 转换 here: the angle choice restyles the results already held. 120.420390609°
    // leaves 0.420390609 × 60 = 25.22343654′, and 0.22343654 × 60 = 13.4062″.
    widget<QComboBox>("angleComboBox")->setCurrentIndex(1);
    QCOMPARE(result(0, 0), QString("120°25′13.4062″"));
    // The calculator's 度.分秒, with the seconds' four decimals.
    widget<QComboBox>("angleComboBox")->setCurrentIndex(2);
    // The same angle packed as degrees, two digits of minutes, then the seconds without their
    // point: 25′ and 13.4062″ give 120.25134062.
    QCOMPARE(result(0, 0), QString("120.25134062"));
}

// X and Y filled the wrong way round in named columns: most rows say so, the status
// line offers 交换X/Y列, and one undoable edit mends the table.
void TestSurveyPage::swappedColumnsMendedInOneEdit()
{
    const QString table = work->filePath("swapped.csv");
    QFile csv(table);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // In P1 and P2 the eight-digit value with the zone number 40 in front, an easting, stands
    // under X. P3 is the right way round, so two rows of three are swapped.
    csv.write("点号,X,Y\nP1,40539189,3677506\nP2,40538402,3678624\nP3,3677506,40539189\n");
    csv.close();
    open(table);
    widget<QComboBox>("datumComboBox")->setCurrentIndex(0);
    click("convertPointsBtn");
    auto *label = widget<QLabel>("pointSummaryLabel");
    QVERIFY2(label->text().contains("交换X/Y列"), qPrintable(label->text()));
    // Emits the label's signal with the link's target, in place of a mouse click on the words
    // inside the rich text.
    emit label->linkActivated("swap");
    QCOMPARE(cell(0, 1), QString("3677506"));
    QCOMPARE(cell(0, 2), QString("40539189"));
    // The edit exchanges whole columns, not just the faulty cells, so P3, which was right, now has
    // its easting under X.
    QCOMPARE(cell(2, 1), QString("40539189"));
    click("convertPointsBtn");
    QCOMPARE(result(0, 0), QString("120.420390609"));
    QVERIFY(!label->text().contains("交换X/Y列"));
    // The undo stack holds conversion, swap, conversion, with the newest on top. Two steps back
    // therefore pass the second conversion and then the swap, and both columns read as they did in
    // the file.
    model()->undoStack()->undo();  // the conversion
    model()->undoStack()->undo();  // the swap
    QCOMPARE(cell(0, 1), QString("40539189"));
    QCOMPARE(cell(2, 1), QString("3677506"));
}

// A table of angles keyed DD.MMSS: read as such, and converted as the same 度分秒.
void TestSurveyPage::calculatorAnglesRead()
{
    const QString table = work->filePath("ddmmss.csv");
    QFile csv(table);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // P1 is P2 in DD.MMSS with its last zero dropped: 117.153 stands for 117.1530, that is
    // 117°15′30″, and 31.502 for 31°50′20″. P4 is P1 in full-width digits, P5 is P2 with the units
    // in Chinese. P3 has 60 minutes, which is fine as a decimal degree and wrong as DD.MMSS.
    csv.write("点号,经度,纬度\nP1,117.153,31.502\nP2,117°15′30″,31°50′20″\nP3,117.6000,31.5\n"
              "P4,１１７.１５３,３１.５０２\nP5,117度15分30秒,31度50分20秒\n");
    csv.close();
    open(table);
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    // Nobody chose the direction: opening a table headed 经度 and 纬度 switched it to angles to grid.
    QCOMPARE(widget<QComboBox>("directionComboBox")->currentIndex(), 1);
    click("convertPointsBtn");
    // Taken while the angle choice is still the starting one. It serves as the reference for the
    // rows that depend on the choice, so the test needs no computed coordinates.
    const QString marked = result(1, 0) + " " + result(1, 1);  // read as 度分秒 whatever the choice
    QCOMPARE(result(4, 0) + " " + result(4, 1), marked);        // the marks typed in Chinese
    widget<QComboBox>("angleComboBox")->setCurrentIndex(2);
    // The choice changes how the input P1 and P4 is read, not just how results look, so the table
    // is converted again before they are compared.
    click("convertPointsBtn");
    QCOMPARE(result(0, 0) + " " + result(0, 1), marked);
    // Either wording is accepted for the 60 minutes of P3; the point is that the row is marked and
    // not converted silently.
    QVERIFY2(result(2, 3).contains("格式错误") || result(2, 3).contains("超出范围"), qPrintable(result(2, 3)));
    // Full-width digits read in DD.MMSS as in 度分秒.
    QCOMPARE(result(3, 0) + " " + result(3, 1), marked);
}

void TestSurveyPage::forwardFromASecondSheet()
{
    // Armed before open(), since the workbook has two sheets and the page asks which one to read.
    // The answer is given as the sheet's name.
    onNextModal<QInputDialog>([](QInputDialog *dialog) {
        dialog->setTextValue("坐标");
        dialog->accept();
    });
    open(dataDir + "two-sheets.ods");
    QCOMPARE(widget<QComboBox>("directionComboBox")->currentIndex(), 1);  // the columns are angles
    QCOMPARE(model()->table().rowCount(), 2);
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    click("convertPointsBtn");
    // The inverse of the first point in openConvertAndNotes(): its angles come back to the same
    // millimetre, with the zone number 40 in front of the easting.
    QCOMPARE(result(0, 0), QString("3677506.000"));
    QCOMPARE(result(0, 1), QString("40539189.000"));
    // 121°30′00″ in its 3-degree zone: on the boundary, the zone east of it.
    QCOMPARE(result(1, 2), QString("41"));
    widget<QComboBox>("zoneComboBox")->setCurrentIndex(1);
    click("convertPointsBtn");
    // In 6-degree zones the same longitude is well inside: zone 21 covers 120° to 126°.
    QCOMPARE(result(1, 2), QString("21"));
}

void TestSurveyPage::headerlessFileAsksForColumns()
{
    bool asked = false;
    onNextModal<ColumnMappingDialog>([&](ColumnMappingDialog *dialog) {
        // The flag proves that the dialog came up; without it the test would also pass if the
        // columns were guessed without a question. The mapping is accepted as proposed.
        asked = true;
        dialog->accept();
    });
    open(dataDir + "gbk-no-header.txt");
    QVERIFY(asked);
    // The name is stored in GBK in the file, so a reader that took the wrong encoding would show
    // other characters here.
    QCOMPARE(cell(0, 0), QString("测点一"));
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    click("convertPointsBtn");
    QCOMPARE(result(0, 0), QString("120.420400481"));
}

void TestSurveyPage::copyAndCtrlC()
{
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    open(dataDir + "points.csv");
    click("convertPointsBtn");
    auto *table = widget<QTableView>("pointTable");
    table->selectRow(0);
    click("copyPointsBtn");
    // One selected row still brings the header line with it. The empty note leaves a tab before
    // the line end, which keeps the columns aligned when the text is pasted into a sheet.
    const QString expected = "点号\tX\tY\tH\t编码\t经度\t纬度\t带号\t转换备注\n"
                             "K1\t3677506.000\t40539189.000\t12.5\tJD\t120.420400481\t33.222522558\t40\t\n";
    QCOMPARE(QApplication::clipboard()->text(), expected);
    // Emptied so that the check after Ctrl+C can't pass on the text the button left there.
    QApplication::clipboard()->clear();
    // The shortcut goes to the table, so it takes the focus from the button first.
    table->setFocus();
    QTest::keySequence(table, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void TestSurveyPage::pasteFromExcel()
{
    // Spreadsheet text as it arrives on the clipboard: tabs between cells and CRLF after each row.
    // The line end must not stick to the last latitude, or that cell would be no number.
    QApplication::clipboard()->setText("点名\t经度\t纬度\r\nG1\t120.420400481\t33.222522558\r\n");
    click("pastePointsBtn");
    QCOMPARE(model()->table().rowCount(), 1);
    QCOMPARE(widget<QComboBox>("directionComboBox")->currentIndex(), 1);
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    click("convertPointsBtn");
    QCOMPARE(result(0, 1), QString("40539189.000"));
}

void TestSurveyPage::typeAPoint()
{
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    // The empty table has 点号, X, Y, H; the last row takes a new point.
    QVERIFY(model()->setData(model()->index(0, 1), "3677506", Qt::EditRole));
    QCOMPARE(model()->rowCount(), 2);
    QVERIFY(model()->setData(model()->index(0, 2), "40539189", Qt::EditRole));
    click("convertPointsBtn");
    QCOMPARE(result(0, 0), QString("120.420400481"));
    // An edit after the conversion converts its row again.
    QVERIFY(model()->setData(model()->index(0, 2), "40538402", Qt::EditRole));
    QCOMPARE(result(0, 0), QString("120.411958120"));  // PROJ 9.1.1 (cct)
    QCOMPARE(summary(), QString("共 1 个点"));
}

// A city grid: its own meridian in 度分秒, a projection surface at 45 m; the scale
// follows from the table's mean latitude, the deformation there is nil, and the grid is
// there again at the next start.
void TestSurveyPage::localGridRememberedAndConverted()
{
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    widget<QComboBox>("directionComboBox")->setCurrentIndex(1);
    // Entry 3, 任意中央子午线, brings up the meridian and height fields that are checked just below.
    widget<QComboBox>("zoneComboBox")->setCurrentIndex(3);
    auto *meridian = widget<QLineEdit>("centralMeridianEdit");
    auto *height = widget<QLineEdit>("projectionHeightEdit");
    QVERIFY(meridian->isVisible() && height->isVisible());
    meridian->setText("120°30′");
    height->setText("45");
    // setText() does not emit editingFinished(), which a user causes by leaving the field, so the
    // signal is sent by hand.
    emit meridian->editingFinished();
    // With angles to grid the empty table takes longitude in column 1 and latitude in column 2.
    // The point lies on the 120.5° meridian at the height of the projection surface.
    QVERIFY(model()->setData(model()->index(0, 1), "120.5", Qt::EditRole));
    QVERIFY(model()->setData(model()->index(0, 2), "31.2", Qt::EditRole));
    QVERIFY(model()->setData(model()->index(0, 3), "45", Qt::EditRole));
    click("convertPointsBtn");
    QCOMPARE(model()->headerData(model()->resultColumn() + 2, Qt::Horizontal, Qt::DisplayRole).toString(),
             QString("长度变形(mm/km)"));
    // The scale lifts the ellipsoid to the surface: 45 m over a radius of about 6368 km is
    // 0.00000707, hence k = 1.00000707 at this latitude.
    QCOMPARE(result(0, 0), QString("3453172.962"));  // cct: +proj=tmerc +lon_0=120.5 +k=1.000007066369 +ellps=GRS80
    // On the meridian itself the easting is just the false easting, without a zone number in
    // front, because a grid of one's own has no zone.
    QCOMPARE(result(0, 1), QString("500000.000"));
    // The scale raised for 45 m and the reduction of a point at 45 m cancel out, which leaves 0.00
    // mm per km.
    QCOMPARE(result(0, 2), QString("0.00"));
    QVERIFY2(summary().contains("参考纬度") && summary().contains("k₀ = 1.00000706"), qPrintable(summary()));

    // A meridian that is no angle is refused with the reason.
    meridian->setText("东经120");
    emit meridian->editingFinished();
    SeenBox box;
    closeNextMessageBox(&box);
    click("convertPointsBtn");
    QVERIFY(box.shown);
    QVERIFY2(box.text.contains("中央子午线“东经120”"), qPrintable(box.text));

    // The next start: the same options, the same grid.
    window = std::make_unique<MainWindow>();
    window->show();
    // The text that was refused is remembered as typed, not replaced by the last meridian that
    // worked.
    QCOMPARE(widget<QLineEdit>("centralMeridianEdit")->text(), QString("东经120"));
    QCOMPARE(widget<QLineEdit>("projectionHeightEdit")->text(), QString("45"));
    QCOMPARE(widget<QComboBox>("datumComboBox")->currentIndex(), 2);
    QCOMPARE(widget<QComboBox>("directionComboBox")->currentIndex(), 1);
    QCOMPARE(widget<QComboBox>("zoneComboBox")->currentIndex(), 3);
}

// A construction grid defined once, as the dialog takes it: its k0 comes from its
// projection height at its B0 and stays so for every table, whatever their latitudes
// (the values are the command line's --grid, which cli_test holds against PROJ).
void TestSurveyPage::savedGridKeepsItsScale()
{
    SavedGrid proposal;
    proposal.definition.fromHeight = true;
    // NAN stands for a meridian not yet given; the field for it is filled in below.
    proposal.definition.centralMeridian = NAN;
    proposal.definition.referenceLatitude = 31.839051593;  // a table's mean latitude
    GridEditDialog edit(proposal);
    // Fills the dialog by object name. The dialog is never shown, so the label and accept() below
    // work from the fields' text alone.
    const auto field = [&](const char *name, const QString &text) { edit.findChild<QLineEdit *>(name)->setText(text); };
    field("gridNameEdit", "合肥某工地");
    field("gridMeridianEdit", "117°15′");
    field("gridHeightEdit", "60");
    field("gridFalseEastingEdit", "50000");
    field("gridFalseNorthingEdit", "-3000000");
    // Follows from the text just typed: 60 m over a radius of about 6369 km is 0.0000094212.
    QCOMPARE(edit.findChild<QLabel *>("gridScaleLabel")->text(), QString("k₀ = 1.0000094212"));
    edit.accept();
    // accept() can decline bad input and leave the dialog open, so the result code is checked
    // before the grid is taken from it.
    QCOMPARE(edit.result(), int(QDialog::Accepted));
    SavedGrids::instance()->setGrids({edit.grid()});

    auto *zone = widget<QComboBox>("zoneComboBox");
    // Saved grids follow the four fixed entries, so the first is at index 4. The window was
    // already open, so the box has followed the change to the shared list.
    QCOMPARE(zone->itemText(4), QString("坐标系：合肥某工地"));
    widget<QComboBox>("directionComboBox")->setCurrentIndex(1);
    zone->setCurrentIndex(4);
    // Choosing the grid also sets the datum, since a grid is defined on one.
    QCOMPARE(widget<QComboBox>("datumComboBox")->currentText(), QString("CGCS2000"));
    QVERIFY(!widget<QLineEdit>("centralMeridianEdit")->isVisible());
    // Two tables, one in the south of the site and one 170 km north: the same k0.
    QStringList scales;
    // Both passes write into row 0, so the second replaces the first point. For the first, 117.2°
    // is 0.05° west of the meridian, about 4775 m: 50000 − 4775.258 = 45224.742. The false
    // northing of −3000000 brings X down to six digits.
    for (const auto &[lon, lat, x, y] : {std::tuple("117.2", "31.0", "431007.720", "45224.742"),
                                         std::tuple("117.4", "32.5", "597341.838", "64096.654")}) {
        QVERIFY(model()->setData(model()->index(0, 1), lon, Qt::EditRole));
        QVERIFY(model()->setData(model()->index(0, 2), lat, Qt::EditRole));
        click("convertPointsBtn");
        QCOMPARE(result(0, 0), QString(x));
        QCOMPARE(result(0, 1), QString(y));
        // section() returns what follows the first "k₀ = " up to the end of the text, so the
        // comparison also needs the scale to stand last in the status line.
        scales << summary().section("k₀ = ", 1);
    }
    QCOMPARE(scales, QStringList({"1.0000094212", "1.0000094212"}));
    QVERIFY2(summary().contains("坐标系“合肥某工地”"), qPrintable(summary()));

    // The next start: the grid, chosen by its name.
    restartWindow();
    QCOMPARE(widget<QComboBox>("zoneComboBox")->currentText(), QString("坐标系：合肥某工地"));
}

// 换带 on the page: grid rows onto one zone, with the zone in the results' headers, or onto
// a saved grid; a saved grid of another datum is refused (values: PROJ's cs2cs, and the
// command line's --to-grid, which cli_test holds against PROJ).
void TestSurveyPage::zoneChange()
{
    SavedGrid hefei;
    // The same grid as in savedGridKeepsItsScale(): meridian 117°15′, 60 m height, false easting
    // 50000 and false northing −3000000.
    hefei.definition = {117.25, true, 1.0, 60, 31.839051593, 50000, -3000000, "合肥某工地"};
    SavedGrid beijing = hefei;
    beijing.datum = Datum::Beijing1954;
    beijing.definition.name = "北京1954 工地";
    // The order matters: the target box lists saved grids after its three fixed entries, so hefei
    // is index 3 and beijing index 4 below.
    SavedGrids::instance()->setGrids({hefei, beijing});
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    widget<QComboBox>("directionComboBox")->setCurrentIndex(2);
    auto *target = widget<QComboBox>("targetComboBox");
    QVERIFY(target->isVisible() && !widget<QComboBox>("webComboBox")->isVisible());
    target->setCurrentIndex(2);
    widget<QSpinBox>("targetZoneSpinBox")->setValue(40);
    // The easting reads as zone 39 and then 487352.517, just west of 117°. In zone 40, whose
    // meridian is 120°, the same point is nearly 300 km west, hence 40203335.747.
    QVERIFY(model()->setData(model()->index(0, 1), "3524837.028", Qt::EditRole));
    QVERIFY(model()->setData(model()->index(0, 2), "39487352.517", Qt::EditRole));
    click("convertPointsBtn");
    QCOMPARE(model()->headerData(model()->resultColumn(), Qt::Horizontal, Qt::DisplayRole).toString(), QString("40带 X（北坐标）"));
    QCOMPARE(result(0, 0), QString("3529112.448"));
    QCOMPARE(result(0, 1), QString("40203335.747"));
    QCOMPARE(result(0, 2), QString("40"));

    target->setCurrentIndex(3);
    // Changed after the target, so both the new grid and the new point enter the next conversion.
    // On this grid the coordinates have no zone number in front.
    QVERIFY(model()->setData(model()->index(0, 1), "3524726.049", Qt::EditRole));
    QVERIFY(model()->setData(model()->index(0, 2), "39504743.722", Qt::EditRole));
    click("convertPointsBtn");
    QCOMPARE(model()->headerData(model()->resultColumn(), Qt::Horizontal, Qt::DisplayRole).toString(),
             QString("合肥某工地 X（北坐标）"));
    QCOMPARE(result(0, 0), QString("524775.574"));
    QCOMPARE(result(0, 1), QString("31080.724"));

    // beijing differs from the table by its datum. A zone change has no datum shift in it, so the
    // request must end in a message and not in coordinates.
    target->setCurrentIndex(4);
    SeenBox box;
    closeNextMessageBox(&box);
    click("convertPointsBtn");
    QVERIFY(box.shown);
    QVERIFY2(box.text.contains("换带只在同一基准之内"), qPrintable(box.text));
}

// 工具 → 坐标系…: a grid file imported joins the list and the pages' boxes; exported, it
// is the same definition; a file that is no grid is refused with its reason.
void TestSurveyPage::gridsImportedAndExported()
{
    QTemporaryDir dir;
    const QString in = dir.filePath("hefei.json"), out = dir.filePath("exported.json"), bad = dir.filePath("bad.json");
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"name": "合肥某工地", "datum": "cgcs2000", "central_meridian": 117.25,
                  "projection_height": 60, "reference_latitude": 31.839051593,
                  "false_easting": 50000, "false_northing": -3000000})");
    // Closed so that the text is on disk before the dialog reads it.
    file.close();
    QFile badFile(bad);
    QVERIFY(badFile.open(QIODevice::WriteOnly));
    badFile.write(R"({"name": "x", "datum": "cgcs2000", "central_meridian": 117.25, "scale": 2})");
    badFile.close();
    SeenBox refused;
    // The handler runs while the grid dialog is open, and each press raises a dialog of its own.
    // Each answer is therefore armed just before its press, and the last press needs two: the file
    // to choose and the message box to close.
    onNextModal<GridsDialog>([&](GridsDialog *dialog) {
        const auto press = [&](const char *name) { dialog->findChild<QPushButton *>(name)->click(); };
        chooseInNextFileDialog(in);
        press("importGridBtn");
        chooseInNextFileDialog(out);
        press("exportGridBtn");
        chooseInNextFileDialog(bad);
        closeNextMessageBox(&refused);
        press("importGridBtn");
        // The imported grid is expected to stay although the dialog is closed with reject(): an
        // import takes effect at once.
        dialog->reject();
    });
    window->findChild<QAction *>("gridsAction")->trigger();
    // One grid, not two: the refused file left nothing behind.
    QCOMPARE(SavedGrids::instance()->grids().size(), 1);
    QCOMPARE(widget<QComboBox>("zoneComboBox")->itemText(4), QString("坐标系：合肥某工地"));
    // Index 3 here against 4 above, because this page's box has one fixed entry less in front of
    // the saved grids.
    QCOMPARE(widget<QComboBox>("transformZoneComboBox")->itemText(3), QString("坐标系：合肥某工地"));
    const GridFile exported = readGridFile(out);
    QVERIFY2(exported.ok, qPrintable(exported.error));
    // Both files are read back and written out again by the same function, so differences in
    // spacing or key order between them don't count.
    QCOMPARE(savedGridJson(exported.grid), savedGridJson(readGridFile(in).grid));
    QVERIFY2(refused.shown && refused.text.contains("比例 k₀“2”"), qPrintable(refused.text));
}

// A grid first defined from a table: 新建… starts from 任意中央子午线's meridian and height,
// and proposes the table's mean latitude as B0.
void TestSurveyPage::newGridProposedFromTheTable()
{
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    widget<QComboBox>("directionComboBox")->setCurrentIndex(1);
    widget<QComboBox>("zoneComboBox")->setCurrentIndex(3);
    widget<QLineEdit>("centralMeridianEdit")->setText("117°15′");
    widget<QLineEdit>("projectionHeightEdit")->setText("60");
    emit widget<QLineEdit>("centralMeridianEdit")->editingFinished();
    // Row 1 exists only once row 0 has been filled, so the points go in from the top. Their mean
    // latitude is (31.5 + 32.0) / 2 = 31.75°, that is 31°45′.
    for (const auto &[row, lat] : {std::pair(0, "31.5"), std::pair(1, "32.0")}) {
        QVERIFY(model()->setData(model()->index(row, 1), "117.3", Qt::EditRole));
        QVERIFY(model()->setData(model()->index(row, 2), lat, Qt::EditRole));
    }
    QStringList proposed;
    onNextModal<GridsDialog>([&](GridsDialog *dialog) {
        // Armed from inside the outer handler, because the edit dialog opens on top of the list
        // dialog when 新建… is clicked.
        onNextModal<GridEditDialog>([&](GridEditDialog *edit) {
            for (const char *name : {"gridMeridianEdit", "gridHeightEdit", "gridLatitudeEdit"})
                proposed << edit->findChild<QLineEdit *>(name)->text();
            edit->reject();
        });
        dialog->findChild<QPushButton *>("newGridBtn")->click();
        dialog->reject();
    });
    window->findChild<QAction *>("gridsAction")->trigger();
    // The meridian comes back in the dialog's own form, with five decimals of seconds, whatever
    // the user typed on the page.
    QCOMPARE(proposed, QStringList({"117°15′00.00000″", "60", "31°45′00.00000″"}));
    // The proposal was turned down in the edit dialog, so nothing may have been saved.
    QCOMPARE(SavedGrids::instance()->grids().size(), 0);
}

void TestSurveyPage::zoneBoxHoldsChinasZonesOnly()
{
    auto *spin = widget<QSpinBox>("zoneSpinBox");
    // The range joins two numberings: 13 to 23 are the 6-degree zones and 25 to 45 the 3-degree
    // zones. 24 lies between them and belongs to neither.
    QCOMPARE(spin->minimum(), 13);
    QCOMPARE(spin->maximum(), 45);
    spin->setValue(23);
    // Stepping jumps the gap in both directions, from 23 to 25 and back.
    spin->stepBy(1);
    QCOMPARE(spin->value(), 25);
    spin->stepBy(-1);
    QCOMPARE(spin->value(), 23);
    QLineEdit *edit = spin->findChild<QLineEdit *>();
    QVERIFY(edit);
    spin->setValue(40);
    // The typed digits must replace the 40; otherwise they would be added to it, and the box would
    // refuse the text for another reason than the one tested.
    edit->selectAll();
    QTest::keyClicks(edit, "24");
    QTest::keyClick(edit, Qt::Key_Enter);
    QCOMPARE(spin->value(), 40);  // 24 is no zone of China: not taken
}

void TestSurveyPage::saveEveryFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("features");
    // The tables keep all six rows of the file, while the CASS file and the map formats hold four
    // points. DXF counts 4 × 2 = 8 entities.
    QTest::newRow("CSV") << "out.csv" << 6;
    QTest::newRow("XLSX") << "out.xlsx" << 6;
    QTest::newRow("CASS") << "out.dat" << 4;
    QTest::newRow("DXF") << "out.dxf" << 8;  // a point and a label each
    QTest::newRow("GeoPackage") << "out.gpkg" << 4;
    QTest::newRow("KML") << "out.kml" << 4;
    QTest::newRow("GeoJSON") << "out.geojson" << 4;
    QTest::newRow("Shapefile") << "out.shp" << 4;
}

void TestSurveyPage::saveEveryFormat()
{
    QFETCH(QString, name);
    QFETCH(int, features);
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    open(dataDir + "points.csv");
    click("convertPointsBtn");
    const QString path = work->filePath(name);
    chooseInNextFileDialog(path);
    click("savePointsBtn");
    QVERIFY(QFileInfo::exists(path));
    // The CASS file is read as plain text, one point per line, so its line ends are counted. Each
    // line, the last included, needs its line end for the count to fit.
    if (name.endsWith(".dat")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), features);
        return;
    }
    // Drivers must be registered before GDALDataset::Open(), and doing so again in a later row of
    // the test is harmless.
    GDALAllRegister();
    GDALDatasetUniquePtr back(GDALDataset::Open(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    QVERIFY(back);
    // Counts the first layer alone, so the points of one file must all be in one layer.
    QCOMPARE(int(back->GetLayer(0)->GetFeatureCount()), features);
}

// KML and GeoJSON are WGS84: points of Beijing 1954 would lie tens of metres off, and
// are not written without saying so.
void TestSurveyPage::kmlOfBeijing1954AsksFirst()
{
    // The datum is not chosen here: the test relies on the page starting on 北京1954.
    open(dataDir + "points.csv");
    click("convertPointsBtn");
    const QString path = work->filePath("bj.kml");
    SeenBox box;
    chooseInNextFileDialog(path);
    // The answer matters, so a particular button is pressed rather than the box simply closed. 否
    // must leave no file behind, 是 must write it.
    onNextModal<QMessageBox>([&](QMessageBox *question) {
        box.shown = true;
        box.text = question->text();
        question->button(QMessageBox::No)->click();
    });
    click("savePointsBtn");
    QVERIFY(box.shown);
    QVERIFY2(box.text.contains("数十米") && box.text.contains("WGS84"), qPrintable(box.text));
    QVERIFY(!QFileInfo::exists(path));

    // Each armed answer serves one dialog, so the file choice is armed again for the second
    // attempt.
    chooseInNextFileDialog(path);
    onNextModal<QMessageBox>([](QMessageBox *question) { question->button(QMessageBox::Yes)->click(); });
    click("savePointsBtn");
    QVERIFY(QFileInfo::exists(path));
}

void TestSurveyPage::badFileKeepsTheTable()
{
    open(dataDir + "points.csv");
    const QString bad = work->filePath("broken.xlsx");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Begins with the signature of a ZIP archive, which an xlsx file is, and then breaks off. It
    // passes as a workbook at first sight and fails when its contents are read.
    file.write("PK\x03\x04 cut short");
    file.close();
    SeenBox box;
    closeNextMessageBox(&box);
    open(bad);
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("警告"));
    QVERIFY2(box.text.contains("broken.xlsx") && box.text.contains("无法打开表格"), qPrintable(box.text));
    // The earlier table is still there in full: a file replaces it only after it has been read
    // successfully.
    QCOMPARE(model()->table().rowCount(), 6);
    QCOMPARE(cell(0, 0), QString("K1"));
}

void TestSurveyPage::cancelledOpenKeepsTheTable()
{
    open(dataDir + "points.csv");
    QByteArray big = "点号,X,Y\n";
    // Large enough for the reading to last until the progress dialog appears and can be cancelled;
    // the check of the flag below fails if it never did.
    for (int i = 0; i < 250000; ++i)
        big += "P" + QByteArray::number(i) + ",3677506.000," + QByteArray::number(40539189 + i % 1000) + ".000\n";
    const QString path = work->filePath("big.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(big);
    file.close();
    bool cancelled = false;
    cancelNextProgress(&cancelled);
    open(path);
    QVERIFY(cancelled);
    QCOMPARE(model()->table().rowCount(), 6);
    // Opened again without a cancel, which shows that the first attempt stopped because of the
    // cancel and not because of the file.
    open(path);
    QCOMPARE(model()->table().rowCount(), 250000);
}

void TestSurveyPage::cancelledConversionKeepsTheResults()
{
    QString text = "点号\tX\tY\n";
    for (int i = 0; i < 250000; ++i)
        text += QStringLiteral("P%1\t3677506\t%2\n").arg(i).arg(40539189 + i % 1000);
    QApplication::clipboard()->setText(text);
    click("pastePointsBtn");
    QCOMPARE(model()->table().rowCount(), 250000);
    bool cancelled = false;
    cancelNextProgress(&cancelled);
    click("convertPointsBtn");
    QVERIFY(cancelled);
    // The table had no results before the conversion, so it must have none after the cancel: the
    // part already worked out is not shown.
    QVERIFY(model()->results().empty());
    click("convertPointsBtn");
    QCOMPARE(int(model()->results().size()), 250000);
    // The last row is looked at so that a conversion that stopped short can't pass on its count
    // alone.
    QCOMPARE(result(249999, 2), QString("40"));
}

void TestSurveyPage::dropAFile()
{
    auto *page = window->findChild<SurveyPage *>("surveyTab");
    // Both events below keep a pointer to this object, so it has to outlive them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dataDir + "cass.dat")});
    // Qt offers a drop only to a widget that accepted the drag, so the entering event is sent and
    // checked first. The events go straight to the page, without a real drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &drop);
    QCOMPARE(model()->table().rowCount(), 2);
    QCOMPARE(cell(0, 0), QString("C1"));
}

// This macro defines main(); the member functions after it are ordinary definitions of the class
// declared above. The moc file is included at the very end because a class with Q_OBJECT lives in
// this source file.
QTEST_MAIN(TestSurveyPage)
// A parameter file moves a Beijing 1954 table to CGCS2000 in one step: the results are
// the transformation's, named with their datum, the note names the file, and a
// GeoPackage holds them in CGCS2000's own zone CRS.
void TestSurveyPage::transformsWithAParameterFile()
{
    const QString params = work->filePath("bj54-cgcs2000.json");
    QFile json(params);
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(R"({"model": "helmert-7", "input": "grid", "from": "beijing1954", "to": "cgcs2000",
        "convention": "position-vector", "tx": 31.4, "ty": -144.3, "tz": -74.8, "rx": 0, "ry": 0, "rz": 0.814,
        "scale_ppm": -0.38})");
    json.close();
    const QString table = work->filePath("bj54.csv");
    QFile csv(table);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("点号,X,Y,H\nP1,3648349.900,40510368.281,34.482\nP2,3648710.248,40529663.630,15.859\n");
    csv.close();
    open(table);
    // Deliberately not the source datum of the parameter file, for the refusal checked below.
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    // Ticking the box asks for the parameter file when none is chosen yet, so the answer is armed
    // first. The tick is a real mouse click because setChecked() would not emit clicked().
    chooseInNextFileDialog(params);
    QTest::mouseClick(widget<QCheckBox>("useParamsCheckBox"), Qt::LeftButton);
    QVERIFY(widget<QCheckBox>("useParamsCheckBox")->isChecked());
    QCOMPARE(widget<QLabel>("paramsFileLabel")->text(), QString("bj54-cgcs2000.json"));
    // The file's source is Beijing 1954: a CGCS2000 table is refused.
    SeenBox box;
    closeNextMessageBox(&box);
    click("convertPointsBtn");
    QVERIFY2(box.text.contains("源基准是北京1954"), qPrintable(box.text));
    QVERIFY(model()->results().empty());

    widget<QComboBox>("datumComboBox")->setCurrentIndex(0);
    click("convertPointsBtn");
    QCOMPARE(model()->headerData(model()->resultColumn(), Qt::Horizontal, Qt::DisplayRole).toString(), QString("CGCS2000 X（北坐标）"));
    QCOMPARE(model()->headerData(model()->resultColumn() + 2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("CGCS2000 大地高"));
    // The expected values come from the library with the numbers of the JSON above, so this checks
    // the way from the file through the page to the cells, not the formula itself.
    Transformation t;
    t.from = Datum::Beijing1954;
    t.to = Datum::Cgcs2000;
    t.helmert() = HelmertParameters{31.4, -144.3, -74.8, 0, 0, 0.814, -0.38, RotationConvention::PositionVector, true};
    // Takes the easting first, then the northing, and returns them in that order. The page shows
    // X, the northing, first, so column 0 is compared with moved.second and column 1 with
    // moved.first.
    const TransformedPoint moved = applyTransformation(t, 40510368.281, 3648349.900, 34.482);
    QCOMPARE(result(0, 0), QString::number(moved.second, 'f', 3));
    QCOMPARE(result(0, 1), QString::number(moved.first, 'f', 3));
    QCOMPARE(result(0, 2), QString::number(moved.third, 'f', 3));
    // The transformed height takes offset 2, so the zone stands at 3 and the note at 4 here.
    QCOMPARE(result(0, 3), QString("40"));
    // The notes are the points' own; the file is named once, in the status line.
    QCOMPARE(result(0, 4), QString());
    QVERIFY2(summary().contains("按参数文件“bj54-cgcs2000.json”转换"), qPrintable(summary()));

    // A levelled height kept: the plane as before, the height as the table has it,
    // headed for what it is (the table's own heading, twice in a saved file, was H_2).
    auto *heights = widget<QComboBox>("heightsComboBox");
    QVERIFY(heights->isVisible());
    // Entry 1 keeps the table's height: the plane is still transformed, and 34.482 comes through
    // unchanged.
    heights->setCurrentIndex(1);
    click("convertPointsBtn");
    QCOMPARE(result(0, 0), QString::number(moved.second, 'f', 3));
    QCOMPARE(result(0, 1), QString::number(moved.first, 'f', 3));
    QCOMPARE(result(0, 2), QString("34.482"));
    QCOMPARE(model()->headerData(model()->resultColumn() + 2, Qt::Horizontal, Qt::DisplayRole).toString(),
             QString("正常高（不变）"));
    const QString keptPath = work->filePath("kept.csv");
    chooseInNextFileDialog(keptPath);
    click("savePointsBtn");
    QFile keptCsv(keptPath);
    QVERIFY(keptCsv.open(QIODevice::ReadOnly));
    const QString header = QString::fromUtf8(keptCsv.readLine());
    QVERIFY2(header.contains("正常高（不变）") && !header.contains("H_2"), qPrintable(header));
    // The CASS file's H follows: the table's own height.
    const QString cass = work->filePath("kept.dat");
    chooseInNextFileDialog(cass);
    click("savePointsBtn");
    QFile kept(cass);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = kept.readLine().trimmed().split(',');
    // A CASS line is name, code, easting, northing, height, so the height is the fifth field. The
    // size is checked first because indexing past the end of a QList is an error.
    QVERIFY2(fields.size() >= 5 && fields[4] == "34.482", kept.fileName().toUtf8());
    // Or levelled by a height surface after the transformation: H = h - zeta, headed 正常高.
    const QString surface = work->filePath("surface.json");
    QFile surfaceFile(surface);
    QVERIFY(surfaceFile.open(QIODevice::WriteOnly));
    // The two slope coefficients are 0, so the surface is a constant 10 m at any distance from its
    // origin, and the levelled height is the transformed one less 10.
    surfaceFile.write(R"({"model": "height-plane", "origin": [40510368, 3648349], "coefficients": [10, 0, 0]})");
    surfaceFile.close();
    // Armed ahead of setCurrentIndex(), because choosing entry 2 is what asks for the surface
    // file.
    chooseInNextFileDialog(surface);
    heights->setCurrentIndex(2);
    click("convertPointsBtn");
    QCOMPARE(result(0, 2), QString::number(moved.third - 10, 'f', 3));
    QCOMPARE(model()->headerData(model()->resultColumn() + 2, Qt::Horizontal, Qt::DisplayRole).toString(),
             QString("CGCS2000 正常高"));
    QVERIFY2(summary().contains("按高程拟合“surface.json”得正常高"), qPrintable(summary()));
    // Back to the first entry, so that the GeoPackage saved below holds the transformed
    // ellipsoidal height.
    heights->setCurrentIndex(0);
    click("convertPointsBtn");
    QCOMPARE(result(0, 2), QString::number(moved.third, 'f', 3));

    const QString gpkg = work->filePath("moved.gpkg");
    chooseInNextFileDialog(gpkg);
    click("savePointsBtn");
    GDALAllRegister();
    GDALDatasetUniquePtr back(GDALDataset::Open(QFile::encodeName(gpkg).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    QVERIFY(back);
    OGRLayer *zone = back->GetLayerByName("points_zone_40");
    QVERIFY(zone && zone->GetSpatialRef());
    // EPSG 4528 is CGCS2000 / 3-degree Gauss-Kruger zone 40, whose false easting includes the zone
    // number, so it fits coordinates such as 40510 km.
    QCOMPARE(QString(zone->GetSpatialRef()->GetAuthorityCode(nullptr)), QString("4528"));
    OGRFeatureUniquePtr first(zone->GetNextFeature());
    const OGRPoint *point = first->GetGeometryRef()->toPoint();
    // A GeoPackage stores doubles, so the point must agree far below the millimetre the cells are
    // rounded to. getX() is the easting, hence moved.first.
    QVERIFY(std::fabs(point->getX() - moved.first) < 1e-6 && std::fabs(point->getY() - moved.second) < 1e-6);

    // The next start uses the same file, and names it; once it has gone, it says so and
    // uses none.
    restartWindow();
    QCOMPARE(widget<QLabel>("paramsFileLabel")->text(), QString("bj54-cgcs2000.json"));
    QVERIFY(widget<QCheckBox>("useParamsCheckBox")->isChecked());
    // Removed between two starts: the first still finds the file, the second has its name in the
    // settings but no file.
    QVERIFY(QFile::remove(params));
    restartWindow();
    QCOMPARE(widget<QLabel>("paramsFileLabel")->text(), QString("参数文件“bj54-cgcs2000.json”已不存在"));
    QVERIFY(!widget<QCheckBox>("useParamsCheckBox")->isChecked());
}

// 使用转换参数 with 换带: old results onto CGCS2000 and into its 6-degree zones in one
// pass, the same cells as the transformation saved, reopened and changed zone.
void TestSurveyPage::transformationThenZoneChangeInOnePass()
{
    const QString params = work->filePath("bj54-cgcs2000.json");
    QFile json(params);
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(R"({"model": "helmert-7", "input": "grid", "from": "beijing1954", "to": "cgcs2000",
        "convention": "position-vector", "tx": 31.4, "ty": -144.3, "tz": -74.8, "rx": 0, "ry": 0, "rz": 0.814,
        "scale_ppm": -0.38})");
    json.close();
    const QString table = work->filePath("bj54.csv");
    QFile csv(table);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // P3 lies about 150 km east of the 120° meridian, far from the other two, so the comparison
    // does not rest on points near the meridian alone.
    csv.write("点号,X,Y,H\nP1,3648349.900,40510368.281,34.482\nP2,3648710.248,40529663.630,15.859\n"
              "P3,3652188.072,40650381.327,72.155\n");
    csv.close();
    open(table);
    widget<QComboBox>("datumComboBox")->setCurrentIndex(0);
    chooseInNextFileDialog(params);
    QTest::mouseClick(widget<QCheckBox>("useParamsCheckBox"), Qt::LeftButton);
    QVERIFY(widget<QCheckBox>("useParamsCheckBox")->isChecked());

    // The first pass: onto CGCS2000, in each point's own zone, saved and reopened.
    click("convertPointsBtn");
    const QString moved = work->filePath("moved.csv");
    chooseInNextFileDialog(moved);
    click("savePointsBtn");
    QVERIFY(QFileInfo::exists(moved));

    // One pass: the same with a zone change onto the 6-degree zones.
    widget<QComboBox>("directionComboBox")->setCurrentIndex(2);
    QVERIFY(widget<QCheckBox>("useParamsCheckBox")->isEnabled());
    widget<QComboBox>("targetComboBox")->setCurrentIndex(1);
    click("convertPointsBtn");
    QCOMPARE(model()->headerData(model()->resultColumn(), Qt::Horizontal, Qt::DisplayRole).toString(),
             QString("CGCS2000 6度带 X（北坐标）"));
    QVERIFY2(summary().contains("按参数文件“bj54-cgcs2000.json”转换") && summary().contains("换带到6度带"),
             qPrintable(summary()));
    QStringList chain;
    // Each row becomes X, Y, height and zone in one string, to be compared with the two-step way
    // at the end.
    for (int row = 0; row < 3; ++row)
        chain << result(row, 0) + ' ' + result(row, 1) + ' ' + result(row, 2) + ' ' + result(row, 3);
    // P1 is some 10 km east of 120°, so it falls into 6-degree zone 21, which runs from 120° to
    // 126°.
    QVERIFY2(chain[0].startsWith("36") && chain[0].endsWith(" 21"), qPrintable(chain.join('|')));

    // The second pass, from the first's file: its results as the table, on CGCS2000.
    QTest::mouseClick(widget<QCheckBox>("useParamsCheckBox"), Qt::LeftButton);
    QVERIFY(!widget<QCheckBox>("useParamsCheckBox")->isChecked());
    SurveyRead first = readSurveyFile(moved, 0, {});
    QVERIFY(first.ok);
    SurveyTable &t = first.table;
    // Found by heading, since the saved file also keeps the old X, Y and H. indexOf() gives −1 for
    // an absent heading, which is ruled out before the columns are used.
    const int x = t.headers.indexOf("CGCS2000 X（北坐标）"), y = t.headers.indexOf("CGCS2000 Y（东坐标）");
    const int h = t.headers.indexOf("CGCS2000 大地高");
    QVERIFY(x >= 0 && y >= 0 && h >= 0);
    const QString again = work->filePath("again.csv");
    QFile second(again);
    QVERIFY(second.open(QIODevice::WriteOnly));
    second.write("点号,X,Y,H\n");
    for (int row = 0; row < 3; ++row)
        second.write(QStringLiteral("%1,%2,%3,%4\n").arg(t.columns[0][row], t.columns[x][row], t.columns[y][row], t.columns[h][row]).toUtf8());
    second.close();
    open(again);
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    widget<QComboBox>("directionComboBox")->setCurrentIndex(2);
    widget<QComboBox>("targetComboBox")->setCurrentIndex(1);
    click("convertPointsBtn");
    // A plain zone change has no height among its results, so the zone is at offset 2 and the
    // height is taken from input column 3. The pieces are put in the order of chain.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(result(row, 0) + ' ' + result(row, 1) + ' ' + cell(row, 3) + ' ' + result(row, 2), chain[row]);
}

void TestSurveyPage::commandLineTableSavesAsThePage_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("CSV to CSV") << "points.csv" << "out.csv" << QStringList{"--datum", "cgcs2000"};
    QTest::newRow("XLSX to XLSX") << "headers.xlsx" << "out.xlsx" << QStringList{"--datum", "cgcs2000"};
    QTest::newRow("to a Shapefile") << "headers.xlsx" << "out.shp" << QStringList{"--datum", "cgcs2000"};
    QTest::newRow("to a GeoPackage, zone change") << "points.csv" << "out.gpkg"
                                                  << QStringList{"--datum", "cgcs2000", "--to-zone-width", "6"};
    QTest::newRow("heights over EGM96") << "points.csv" << "out-egm96.csv" << QStringList{"--datum", "cgcs2000", "--geoid", "egm96"};
}

// gkconvert-cli --table opens, converts and saves as the page does with its defaults:
// the same cells in the same files.
void TestSurveyPage::commandLineTableSavesAsThePage()
{
    QFETCH(QString, input);
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    // Translates each command line option into the matching choice on the page, so both sides do
    // the same work: geoid entry 1 is EGM96, target entry 1 the 6-degree zones.
    if (options.contains("--geoid"))
        widget<QComboBox>("geoidComboBox")->setCurrentIndex(1);
    if (options.contains("--to-zone-width")) {
        widget<QComboBox>("directionComboBox")->setCurrentIndex(2);
        widget<QComboBox>("targetComboBox")->setCurrentIndex(1);
    }
    open(dataDir + input);
    click("convertPointsBtn");
    const QString page = work->filePath("page-" + name);
    chooseInNextFileDialog(page);
    click("savePointsBtn");
    QVERIFY(QFileInfo::exists(page));
    const QString cli = work->filePath("cli-" + name);
    QProcess run;
    run.start(GKCONVERT_CLI, QStringList{"--table"} + options + QStringList{dataDir + input, "-o", cli});
    QVERIFY(run.waitForFinished(60000));
    // Judged by the file written; if there is none, the program's own error text becomes the
    // failure message.
    QVERIFY2(QFileInfo::exists(cli), run.readAllStandardError().constData());
    if (name.endsWith(".csv")) {
        QFile a(page), b(cli);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // CSV is compared byte for byte, so encoding, line ends and decimals must agree too.
        QCOMPARE(b.readAll(), a.readAll());
        return;
    }
    // Every layer's every field of every feature, as GDAL reads them.
    const auto cells = [](const QString &path) {
        GDALAllRegister();
        GDALDatasetUniquePtr file(GDALDataset::Open(QFile::encodeName(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
        QStringList all;
        for (int l = 0; file && l < file->GetLayerCount(); ++l) {
            OGRLayer *layer = file->GetLayer(l);
            // Layer names can be taken from the file name, so the two prefixes are removed before
            // the comparison.
            all << QString::fromUtf8(layer->GetName()).replace("page-", "").replace("cli-", "");
            for (auto &feature : *layer) {
                for (int f = 0; f < feature->GetFieldCount(); ++f)
                    all << QString::fromUtf8(feature->GetFieldAsString(f));
                // A feature without geometry adds just its fields. Six decimals hide differences
                // in the last bits of a double.
                if (const OGRGeometry *g = feature->GetGeometryRef())
                    all << QString::number(g->toPoint()->getX(), 'f', 6) + ' ' + QString::number(g->toPoint()->getY(), 'f', 6);
            }
        }
        return all;
    };
    const QStringList expected = cells(page);
    // A file that can't be opened gives an empty list, and two empty lists would be equal; this
    // rules that out.
    QVERIFY(expected.size() > 10);
    QCOMPARE(cells(cli), expected);
}

// 正反算's 高程 choice: EGM96 heads its column 正常高 and gives what the command line
// gives (above); a grid of the user's is asked for, remembered, and named when it has
// gone. 坐标转换's 格网参数… writes a grid-shift file that 使用转换参数 applies, as
// gkconvert-cli --transform does.
void TestSurveyPage::heightsOverAGeoidAndTheUsersGrid()
{
    const QString table = work->filePath("h.csv");
    QFile csv(table);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("点号,X,Y,大地高\nA,3542326.474,39594457.616,30\n");
    csv.close();
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    open(table);
    // The user's grid: a GeoTIFF of N = 1 m over the site, chosen when the entry is.
    const QString geoid = work->filePath("一米.tif");
    {
        GDALAllRegister();
        GDALDatasetUniquePtr file(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(platformPath(geoid).c_str(), 4, 4, 1, GDT_Float32, nullptr));
        // The corner is 117° E, 33° N with cells of 0.5°, so 4 × 4 cells cover 117° to 119° E and
        // 31° to 33° N. The point, at about 118° E and 32° N, is in the middle. The block ends
        // after the pixels are written, which closes the dataset and puts the file on disk before
        // the page reads it.
        double transform[6] = {117, 0.5, 0, 33, 0, -0.5};
        file->SetGeoTransform(transform);
        OGRSpatialReference wgs84;
        wgs84.importFromEPSG(4326);
        file->SetSpatialRef(&wgs84);
        std::vector<float> ones(16, 1.0f);
        QCOMPARE(file->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 4, 4, ones.data(), 4, 4, GDT_Float32, 0, 0), CE_None);
    }
    auto *box = widget<QComboBox>("geoidComboBox");
    chooseInNextFileDialog(geoid);
    box->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // it is emitted by hand.
    emit box->activated(2);
    click("convertPointsBtn");
    QCOMPARE(model()->headerData(model()->resultColumn() + 2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("正常高"));
    // Normal height is ellipsoidal height less the geoid's: 30 − 1 = 29.000.
    QCOMPARE(result(0, 2), QString("29.000"));
    restartWindow();
    // The restarted window is put back on the survey tab, as init() does for the first one.
    widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QCOMPARE(widget<QComboBox>("geoidComboBox")->currentIndex(), 2);
    QVERIFY(QFile::remove(geoid));
    open(table);
    SeenBox gone;
    closeNextMessageBox(&gone);
    click("convertPointsBtn");
    QVERIFY2(gone.text.contains("找不到格网文件") && gone.text.contains("一米.tif"), qPrintable(gone.text));
    // The geoid is switched off again, or the conversion further down would be refused for the
    // same absent file.
    widget<QComboBox>("geoidComboBox")->setCurrentIndex(0);

    // A grid-shift file from 坐标转换: +2″ east, +1″ north over the site.
    const QString shift = work->filePath("shift.gsb");
    QVERIFY(QFile::copy(dataDir + "../grids/shift.gsb", shift));
    // The parameter file goes into a subfolder below the shift grid, so a path relative to it must
    // climb one level, which the check for ../shift.gsb confirms. The folder is made first because
    // opening a file for writing does not create it.
    const QString params = work->filePath("参数/格网.json");
    QVERIFY(QDir().mkpath(work->filePath("参数")));
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("transformTab"));
    onNextModal<QDialog>([&](QDialog *dialog) {
        dialog->findChild<QLineEdit *>("gridShiftFileEdit")->setText(shift);
        dialog->findChild<QComboBox *>("gridShiftFromComboBox")->setCurrentIndex(1);
        dialog->findChild<QComboBox *>("gridShiftToComboBox")->setCurrentIndex(2);
        // accept() asks where to save the parameter file, so that answer is armed inside the
        // handler, just before it.
        chooseInNextFileDialog(params);
        dialog->accept();
    });
    click("gridShiftBtn");
    QFile written(params);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("\"grid\": \"../shift.gsb\""));
    widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
    // The same entry as the source datum set in the dialog; another would be refused, as in
    // transformsWithAParameterFile().
    widget<QComboBox>("datumComboBox")->setCurrentIndex(1);
    chooseInNextFileDialog(params);
    QTest::mouseClick(widget<QCheckBox>("useParamsCheckBox"), Qt::LeftButton);
    click("convertPointsBtn");
    QProcess run;
    run.start(GKCONVERT_CLI, {"--transform", params});
    run.write("39594457.616 3542326.474\n");
    // Closing the input tells the program that no more points follow, so it can finish.
    run.closeWriteChannel();
    QVERIFY(run.waitForFinished(60000));
    const QStringList line = QString::fromUtf8(run.readAllStandardOutput()).split(' ');
    // The command line writes the easting first and the page shows the northing first, so the two
    // are compared crosswise. trimmed() drops a line end after the last number, and value() gives
    // an empty string if the line is short.
    QCOMPARE(result(0, 0), line.value(1).trimmed());
    QCOMPARE(result(0, 1), line.value(0));
}

#include "tst_surveypage.moc"
