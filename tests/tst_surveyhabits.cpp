// The survey page as the programs surveyors use all day work, offscreen, through its
// widgets and keys: undo and redo, cells pasted into the table and cleared, rows
// inserted and removed, the questions before unsaved results are given up, the save
// dialog's proposal and the status line, the notes counted apart, and Qt's own dialogs
// in Chinese.

#include "modalhelper.h"
#include "windowfixture.h"

#include "ui/mainwindow.h"
#include "ui/qttranslations.h"
#include "ui/surveymodel.h"
#include "ui/surveypage.h"
#include "ui/windowgeometry.h"
#include "ui/columnmapping.h"

#include <QtTest>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QMenuBar>
#include <QAction>
#include <QUndoStack>

namespace {

const QString dataDir = QStringLiteral(TEST_DATA_DIR "/survey/");

}  // namespace

class TestSurveyHabits : public QObject, public WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void qtSpeaksChinese();
    void undoAndRedoWithTheKeys();
    void pasteIntoTheTableAndClear();
    void rowsInsertedAndRemoved();
    void unsavedResultsAreNotGivenUpUnasked();
    void saveProposesTheInputsNameAndSaysWhere();
    void notesCountedApartAndExplained();
    void headerRowKeptAndRolesProposedFromValues();
    void windowGeometryRemembered();
    void menuBarServesThePageShown();

private:
    SurveyModel *model() const { return window->findChild<SurveyPage *>("surveyTab")->model(); }
    QTableView *table() const { return widget<QTableView>("pointTable"); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    QString result(int row, int r) const { return cell(row, model()->resultColumn() + r); }
    QString summary() const { return widget<QLabel>("pointSummaryLabel")->text(); }
    // A key pressed in the table, the window active again after a dialog, as a user has it.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        table()->setFocus();
        QTest::keyClick(table(), Qt::Key(key), modifiers);
    }
    void open(const QString &path)
    {
        chooseInNextFileDialog(path);
        click("openPointsBtn");
    }
};

void TestSurveyHabits::initTestCase()
{
    QVERIFY(installQtTranslations(qApp));
}

void TestSurveyHabits::init()
{
    openWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("surveyTab"));
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    table()->setFocus();
}

void TestSurveyHabits::cleanup()
{
    closeWindow();
}

// Qt's own texts: the file dialog's buttons, a message box's, a progress dialog's.
void TestSurveyHabits::qtSpeaksChinese()
{
    QStringList buttons;
    onNextModal<QFileDialog>([&](QFileDialog *dialog) {
        for (QPushButton *b : dialog->findChild<QDialogButtonBox *>()->findChildren<QPushButton *>())
            buttons << b->text().remove('&');
        dialog->reject();
    });
    click("openPointsBtn");
    QVERIFY2(buttons.contains("打开(O)") || buttons.contains("打开"), qPrintable(buttons.join('|')));
    QVERIFY2(buttons.contains("取消"), qPrintable(buttons.join('|')));
    QString ok;
    onNextModal<QMessageBox>([&](QMessageBox *box) {
        ok = box->buttons().value(0)->text().remove('&');
        box->accept();
    });
    click("savePointsBtn");  // an empty table: a warning
    QVERIFY2(ok.startsWith("确定"), qPrintable(ok));
    QProgressDialog progress;
    QVERIFY(progress.findChild<QPushButton *>()->text().remove('&').startsWith("取消"));
}

void TestSurveyHabits::undoAndRedoWithTheKeys()
{
    open(dataDir + "points.csv");
    QCOMPARE(cell(0, 1), QString("3677506.000"));
    QVERIFY(model()->setData(model()->index(0, 1), "3677600", Qt::EditRole));
    click("convertPointsBtn");
    const QString moved = result(0, 1);
    QVERIFY(!moved.isEmpty());
    // Ctrl+Z takes back the conversion, then the edit; Ctrl+Y does them again.
    key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(model()->results().empty());
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(cell(0, 1), QString("3677506.000"));
    key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(cell(0, 1), QString("3677600"));
    key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(result(0, 1), moved);
    // An edit after the conversion converts its row again, and undoing it too.
    QVERIFY(model()->setData(model()->index(0, 1), "3677506", Qt::EditRole));
    QVERIFY(result(0, 1) != moved);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // redo has nothing to do
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(result(0, 1), moved);
}

void TestSurveyHabits::pasteIntoTheTableAndClear()
{
    open(dataDir + "points.csv");
    const int rows = model()->table().rowCount();
    // Cells from Excel at the current cell, past the end of the table: it grows.
    table()->setCurrentIndex(model()->index(rows - 1, 1));
    QApplication::clipboard()->setText("3677000\t40539000\r\n3678000\t40539500\r\n");
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(model()->table().rowCount(), rows + 1);
    QCOMPARE(cell(rows - 1, 1), QString("3677000"));
    QCOMPARE(cell(rows, 2), QString("40539500"));
    // Delete empties the selected cells; one undo brings them back.
    table()->selectionModel()->select(QItemSelection(model()->index(0, 0), model()->index(1, 1)),
                                      QItemSelectionModel::ClearAndSelect);
    key(Qt::Key_Delete);
    QCOMPARE(cell(0, 0), QString());
    QCOMPARE(cell(1, 1), QString());
    QCOMPARE(cell(0, 2), QString("40539189.000"));
    model()->undoStack()->undo();
    QCOMPARE(cell(0, 0), QString("K1"));
    model()->undoStack()->undo();
    QCOMPARE(model()->table().rowCount(), rows);
}

void TestSurveyHabits::rowsInsertedAndRemoved()
{
    open(dataDir + "points.csv");
    click("convertPointsBtn");
    model()->insertEmptyRows(1, 1);
    QCOMPARE(cell(1, 0), QString());
    QCOMPARE(cell(2, 0), QString("K2"));
    const QString k2 = result(2, 0);
    QVERIFY(!k2.isEmpty());  // the results move with their rows
    model()->removeTableRows({0, 2});
    QCOMPARE(cell(0, 0), QString());
    QCOMPARE(cell(1, 0), QString("K3"));
    model()->undoStack()->undo();
    QCOMPARE(cell(0, 0), QString("K1"));
    QCOMPARE(cell(2, 0), QString("K2"));
    QCOMPARE(result(2, 0), k2);
    model()->undoStack()->undo();
    QCOMPARE(cell(1, 0), QString("K2"));
    QCOMPARE(model()->table().rowCount(), 6);
}

void TestSurveyHabits::unsavedResultsAreNotGivenUpUnasked()
{
    open(dataDir + "points.csv");
    click("convertPointsBtn");
    // 粘贴 over unsaved results asks; No keeps them.
    QApplication::clipboard()->setText("点名\t经度\t纬度\r\nG1\t120.4\t33.2\r\n");
    SeenBox asked;
    onNextModal<QMessageBox>([&](QMessageBox *box) {
        asked.shown = true;
        asked.text = box->text();
        box->button(QMessageBox::No)->click();
    });
    click("pastePointsBtn");
    QVERIFY2(asked.shown && asked.text.contains("尚未保存"), qPrintable(asked.text));
    QCOMPARE(model()->table().rowCount(), 6);
    // Closing the window asks too; No keeps it open.
    bool closeAsked = false;
    onNextModal<QMessageBox>([&](QMessageBox *box) {
        closeAsked = true;
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!window->close());
    QVERIFY(closeAsked && window->isVisible());
    // Saved, nothing is asked.
    chooseInNextFileDialog(work->filePath("saved.csv"));
    click("savePointsBtn");
    QVERIFY(window->close());
}

void TestSurveyHabits::saveProposesTheInputsNameAndSaysWhere()
{
    open(dataDir + "headers.xlsx");
    click("convertPointsBtn");
    QString proposed, folder;
    onNextModal<QFileDialog>([&](QFileDialog *dialog) {
        proposed = dialog->findChild<QLineEdit *>("fileNameEdit")->text();
        folder = dialog->directory().absolutePath();
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(work->filePath("成果.xlsx"));
        static_cast<QDialog *>(dialog)->accept();
    });
    click("savePointsBtn");
    // The input's name with the first format's suffix, where the input is; a file of that
    // name there already (the input itself) is not proposed.
    QCOMPARE(proposed, QString("headers_成果.csv"));
    // Whole, as the file dialog gave it (on Windows with its drive).
    QCOMPARE(folder, QFileInfo(dataDir + "headers.xlsx").absolutePath());
    QVERIFY(QFileInfo::exists(work->filePath("成果.xlsx")));
    QVERIFY2(summary().contains("已保存到 " + QDir::toNativeSeparators(work->filePath("成果.xlsx"))), qPrintable(summary()));
    // Ctrl+S saves there again without asking; the next dialog opens where it saved.
    QFile::remove(work->filePath("成果.xlsx"));
    key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(work->filePath("成果.xlsx")));
    onNextModal<QFileDialog>([&](QFileDialog *dialog) {
        folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(folder, QDir(work->path()).absolutePath());
}

void TestSurveyHabits::notesCountedApartAndExplained()
{
    // A row without a zone is no format error, and a zone given that contradicts the
    // easting's own is noted; the footnote is counted as no point.
    QApplication::clipboard()->setText("点号\tX\tY\r\nA\t3677506\t539189\r\nB\t3677506\t40539189\r\n"
                                       "C\tabc\t40539189\r\nD\t3677506\t39539189\r\n注：示例\t\t\r\n");
    click("pastePointsBtn");
    click("convertPointsBtn");
    QCOMPARE(summary(), QString("共 4 个点，格式错误 1，缺少带号 1；表末 1 行注释，不是点"));
    QCOMPARE(model()->index(4, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0x90, 0x90, 0x90));
    QCOMPARE(result(4, 3), QString());
    QCOMPARE(result(0, 3), QString("缺少带号"));
    // The current row's reason in the status line.
    table()->setCurrentIndex(model()->index(2, 1));
    QVERIFY2(summary().contains("；第 3 行：“X”列的值不是数值"), qPrintable(summary()));
    widget<QComboBox>("zoneComboBox")->setCurrentIndex(2);  // 指定带号 40
    click("convertPointsBtn");
    QCOMPARE(result(3, 3), QString("带号与横坐标不符"));
    QCOMPARE(result(1, 3), QString());
    // The notes are shown whole.
    const int note = model()->columnCount() - 1;
    QVERIFY(table()->columnWidth(note) >= table()->fontMetrics().horizontalAdvance("带号与横坐标不符"));
}

// A header that names no pair: its row stays the header, the role it names stands, and
// the dialog proposes the others from the values.
void TestSurveyHabits::headerRowKeptAndRolesProposedFromValues()
{
    QApplication::clipboard()->setText("序号\t甲\t乙\t高程\r\n1\t3677506\t40539189\t12.5\r\n2\t3678624\t40538402\t13\r\n");
    QList<ColumnRole> proposed;
    onNextModal<ColumnMappingDialog>([&](ColumnMappingDialog *dialog) {
        for (const ColumnRole role : dialog->roles())
            proposed << role;
        dialog->accept();
    });
    click("pastePointsBtn");
    QCOMPARE(proposed, QList<ColumnRole>({ColumnRole::Other, ColumnRole::Northing, ColumnRole::Easting, ColumnRole::Height}));
    QCOMPARE(model()->table().rowCount(), 2);
    QCOMPARE(model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("甲"));
    click("convertPointsBtn");
    QCOMPARE(result(0, 0), QString("120.420400481"));
    QCOMPARE(summary(), QString("共 2 个点"));
}

void TestSurveyHabits::windowGeometryRemembered()
{
    rememberWindowGeometry(window.get());
    window->resize(1000, 700);
    window->close();
    window = std::make_unique<MainWindow>();
    QCOMPARE(window->size(), QSize(840, 580));  // the window's own, before it is told
    rememberWindowGeometry(window.get());
    QCOMPARE(window->size(), QSize(1000, 700));
}

// The 文件 menu acts on the page shown, with the keys of every desktop program; 帮助 has
// the manual and 关于; Qt's locale is Chinese.
void TestSurveyHabits::menuBarServesThePageShown()
{
    QCOMPARE(QLocale().name(), QString("zh_CN"));
    QStringList menus;
    for (QAction *a : window->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, QStringList({"文件", "工具", "帮助"}));
    const auto action = [&](const char *name) { return window->findChild<QAction *>(name); };
    QCOMPARE(action("openAction")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(action("quitAction")->shortcut(), QKeySequence("Ctrl+Q"));
    QCOMPARE(action("manualAction")->shortcut(), QKeySequence(Qt::Key_F1));

    // Ctrl+O on 正反算 opens a table there; on the single page there is nothing to open.
    chooseInNextFileDialog(dataDir + "points.csv");
    key(Qt::Key_O, Qt::ControlModifier);
    QVERIFY(model()->table().rowCount() > 0);
    widget<QTabWidget>("tabWidget")->setCurrentIndex(0);
    QVERIFY(!action("openAction")->isEnabled() && !action("saveAction")->isEnabled());
    widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QVERIFY(action("openAction")->isEnabled());

    SeenBox box;
    closeNextMessageBox(&box);
    action("aboutAction")->trigger();
    QVERIFY2(box.text.contains("gkconvert 1.0.0") && box.text.contains("GDAL") && box.text.contains("LGPL-3.0"),
             qPrintable(box.text));
    action("manualAction")->trigger();
    QWidget *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "manualWindow" && w->isVisible())
            shown = w;
    }
    QVERIFY(shown);
    QVERIFY(qobject_cast<QTextBrowser *>(shown)->toPlainText().contains("正反算"));
    shown->close();

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window->isVisible());
}

QTEST_MAIN(TestSurveyHabits)
#include "tst_surveyhabits.moc"
