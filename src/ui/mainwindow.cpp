/*
 * Builds the main window: its pages, the menus, and the conversion of single points and whole
 * lists. The constructor creates the pages and connects them, so that results, parcels and map
 * clicks travel between them as signals. For lists, getfile() picks a file, loadList() appends it
 * to datalist and to the text box, and batchConvert() converts either datalist or the edited text.
 * datalist and the box hold the same lines, so code that changes one must change the other. Long
 * lists are handled in steps, and a cancelled run has to leave the page as it was.
 */
#include "mainwindow.h"

#include "stepprogress.h"

#include "ui_mainwindow.h"
#include "helpwindows.h"

#include "common/numbertext.h"
#include "convertor/convertor.h"
#include "customWidget.h"
#include "calcpage.h"
#include "mappage.h"
#include "surveypage.h"
#include "transformpage.h"
#include "lists/lists.h"
#include "lookup/lookup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Shows the wait cursor for as long as it lives.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack: this pushes one and the destructor pops it, on an
    // early return too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Not copyable, because each copy would pop a cursor that it never pushed.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Lists longer than this are loaded and converted in steps, with a progress dialog
// that can cancel; shorter ones in one go, which is faster.
constexpr int largeListLines = 200000;
// A list of 450,000 lines is converted in five steps: four of 100,000 and one of 50,000.
constexpr int stepLines = 100000;
// The window holds every line twice (the list and the list box), and a text document
// counts its characters in an int: past these it refuses a list rather than fail.
constexpr qsizetype maxWindowLines = 20000000;
constexpr qint64 maxWindowChars = 400000000;

// Appends text as new paragraphs, the way QTextEdit::append would line by line, but in
// one insertion: paragraph-by-paragraph appends of a long list take minutes. The text
// is inserted as plain text, so a line that looks like HTML shows as it is.
void appendParagraphs(QTextDocument *document, const QString &text)
{
    // Undo is off during the insertion, so the long text is not kept a second time for undoing.
    // Turning it off also clears the history the document had.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one empty paragraph, which takes the first line. Starting a
    // new block there would leave a blank line on top and shift the lines against the list.
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    document->setUndoRedoEnabled(undo);
}

// Removes everything from position to the end of document.
void truncateDocument(QTextDocument *document, int position)
{
    // Expects a character position, as loadList() noted it before appending. The selection from
    // there to the end includes the paragraph break that appendParagraphs() put first, so no empty
    // line stays behind.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.setPosition(position);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    document->setUndoRedoEnabled(undo);
}

// A document for results built beside the one on show, so that the page stays as it
// was until the run completes.
QTextDocument *newPlainDocument(QTextEdit *edit)
{
    // Takes over font, margin and text option, since a new document would otherwise look different
    // from the one it replaces. It belongs to edit, which deletes it at the latest when edit
    // itself goes.
    const QTextDocument *shown = edit->document();
    auto *document = new QTextDocument(edit);
    document->setDefaultFont(shown->defaultFont());
    document->setDocumentMargin(shown->documentMargin());
    document->setDefaultTextOption(shown->defaultTextOption());
    document->setUndoRedoEnabled(false);
    return document;
}

// A progress dialog on show at once, for work done in steps on the GUI thread.
QString lineNumberList(const QVector<qint64> &numbers, qint64 count)
{
    // Joins up to ten numbers and adds "…" when count is larger. count is separate because the
    // caller stops collecting at ten: ten numbers with a count of 25 give ten and the "…", three
    // with a count of 3 give just those.
    constexpr int shown = 10;
    QStringList parts;
    for (int i = 0; i < numbers.size() && i < shown; ++i)
        parts << QString::number(numbers[i]);
    QString text = parts.join(QStringLiteral("、"));
    if (count > shown)
        text += QStringLiteral("、…");
    return text;
}

// Counts one extra character per line for its paragraph break: "ab" and "c" come to 3 + 2 = 5.
qint64 textLength(const QStringList &lines)
{
    qint64 total = 0;
    for (const QString &line : lines)
        total += line.size() + 1;
    return total;
}

}  // namespace

// The order matters: setupUi() makes the tab widget the pages are added to, the map page needs the
// survey page's model and selection, and setupMenus() looks the finished pages up.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow)
{
    ui->setupUi(this);
    ui->statusbar->showMessage(QString());
    ui->textBrowser->clear();
    datalist.clear();
    auto *survey = new SurveyPage(ui->tabWidget);
    ui->tabWidget->addTab(survey, tr("正反算"));
    auto *transform = new TransformPage(ui->tabWidget);
    ui->tabWidget->addTab(transform, tr("坐标转换"));
    // Hands the survey page the current parameters at each change; a null pointer tells it that
    // there are none.
    connect(transform, &TransformPage::transformationChanged, survey, [survey, transform] {
        survey->setPageTransformation(transform->hasTransformation() ? &transform->transformation() : nullptr);
    });
    auto *mapPage = new MapPage(ui->tabWidget);
    ui->tabWidget->addTab(mapPage, tr("地图"));
    mapPage->followSurvey(survey->model(), survey->selection());
    connect(this, &MainWindow::singleConverted, mapPage, &MapPage::setSingleResult);
    connect(this, &MainWindow::batchConverted, mapPage, &MapPage::setBatchResult);
    // A click on the map selects the matching row, and only if open is set does the window switch
    // to that page as well. Batch lines below work the same way.
    connect(mapPage, &MapPage::surveyRowChosen, this, [this, survey](int row, bool open) {
        survey->selectPoint(row);
        if (open)
            ui->tabWidget->setCurrentWidget(survey);
    });
    connect(mapPage, &MapPage::batchLineChosen, this, [this](qint64 line, bool open) {
        selectBatchLine(line);
        if (open)
            ui->tabWidget->setCurrentWidget(ui->batchTab);
    });
    auto *calc = new CalcPage(ui->tabWidget);
    ui->tabWidget->addTab(calc, tr("测量计算"));
    connect(calc, &CalcPage::parcelsChanged, mapPage, &MapPage::setParcels);
    setupMenus();
}

// Must run after the pages exist, as it finds three of them with findChild() and uses the pointers
// in its connections.
void MainWindow::setupMenus()
{
    // An empty key sequence, as some of the calls pass, leaves the action without a shortcut.
    const auto action = [this](QMenu *menu, const char *name, const QString &text, const QKeySequence &keys) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        return a;
    };
    QMenu *file = ui->menubar->addMenu(tr("文件"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction *open = action(file, "openAction", tr("打开…"), QKeySequence::Open);
    QAction *save = action(file, "saveAction", tr("保存"), QKeySequence::Save);
    // The keys are written out because Qt's standard SaveAs sequence is empty on some platforms,
    // Windows among them.
    QAction *saveAs = action(file, "saveAsAction", tr("另存为…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    QAction *quit = action(file, "quitAction", tr("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QMenu *tools = ui->menubar->addMenu(tr("工具"));
    tools->setObjectName(QStringLiteral("toolsMenu"));
    QAction *grids = action(tools, "gridsAction", tr("坐标系…"), QKeySequence());
    QMenu *help = ui->menubar->addMenu(tr("帮助"));
    help->setObjectName(QStringLiteral("helpMenu"));
    connect(action(help, "manualAction", tr("使用说明"), QKeySequence(Qt::Key_F1)), &QAction::triggered, this,
            &ManualWindow::showManual);
    connect(action(help, "aboutAction", tr("关于"), QKeySequence()), &QAction::triggered, this,
            [this] { QMessageBox::about(this, tr("关于 gkconvert"), aboutText()); });

    // The file actions serve the page shown, as its own buttons do.
    auto *survey = findChild<SurveyPage *>();
    auto *transform = findChild<TransformPage *>();
    auto *calc = findChild<CalcPage *>();
    connect(grids, &QAction::triggered, survey, &SurveyPage::editGrids);
    // Looks up the page at the moment of the click, so one action serves whichever page is shown.
    // A page not named here, such as the map, gets nothing done.
    connect(open, &QAction::triggered, this, [=] {
        QWidget *page = ui->tabWidget->currentWidget();
        if (page == ui->batchTab)
            getfile();
        else if (page == survey)
            survey->openPoints();
        else if (page == transform)
            transform->openCommonPoints();
        else if (page == calc)
            calc->openFile();
    });
    // The list page has no case here, and enable greys the action out there. Only the survey page
    // tells this from Save As; the other two do the same for both.
    connect(save, &QAction::triggered, this, [=] {
        QWidget *page = ui->tabWidget->currentWidget();
        if (page == survey)
            survey->saveAgain();
        else if (page == transform)
            transform->saveParams();
        else if (page == calc)
            calc->saveResults();
    });
    connect(saveAs, &QAction::triggered, this, [=] {
        QWidget *page = ui->tabWidget->currentWidget();
        if (page == survey)
            survey->savePoints();
        else if (page == transform)
            transform->saveParams();
        else if (page == calc)
            calc->saveResults();
    });
    // Must agree with the cases in the three handlers above. A disabled action ignores its
    // shortcut too, so Ctrl+S on the map page does nothing.
    const auto enable = [=] {
        QWidget *page = ui->tabWidget->currentWidget();
        open->setEnabled(page == ui->batchTab || page == survey || page == transform || page == calc);
        save->setEnabled(page == survey || page == transform || page == calc);
        saveAs->setEnabled(page == survey || page == transform || page == calc);
    };
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, enable);
    // Called once by hand, since currentChanged comes only when the page changes and the first
    // page is already on show.
    enable();
}

MainWindow::~MainWindow() = default;

void MainWindow::warn(const QString &text)
{
    QMessageBox::warning(this, tr("警告"), text);
}

void MainWindow::msg()
{
    QMessageBox::warning(this, tr("警告"), tr("本软件仅用于中国境内坐标"));
}

// Converts the two typed numbers and shows longitude, latitude and the nearest place. Each way out
// sends singleConverted, with NaN for both values when there is no place to show, so the map does
// not keep an earlier point.
void MainWindow::singleConvert()
{
    const IntegerParse x = parseInteger(ui->xlineEdit->text());
    const IntegerParse y = parseInteger(ui->ylineEdit->text());
    if (x.error != IntegerError::None || y.error != IntegerError::None) {
        // No result and no place may outlive the input they belonged to.
        ui->textBrowser->clear();
        ui->statusbar->showMessage(QString());
        emit singleConverted(NAN, NAN);
        // One value out of range is enough for the message about size; otherwise the input was no
        // integer.
        const bool tooLarge = x.error == IntegerError::OutOfRange || y.error == IntegerError::OutOfRange;
        warn(tooLarge ? tr("坐标数值过大，请检查输入。横坐标和纵坐标都必须是以米为单位的整数。")
                      : tr("横坐标和纵坐标都必须是以米为单位的整数，请检查输入。"));
        return;
    }

    // Two kinds of failure must be told apart: error means that no point exists for these numbers,
    // while ZoneKind::Outside comes with a computed point that belongs to neither zone range.
    const GridConversion converted = convertGridPoint(GridPoint{x.value, y.value});
    if (converted.error != PointError::None) {
        // There is no such point to show or to look up.
        ui->textBrowser->clear();
        ui->statusbar->showMessage(QString());
        emit singleConverted(NAN, NAN);
        warn(tr("该坐标超出椭球的范围，不是椭球面上的点（%1），请检查输入。")
                 .arg(pointErrorText(converted.error)));
        return;
    }
    // Sets the zone box to match the result. Outside leaves the box alone and warns, but the
    // values are still shown below.
    switch (converted.kind) {
    case ZoneKind::ThreeDegree:
        ui->divideComboBox->setCurrentIndex(0);
        break;
    case ZoneKind::SixDegree:
        ui->divideComboBox->setCurrentIndex(1);
        break;
    case ZoneKind::Outside:
        msg();
        break;
    }

    const GeoPoint &g = converted.point;
    ui->textBrowser->clear();
    {
        // The inner block ends the wait cursor as soon as the lookup is done.
        WaitCursor wait;
        ui->statusbar->showMessage(lookupStatusText(lookupNearestPlace(g.lat, g.lon)));
    }
    ui->textBrowser->setPlainText(tr("经度：") + numberText(g.lon) + QLatin1Char('\n') + tr("纬度：")
                                  + numberText(g.lat));
    // Outside both zone ranges the values are no place.
    if (converted.kind == ZoneKind::Outside)
        emit singleConverted(NAN, NAN);
    else
        emit singleConverted(g.lon, g.lat);
}

void MainWindow::getfile()
{
    QFileDialog dialog;
    // AnyFile also accepts a name that does not exist; reader.open() below then fails and the user
    // is told why.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Folders are listed too, so that the user can open them to reach a file; only a
    // file is taken as the choice.
    dialog.setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();

    const QByteArray announce = (tr("读取文件：") + path).toLocal8Bit();
    std::fwrite(announce.constData(), 1, size_t(announce.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed at once, because output to a pipe or a file is buffered and the line could otherwise
    // appear much later.
    std::fflush(stdout);

    ListReader reader;
    if (!reader.open(path, ListReader::Accept::RegularFileOnly)) {
        warn(tr("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), reader.error()));
        return;
    }
    loadList(&reader, path);
}

// Appends the file to what is already loaded. After a refusal or a cancel both the list and the
// box are cut back to their earlier length, so nothing of the file remains.
void MainWindow::loadList(ListReader *reader, const QString &path)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    QTextDocument *box = ui->kmTextEdit->document();
    const int lineCountBefore = datalist.size();
    // A document counts its final paragraph end as a character: an empty box has a count of 1 and
    // so an end at 0, one holding "abc" a count of 4 and an end at 3.
    const int boxEndBefore = box->characterCount() - 1;
    ListLoader loader(reader);

    QStringList lines;
    std::unique_ptr<WaitCursor> wait = std::make_unique<WaitCursor>();
    // The first piece may hold one line more than the limit, so a list of up to 200,000 lines is
    // read in a single piece and needs no progress dialog.
    bool more = loader.load(&lines, largeListLines + 1);
    std::unique_ptr<StepProgress> progress;
    QString refusal;
    // Each round checks the piece just read, appends it, and then reads the next one. Checking
    // first means that a piece that fails or is too long is not added.
    for (;;) {
        // A read error is tested before the length, as the lines read so far are then not the
        // whole file.
        if (reader->failed())
            refusal = tr("无法读取文件“%1”：%2").arg(shownPath, reader->error());
        else if (datalist.size() + qint64(lines.size()) > maxWindowLines
                 || box->characterCount() + textLength(lines) > maxWindowChars)
            refusal = tr("列表过长：窗口最多载入 %1 行、共 %2 个字符。请用 gkconvert-cli 转换这样的文件。")
                          .arg(maxWindowLines)
                          .arg(maxWindowChars);
        if (!refusal.isEmpty())
            break;
        if (!lines.isEmpty()) {
            // The same lines go to the list and to the box in the same round, which keeps the two
            // in step at each possible exit.
            datalist += lines;
            appendParagraphs(box, lines.join(QLatin1Char('\n')));
            lines.clear();
        }
        if (!more)
            break;
        if (!progress) {
            // The wait cursor goes before the progress dialog comes, since the user has to be able
            // to click its cancel button.
            wait.reset();
            progress = std::make_unique<StepProgress>(this, tr("正在载入“%1”…").arg(shownPath));
        }
        if (!progress->step(reader->position(), reader->size()))
            break;
        more = loader.load(&lines, stepLines);
    }
    wait.reset();
    if (!refusal.isEmpty() || (progress && progress->cancelled())) {
        // Back to the page as it was: the list and the list box in step.
        datalist.erase(datalist.begin() + lineCountBefore, datalist.end());
        truncateDocument(box, boxEndBefore);
        // Closed before the warning, so that two dialogs do not stand over each other.
        progress.reset();
        if (!refusal.isEmpty())
            warn(refusal);
        return;
    }
    progress.reset();
    ui->filePathLabel->setText(tr("文本路径：") + QDir::toNativeSeparators(path));

    // Unreadable lines are no reason to refuse the file: the list has a placeholder for them,
    // which keeps the line numbers those of the file.
    if (loader.unreadableCount() > 0) {
        QVector<qint64> numbers;
        QStringList where;
        for (const UnreadableLine &line : loader.unreadable()) {
            numbers << line.lineNumber;
            // Describes ten lines at most, so the message box stays readable. With 12 unreadable
            // lines it shows ten and then "…".
            if (where.size() < 10)
                where << tr("第 %1 行（%2，字节偏移 %3）").arg(line.lineNumber).arg(pointErrorText(line.error)).arg(line.offset);
        }
        if (loader.unreadableCount() > where.size())
            where << QStringLiteral("…");
        warn(tr("文件“%1”中有 %2 行无法作为坐标文本读取，已在列表中以占位行保留，转换结果为“格式错误”：\n%3")
                 .arg(shownPath)
                 .arg(loader.unreadableCount())
                 .arg(where.join(QLatin1Char('\n'))));
    }
}

// Empties the list together with its box; clearing just one would leave batchConvert() working on
// lines that are not on show.
void MainWindow::clearfile()
{
    ui->filePathLabel->setText(tr("文本路径：<未知>"));
    ui->kmTextEdit->clear();
    datalist.clear();
}

// show() returns at once, so the dialog is made on the heap and owned by the window rather than
// being a local variable.
void MainWindow::gethint()
{
    auto *dialog = new HintDialog(this);
    dialog->show();
}

// Converts the list in one go, or in steps if it is long, and puts the results on show only when
// the run is complete. A file error does not stop the conversion: it is remembered and told at the
// end, with the results already on the page.
void MainWindow::batchConvert()
{
    const QStringList edited = ui->editCheckBox->isChecked() ? normaliseEditedText(ui->kmTextEdit->toPlainText())
                                                             : QStringList();
    // A reference, so a long datalist is not copied. edited is a named variable for the same
    // reason: it has to live as long as source does.
    const QStringList &source = ui->editCheckBox->isChecked() ? edited : datalist;
    const int count = source.size();
    const bool large = count > largeListLines;

    const bool toFile = ui->generateCheckBox->isChecked();
    const QString name = toFile ? takeResultFileName(QDateTime::currentDateTime()) : QString();
    SafeFileWriter file;
    QString fileError;
    // The first file error is kept; after it nothing more is written and commit() is not called.
    if (toFile && !file.open(name))
        fileError = file.error();

    std::unique_ptr<WaitCursor> wait;
    std::unique_ptr<StepProgress> progress;
    QTextDocument *results = nullptr;
    if (large) {
        progress = std::make_unique<StepProgress>(this, tr("正在转换 %1 行…").arg(count));
        // Results of a long run gather in a document that is not yet on show, so a cancel can
        // simply drop it.
        results = newPlainDocument(ui->lonlatResult);
    } else {
        wait = std::make_unique<WaitCursor>();
    }

    // The file's bytes are asked for only when a file is written.
    ResultCollector step(ResultCollector::Text | ResultCollector::Places | (toFile ? ResultCollector::Bytes : 0));
    std::vector<LocatedLine> located;
    QVector<qint64> rejectedLines;
    qint64 rejectedCount = 0;
    std::vector<ListLine> views;
    // The condition lets an empty list through once, with n = 0, so that old results are cleared
    // and the map is told as well. With 250,000 lines first is 0, 100,000 and 200,000, and the
    // last n is 50,000.
    for (int first = 0; first < count || first == 0; first += stepLines) {
        const int n = std::min(count - first, large ? stepLines : count);
        views.clear();
        for (int i = first; i < first + n; ++i)
            views.push_back(ListLine{source[i]});
        step.clear();
        // Line numbers count from 1 over the whole list, so the second step starts at 100,001. Set
        // again in each round, after clear().
        step.firstLineNumber = first + 1;
        convertListLines(views.data(), views.size(), step);
        for (const Rejection &r : step.rejections) {
            // Ten line numbers are enough for the message, while rejectedCount below adds up the
            // full total.
            if (rejectedLines.size() < 10)
                rejectedLines << r.lineNumber;
        }
        rejectedCount += step.rejectedCount;
        located.insert(located.end(), step.places.begin(), step.places.end());
        if (toFile && fileError.isEmpty() && !file.write(step.bytes))
            fileError = file.error();
        // A short list was converted whole in this round, and its text is still in step for use
        // after the loop.
        if (!large)
            break;
        appendParagraphs(results, step.text);
        // On cancel the hidden document and the file are dropped and batchConverted is not sent,
        // so page and map both keep the results of the run before.
        if (!progress->step(first + n, count)) {
            delete results;
            file.cancel();
            return;
        }
    }

    if (large) {
        // The document that was on show goes with the change, being the view's child.
        ui->lonlatResult->setDocument(results);
        progress.reset();
    } else {
        ui->lonlatResult->clear();
        if (!step.text.isEmpty())
            ui->lonlatResult->setPlainText(step.text);
    }
    // The cursor is restored before the message boxes below, which wait for the user.
    wait.reset();
    // Sent after the new results are on show, so that a line chosen on the map is looked up in the
    // text it belongs to.
    emit batchConverted(located);

    if (toFile) {
        // Committed only if each step could be written, so an incomplete result is not put in
        // place as a finished one.
        if (fileError.isEmpty() && !file.commit())
            fileError = file.error();
        if (!fileError.isEmpty())
            warn(tr("无法写入结果文件“%1”：%2").arg(QDir::toNativeSeparators(QDir::current().absoluteFilePath(name)),
                                                       fileError));
    }

    if (rejectedCount > 0) {
        warn(tr("有 %1 行格式错误，未能转换，结果中以“格式错误”占位。\n行号：%2")
                 .arg(rejectedCount)
                 .arg(lineNumberList(rejectedLines, rejectedCount)));
    }
}

// Selects the line in both boxes, the source and its result, which relies on each holding one
// paragraph per list line.
void MainWindow::selectBatchLine(qint64 line)
{
    for (QTextEdit *box : {static_cast<QTextEdit *>(ui->kmTextEdit), static_cast<QTextEdit *>(ui->lonlatResult)}) {
        const QTextBlock block = box->document()->findBlockByNumber(int(line - 1));
        if (line < 1 || !block.isValid())
            continue;
        QTextCursor cursor(block);
        // The cursor starts at the beginning of the block, and keeping the anchor there selects
        // the whole line without its paragraph break.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        box->ensureCursorVisible();
    }
}
