#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "common/numbertext.h"
#include "convertor/convertor.h"
#include "customWidget.h"
#include "lists/lists.h"
#include "lookup/lookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>

namespace {

// Shows the wait cursor for as long as it lives.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QString numberText(double value)
{
    return QString::fromStdString(shortestDecimal(value));
}

// Appends text as new paragraphs, the way QTextEdit::append would line by line, but in
// one insertion: paragraph-by-paragraph appends of a long list take minutes. The text
// is inserted as plain text, so a line that looks like HTML shows as it is.
void appendParagraphs(QTextEdit *edit, const QString &text)
{
    QTextDocument *document = edit->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    document->setUndoRedoEnabled(undo);
}

QString lineNumberList(const QVector<Rejection> &rejected)
{
    constexpr int shown = 10;
    QStringList parts;
    for (int i = 0; i < rejected.size() && i < shown; ++i)
        parts << QString::number(rejected[i].lineNumber);
    QString text = parts.join(QStringLiteral("、"));
    if (rejected.size() > shown)
        text += QStringLiteral("、…");
    return text;
}

}  // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui_MainWindow)
{
    ui->setupUi(this);
    ui->statusbar->showMessage(QString());
    ui->textBrowser->clear();
    datalist.clear();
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

void MainWindow::singleConvert()
{
    const IntegerParse x = parseInteger(ui->xlineEdit->text());
    const IntegerParse y = parseInteger(ui->ylineEdit->text());
    if (x.error != IntegerError::None || y.error != IntegerError::None) {
        // No result and no place may outlive the input they belonged to.
        ui->textBrowser->clear();
        ui->statusbar->showMessage(QString());
        const bool tooLarge = x.error == IntegerError::OutOfRange || y.error == IntegerError::OutOfRange;
        warn(tooLarge ? tr("坐标数值过大，请检查输入。横坐标和纵坐标都必须是以米为单位的整数。")
                      : tr("横坐标和纵坐标都必须是以米为单位的整数，请检查输入。"));
        return;
    }

    const GridConversion converted = convertGridPoint(GridPoint{x.value, y.value});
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
        WaitCursor wait;
        ui->statusbar->showMessage(lookupStatusText(lookupNearestPlace(g.lat, g.lon)));
    }
    ui->textBrowser->setPlainText(tr("经度：") + numberText(g.lon) + QLatin1Char('\n') + tr("纬度：")
                                  + numberText(g.lat));
}

void MainWindow::getfile()
{
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setFilter(QDir::Files);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();

    const QByteArray announce = (tr("读取文件：") + path).toLocal8Bit();
    std::fwrite(announce.constData(), 1, size_t(announce.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);

    WaitCursor wait;
    const ListReadResult read = readListFile(path);
    if (!read.ok) {
        warn(tr("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), read.error));
        return;
    }
    ui->filePathLabel->setText(tr("文本路径：") + path);
    appendListLines(read.lines);
}

void MainWindow::appendListLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    datalist += lines;
    appendParagraphs(ui->kmTextEdit, lines.join(QLatin1Char('\n')));
}

void MainWindow::clearfile()
{
    ui->filePathLabel->setText(tr("文本路径：<未知>"));
    ui->kmTextEdit->clear();
    datalist.clear();
}

void MainWindow::gethint()
{
    auto *dialog = new HintDialog(this);
    dialog->show();
}

void MainWindow::batchConvert()
{
    WaitCursor wait;
    ui->lonlatResult->clear();

    const QStringList edited = ui->editCheckBox->isChecked() ? normaliseEditedText(ui->kmTextEdit->toPlainText())
                                                             : QStringList();
    const QStringList &source = ui->editCheckBox->isChecked() ? edited : datalist;

    const BatchResult batch = convertListLines(source);
    const QStringList &results = batch.results;
    if (!results.isEmpty())
        ui->lonlatResult->setPlainText(results.join(QLatin1Char('\n')));

    if (ui->generateCheckBox->isChecked()) {
        const QString name = resultFileName(QDateTime::currentDateTime());
        const WriteResult written = writeResultFile(name, results);
        if (!written.ok)
            warn(tr("无法写入结果文件“%1”：%2").arg(QDir::toNativeSeparators(QDir::current().absoluteFilePath(name)),
                                                       written.error));
    }

    if (!batch.rejected.isEmpty()) {
        warn(tr("有 %1 行格式错误，未能转换，结果中以“格式错误”占位。\n行号：%2")
                 .arg(batch.rejected.size())
                 .arg(lineNumberList(batch.rejected)));
    }
}
