/*
 * Drives the window's list page as a user would, by clicks and dialog answers, and checks what the
 * page shows and which result files it leaves. Each test gets a new window and a scratch folder
 * that is also the current folder, so fixtures and Output files land side by side there. Dialogs
 * block inside the click that opens them, so a test arranges its answer first, then clicks, then
 * compares. Several tests convert once more after a failure or a cancel, which shows that the list
 * behind the page still matches the text in the box.
 */
#include "modalhelper.h"
#include "testplatform.h"
#include "windowfixture.h"

#include "lists/lists.h"

#include "ui/customWidget.h"
#include "ui/mainwindow.h"

#include <QtTest>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>

#include <cstdio>
#include <unistd.h>

namespace {

// Three valid lines and their results in the same order; tests compare by position, so both have
// to change together.
const QByteArray samples = "40537842 3693672\n40539189 3677506\n40538402 3678624\n";
const QStringList sampleResults{"120.406617 33.367734", "120.420391 33.221934", "120.411996 33.232042"};

// More lines than the window converts in one go.
QByteArray largeList(int lines)
{
    // Line i is 17 bytes long. The first number starts over after 100000 lines while the second
    // keeps rising, so no two lines are equal: i = 249999 gives "40549999 3249999".
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += QByteArray::number(40500000 + i % 100000) + ' ' + QByteArray::number(3000000 + i) + '\n';
    return bytes;
}

// A file's bytes, the file closed again: Windows replaces no file that is open.
QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened gives empty bytes, the same as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Captures what the process writes to standard output while it lives.
class StdoutCapture
{
public:
    // Redirects the descriptor itself, not just the stdio stream, so output written by any route
    // is caught. The flush comes first, or text buffered earlier would end up in the capture.
    StdoutCapture()
    {
        std::fflush(stdout);
        saved = ::dup(STDOUT_FILENO);
        file = std::tmpfile();
        ::dup2(::fileno(file), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }
    // Ends the capture: what is printed after the first call goes to the real standard output
    // again.
    QByteArray text()
    {
        restore();
        // Descriptor 1 was a duplicate of the file's own, so they shared one offset, which now
        // stands behind the last byte written.
        std::rewind(file);
        QByteArray bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, int(n));
        return bytes;
    }

private:
    void restore()
    {
        // text() and the destructor both come here; the -1 set below makes the second visit do
        // nothing.
        if (saved < 0)
            return;
        // Text still buffered must go out while descriptor 1 points at the file; flushed after the
        // switch, it would miss the capture.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        saved = -1;
    }
    int saved = -1;
    std::FILE *file = nullptr;
};

}  // namespace

// Qt Test runs init before and cleanup after each test slot, and once per data row for a test with
// a _data function. QObject has to stay the first base, as moc requires.
class TestBatchPage : public QObject, public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layoutAndTexts();
    void loadTwoFilesAndConvert();
    void sameFileTwiceDoublesEverything();
    void clearingForgetsTheList();
    void editMode();
    void emptyRuns();
    void resultFile();
    void rejectedLinesKeepTheirPlace();
    void manyRejectedLinesAreCut();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void badBytesCostTheirLineOnly();
    void dialogOpensFolders();
    void largeListLoadsWithProgress();
    void cancelledLoadLeavesThePage();
    void cancelledConversionLeavesThePage();
    void resultFileThatCannotBeWritten();
    void linesShowAsPlainText();
    void hintDialogs();

private:
    QString fixture(const QString &name, const QByteArray &bytes);
    void load(const QString &path);
    // Returns once the click is handled, including the loop of any dialog it opens, so helpers for
    // a box or a progress dialog must be set up before the call.
    void convert() { QTest::mouseClick(widget<QPushButton>("convertBtn"), Qt::LeftButton); }
    QStringList listBox() const { return paragraphs(widget<QTextEdit>("kmTextEdit")); }
    QStringList results() const { return paragraphs(widget<QTextBrowser>("lonlatResult")); }
    QString pathLabel() const { return widget<QLabel>("filePathLabel")->text(); }
    // Gives bare names, not paths; join them with work->filePath before opening. The scratch
    // folder is the right place to look because init makes it the current one.
    QStringList outputFiles() const { return QDir(work->path()).entryList({"Output*.txt"}, QDir::Files); }

    // Serves the list box and the result box alike, as QTextBrowser is a QTextEdit.
    static QStringList paragraphs(const QTextEdit *edit)
    {
        QStringList lines;
        // An empty document still has one empty block, which would count as a line "". The price
        // is that a box holding a single empty line also reads as no lines.
        if (edit->document()->isEmpty())
            return lines;
        for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
            lines << b.text();
        return lines;
    }

    // The folder to go back to before the scratch folder is removed.
    QString savedCurrent;
};

void TestBatchPage::init()
{
    openWindow();
    // Result files are written in the current folder: the test's own.
    savedCurrent = QDir::currentPath();
    // Works only after openWindow, which creates the scratch folder.
    QDir::setCurrent(work->path());
}

void TestBatchPage::cleanup()
{
    // Leave the folder before closeWindow deletes it: Windows does not remove a folder that a
    // program works in.
    QDir::setCurrent(savedCurrent);
    // Also fails the test if a dialog turned up that no helper was waiting for.
    closeWindow();
}

// Writes bytes unchanged under the scratch folder and returns the full path. The name may contain
// a subfolder, which must exist by then. The file is closed on return, so the window finds every
// byte on disk.
QString TestBatchPage::fixture(const QString &name, const QByteArray &bytes)
{
    const QString path = work->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}

void TestBatchPage::load(const QString &path)
{
    // Set up before the click, which does not return until the dialog is closed.
    chooseInNextFileDialog(path);
    QTest::mouseClick(widget<QPushButton>("addfileBtn"), Qt::LeftButton);
}

void TestBatchPage::layoutAndTexts()
{
    auto *grid = widget<QGridLayout>("gridLayout_2");
    struct Cell {
        const char *name;
        int row, column, rowSpan, columnSpan;
        QString text;
    };
    // Each entry is row, column, row span, column span and text. The spans of row 0 add up to 3 +
    // 1 + 1 + 1 = 6 columns, the width that the path label fills in row 1.
    const QList<Cell> cells = {
        {"addfileBtn", 0, 0, 1, 3, "加载文本文件"}, {"delfileBtn", 0, 3, 1, 1, "清除文件"},
        {"hintBtn", 0, 4, 1, 1, "注：文本格式"},     {"generateCheckBox", 0, 5, 1, 1, "生成TXT"},
        {"filePathLabel", 1, 0, 1, 6, "文本路径：<未选>"}, {"convertBtn", 2, 2, 1, 2, "开始转换"},
    };
    for (const Cell &c : cells) {
        QWidget *w = widget<QWidget>(c.name);
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({c.row, c.column, c.rowSpan, c.columnSpan}));
        // Read as a property because the cells mix labels with buttons, which share no base class
        // that has text().
        const QString text = w->property("text").toString();
        QCOMPARE(text, c.text);
    }
    for (const auto &[name, cell] : QList<QPair<const char *, QList<int>>>{{"verticalLayout_2", {3, 3, 1, 3}},
                                                                           {"kmVerticalLayout", {3, 0, 1, 3}}}) {
        int row, column, rowSpan, columnSpan;
        for (int i = 0; i < grid->count(); ++i) {
            // A nested layout is no widget, so it is found by walking the grid's items and
            // comparing object names.
            if (grid->itemAt(i)->layout() && grid->itemAt(i)->layout()->objectName() == name) {
                grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
                QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), cell);
            }
        }
    }
    QCOMPARE(widget<QLabel>("lonlatLabel")->text(), QString("经纬度坐标"));
    QCOMPARE(widget<QLabel>("kmLabel")->text(), QString("公里网坐标"));
    QCOMPARE(widget<QCheckBox>("editCheckBox")->text(), QString("编辑模式"));
    QVERIFY(!widget<QCheckBox>("editCheckBox")->isChecked());
    QVERIFY(!widget<QCheckBox>("generateCheckBox")->isChecked());
    QVERIFY(widget<QTextEdit>("kmTextEdit")->isReadOnly());
}

void TestBatchPage::loadTwoFilesAndConvert()
{
    const QString first = fixture("first.txt", samples);
    // Mixes a CRLF ending with a last line that has no ending; both must load like the others.
    const QString second = fixture("second.txt", "39500000 0\r\n24539189 3677506");
    StdoutCapture out;
    load(first);
    load(second);
    // The test framework writes to standard output too; keep only the tool's lines.
    QStringList announced;
    // text() also ends the capture, so failures reported below reach the real output.
    for (const QString &line : QString::fromLocal8Bit(out.text()).split('\n')) {
        if (line.startsWith("读取文件："))
            announced << QString(line).remove('\r');
    }
    QCOMPARE(announced, QStringList({"读取文件：" + first, "读取文件：" + second}));
    QCOMPARE(pathLabel(), "文本路径：" + QDir::toNativeSeparators(second));
    QCOMPARE(listBox(), QStringList({"40537842 3693672", "40539189 3677506", "40538402 3678624", "39500000 0",
                                     "24539189 3677506"}));
    convert();
    // Zone 39 with easting 500000 lies on its central meridian, 39 × 3 = 117. The last line
    // repeats the second sample with 24 in place of 40 and is expected as 0.0 0.0, not as a format
    // error.
    QCOMPARE(results(), sampleResults + QStringList({"117.0 0.0", "0.0 0.0"}));
    QVERIFY(outputFiles().isEmpty());
}

void TestBatchPage::sameFileTwiceDoublesEverything()
{
    const QString path = fixture("list.txt", samples);
    load(path);
    load(path);
    // Loading adds to the list and does not look for duplicates: 3 + 3 lines.
    QCOMPARE(listBox().size(), 6);
    convert();
    QCOMPARE(results(), sampleResults + sampleResults);
}

void TestBatchPage::clearingForgetsTheList()
{
    load(fixture("list.txt", samples));
    convert();
    QTest::mouseClick(widget<QPushButton>("delfileBtn"), Qt::LeftButton);
    QCOMPARE(pathLabel(), QString("文本路径：<未知>"));
    QVERIFY(listBox().isEmpty());
    QCOMPARE(results(), sampleResults);  // left as it was
    // An empty box alone would not prove that the loaded lines are gone; a conversion with nothing
    // left to convert does.
    convert();
    QVERIFY(results().isEmpty());
}

void TestBatchPage::editMode()
{
    load(fixture("list.txt", samples));
    auto *edit = widget<QCheckBox>("editCheckBox");
    auto *box = widget<QTextEdit>("kmTextEdit");
    edit->setChecked(true);
    QVERIFY(!box->isReadOnly());
    // Typed text follows other rules than a loaded file: "abc" and the empty line give 0.0 0.0 and
    // no warning, where rejectedLinesKeepTheirPlace expects 格式错误 for the same lines in a file. A
    // warning here would make cleanup fail.
    box->setPlainText("40539189 3677506\nabc\n\n39500000 0");
    convert();
    QCOMPARE(results(), QStringList({"120.420391 33.221934", "0.0 0.0", "0.0 0.0", "117.0 0.0"}));

    // Off again: the loaded lines count, the edits do not.
    edit->setChecked(false);
    QVERIFY(box->isReadOnly());
    convert();
    QCOMPARE(results(), sampleResults);
}

void TestBatchPage::emptyRuns()
{
    widget<QCheckBox>("generateCheckBox")->setChecked(true);
    convert();
    QVERIFY(results().isEmpty());
    QCOMPARE(outputFiles().size(), 1);
    // With nothing loaded, a result file is still written, with no line end in it.
    QCOMPARE(QFileInfo(work->filePath(outputFiles().first())).size(), 0);

    widget<QCheckBox>("editCheckBox")->setChecked(true);
    convert();
    // In edit mode an empty box counts as one empty line, hence one result instead of none.
    QCOMPARE(results(), QStringList({"0.0 0.0"}));
}

void TestBatchPage::resultFile()
{
    load(fixture("list.txt", samples));
    widget<QCheckBox>("generateCheckBox")->setChecked(true);
    // The file name holds whole seconds, so its time can lie up to 999 ms before the click: a run
    // at 12:00:05.700 is stamped 12:00:05. One second of slack covers that.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    convert();
    const QDateTime after = QDateTime::currentDateTime();
    const QStringList files = outputFiles();
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression("^Output\\d{8} \\d{6}\\.txt$").match(files[0]).hasMatch(), qPrintable(files[0]));
    // "Output" takes 6 characters, the date, space and time 8 + 1 + 6 = 15.
    const QDateTime stamp = QDateTime::fromString(files[0].mid(6, 15), "yyyyMMdd HHmmss");
    QVERIFY(stamp >= before && stamp <= after);
    QCOMPARE(fileBytes(work->filePath(files[0])), testplatform::resultFileBytes(sampleResults));
}

void TestBatchPage::rejectedLinesKeepTheirPlace()
{
    load(fixture("list.txt", "40537842 3693672\n\nabc\n4053918x 3677506\n40538402 3678624\n"));
    widget<QCheckBox>("generateCheckBox")->setChecked(true);
    SeenBox box;
    // Without this the warning would count as an unexpected dialog and fail the test in cleanup.
    closeNextMessageBox(&box);
    convert();
    const QStringList expected{"120.406617 33.367734", "格式错误", "格式错误", "格式错误", "120.411996 33.232042"};
    QCOMPARE(results(), expected);
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("警告"));
    // Line numbers count from 1 and include the empty line, so the bad lines are 2, 3 and 4.
    QVERIFY2(box.text.contains("3 行") && box.text.contains("2、3、4"), qPrintable(box.text));
    // value(0) gives an empty name if no file was written, so the comparison fails instead of the
    // access to a missing entry.
    QCOMPARE(fileBytes(work->filePath(outputFiles().value(0))), testplatform::resultFileBytes(expected));

    // A leading space in edit mode is rejected too, and keeps its place.
    widget<QCheckBox>("editCheckBox")->setChecked(true);
    widget<QTextEdit>("kmTextEdit")->setPlainText(" 40539189 3677506\n40538402 3678624");
    closeNextMessageBox(&box);
    convert();
    QCOMPARE(results(), QStringList({"格式错误", "120.411996 33.232042"}));
    QVERIFY(box.text.contains("1 行"));
}

void TestBatchPage::manyRejectedLinesAreCut()
{
    load(fixture("list.txt", QByteArray("x\n").repeated(12)));
    SeenBox box;
    closeNextMessageBox(&box);
    convert();
    QVERIFY(box.text.contains("12 行"));
    // The warning lists ten numbers and then an ellipsis, while its count stays the full 12. The
    // results are not cut: one row per line.
    QVERIFY2(box.text.contains("1、2、3、4、5、6、7、8、9、10、…") && !box.text.contains("11"), qPrintable(box.text));
    QCOMPARE(results().size(), 12);
}

void TestBatchPage::unreadableFileChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.txt" << "文件不存在";
    // Reading a FIFO would wait for a writer for good; it is refused before it is opened.
    if (testplatform::hasPosixFiles())
        QTest::newRow("a FIFO") << "list.fifo" << "不是普通文件";
}

void TestBatchPage::unreadableFileChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString good = fixture("list.txt", samples);
    // A good list comes first, so that there is a path, a list and a box content for the failed
    // load to leave alone.
    load(good);
    const QString bad = work->filePath(name);
    // Made for both rows; the result can be ignored because the row that needs the FIFO exists
    // only where one can be made.
    testplatform::makeFifo(work->filePath("list.fifo"));
    SeenBox box;
    // Two helpers now wait together, this one and the file dialog's in load; they match by window
    // type, so neither takes the other's window.
    closeNextMessageBox(&box);
    load(bad);
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("警告"));
    QVERIFY2(box.text.contains(name) && box.text.contains(reason), qPrintable(box.text));
    QCOMPARE(pathLabel(), "文本路径：" + QDir::toNativeSeparators(good));
    QCOMPARE(listBox().size(), 3);
    convert();
    QCOMPARE(results(), sampleResults);
}

// A line that is not text in the system's encoding keeps its place as a line that
// converts to 格式错误; the rest of the file loads.
void TestBatchPage::badBytesCostTheirLineOnly()
{
    SeenBox box;
    closeNextMessageBox(&box);
    // 0xFF begins no character in UTF-8 or in GBK.
    load(fixture("gbk.txt", "40537842 3693672\n4053\xFF\xE3 3677506\n40538402 3678624\n"));
    QVERIFY(box.shown);
    // The offset counts bytes from 0: the first line takes 16 + 1 = 17, "4053" fills 17 to 20, and
    // 0xFF stands at 21.
    QVERIFY2(box.text.contains("第 2 行") && box.text.contains("字节偏移 21"), qPrintable(box.text));
    const QStringList lines = listBox();
    // How the bad line itself looks in the box is left open; just its place and its neighbours are
    // checked.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("40537842 3693672"));
    QCOMPARE(lines[2], QString("40538402 3678624"));
    // A helper serves one box, and the conversion brings a second warning for the same line.
    closeNextMessageBox(&box);
    convert();
    QCOMPARE(results(), QStringList({sampleResults[0], "格式错误", sampleResults[2]}));
    QVERIFY2(box.text.contains("1 行") && box.text.contains("行号：2"), qPrintable(box.text));
}

// Folders are listed and open in the dialog; only a file is taken as the choice.
void TestBatchPage::dialogOpensFolders()
{
    QVERIFY(QDir(work->path()).mkdir("sub"));
    fixture("sub/list.txt", samples);
    bool listsFolders = false;
    QString openedFolder;
    // Runs during the click below, inside the dialog's loop, so the locals it captures by
    // reference are still alive.
    onNextModal<QFileDialog>([&](QFileDialog *dialog) {
        listsFolders = dialog->filter() & QDir::AllDirs;
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        name->setText(work->filePath("sub"));
        // QFileDialog::accept is protected; through the base class the call is allowed and still
        // reaches the override.
        static_cast<QDialog *>(dialog)->accept();  // opens the folder
        openedFolder = dialog->directory().absolutePath();
        // A bare name now resolves against the folder just opened.
        name->setText("list.txt");
        static_cast<QDialog *>(dialog)->accept();
    });
    QTest::mouseClick(widget<QPushButton>("addfileBtn"), Qt::LeftButton);
    QVERIFY(listsFolders);
    QCOMPARE(openedFolder, QDir(work->filePath("sub")).absolutePath());
    QCOMPARE(listBox().size(), 3);
    QCOMPARE(pathLabel(), "文本路径：" + QDir::toNativeSeparators(work->filePath("sub/list.txt")));
}

void TestBatchPage::largeListLoadsWithProgress()
{
    bool progressShown = false;
    // Notes the progress dialog without closing it, so the load runs to its end.
    onNextModal<QProgressDialog>([&](QProgressDialog *) { progressShown = true; });
    load(fixture("large.txt", largeList(250000)));
    QVERIFY(progressShown);
    QCOMPARE(listBox().size(), 250000);
    // The last index is 249999: 249999 % 100000 = 49999 gives 40549999, and 3000000 + 249999 gives
    // 3249999. The file's final line end adds no empty line.
    QCOMPARE(listBox().last(), QString("40549999 3249999"));
}

void TestBatchPage::cancelledLoadLeavesThePage()
{
    const QString small = fixture("list.txt", samples);
    load(small);
    bool cancelled = false;
    cancelNextProgress(&cancelled);
    load(fixture("large.txt", largeList(450000)));
    QVERIFY(cancelled);
    QCOMPARE(listBox(), QStringList({"40537842 3693672", "40539189 3677506", "40538402 3678624"}));
    QCOMPARE(pathLabel(), "文本路径：" + QDir::toNativeSeparators(small));
    convert();  // the list in step with the box
    QCOMPARE(results(), sampleResults);
}

void TestBatchPage::cancelledConversionLeavesThePage()
{
    load(fixture("list.txt", samples));
    // Leaves three results on the page, which the cancelled run must not touch.
    convert();
    load(fixture("large.txt", largeList(250000)));
    widget<QCheckBox>("generateCheckBox")->setChecked(true);
    bool cancelled = false;
    // Placed after the load, so that it cancels the progress of the conversion and not that of
    // loading the large file.
    cancelNextProgress(&cancelled);
    convert();
    QVERIFY(cancelled);
    QCOMPARE(results(), sampleResults);
    QVERIFY(outputFiles().isEmpty());

    // The same list converts in full without being loaded again: 3 + 250000 = 250003 rows.
    convert();
    const QStringList all = results();
    QCOMPARE(all.size(), 250003);
    QCOMPARE(all.mid(0, 3), sampleResults);
    // The expected value comes from the conversion function itself, so this checks that the last
    // row belongs to the last line, not the arithmetic.
    QCOMPARE(all.last(), convertListLines({"40549999 3249999"}).results.first());
    QCOMPARE(outputFiles().size(), 1);
    QCOMPARE(fileBytes(work->filePath(outputFiles().first())), testplatform::resultFileBytes(all));
}

void TestBatchPage::resultFileThatCannotBeWritten()
{
    load(fixture("list.txt", samples));
    widget<QCheckBox>("generateCheckBox")->setChecked(true);
    // The working folder goes away under the window.
    QTemporaryDir gone;
    QDir::setCurrent(gone.path());
    if (!gone.remove() && !testplatform::hasPosixFiles()) {
        // QSKIP returns at once, so the current folder is put right first; that also lets the
        // temporary folder be deleted when it goes out of scope.
        QDir::setCurrent(work->path());
        QSKIP("Windows removes no folder that a program works in");
    }
    QVERIFY(!QFileInfo::exists(gone.path()));
    SeenBox box;
    closeNextMessageBox(&box);
    convert();
    // Back in an existing folder before the checks, because a failing check leaves the function
    // immediately.
    QDir::setCurrent(work->path());
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("警告"));
    QVERIFY2(box.text.contains("Output") && box.text.contains(".txt") && box.text.contains("文件夹不存在"),
             qPrintable(box.text));
    // Failing to write the file does not cost the results on the page.
    QCOMPARE(results(), sampleResults);
}

void TestBatchPage::linesShowAsPlainText()
{
    load(fixture("list.txt", "<b>40539189</b> 3677506\n&amp; 1\n"));
    // Taken as rich text, the tags would vanish and "&amp;" would show as "&".
    QCOMPARE(listBox(), QStringList({"<b>40539189</b> 3677506", "&amp; 1"}));
}

void TestBatchPage::hintDialogs()
{
    auto *hint = widget<QPushButton>("hintBtn");
    QTest::mouseClick(hint, Qt::LeftButton);
    // The second click reaches the button because the first dialog is not modal; each click opens
    // a dialog of its own.
    QTest::mouseClick(hint, Qt::LeftButton);
    const QList<HintDialog *> dialogs = window->findChildren<HintDialog *>();
    QCOMPARE(dialogs.size(), 2);
    for (HintDialog *d : dialogs) {
        QVERIFY(d->isVisible());
        QVERIFY(!d->isModal());
        QCOMPARE(d->windowTitle(), QString("提示"));
        const QList<QLabel *> labels = d->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0]->text(), QString("文本格式如下："));
        QCOMPARE(labels[1]->text(), QString("注：省略号只是表示延续，实际内容中勿加！"));
        QCOMPARE(d->findChild<QTextBrowser *>()->toPlainText(),
                 QString("40537842 3693672\n40539189 3677506\n40538402 3678624\n\u2026\u2026"));
    }
    QPushButton *ok = dialogs[0]->findChild<QPushButton *>();
    QCOMPARE(ok->text(), QString("确认"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!dialogs[0]->isVisible());
    QVERIFY(dialogs[1]->isVisible());
    QCOMPARE(window->findChildren<HintDialog *>().size(), 2);  // hidden, not destroyed
}

// The class is declared in a .cpp file, so the code moc generates for it is included below, after
// the declaration it refers to.
QTEST_MAIN(TestBatchPage)
#include "tst_batchpage.moc"
