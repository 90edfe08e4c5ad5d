/*
 * Asks for a horizontal grid file, two datums and the kind of point coordinates, and writes them
 * to a parameter file. The constructor builds the form, chooseGrid() only fills in the path, and
 * accept() does the work: it checks the grid, asks where to save, builds a Transformation and
 * writes it. The dialog closes with Accepted only after the file is committed, and saved is set at
 * that moment, so savedFile() is meaningful once exec() has returned Accepted.
 */
#include "gridshiftdialog.h"

#include "convertor/gridshift.h"
#include "textio/fileerrors.h"
#include "textio/pointtext.h"
#include "textio/safefile.h"
#include "textio/transformfile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the dialog's strings the MainWindow translation context, in which they have to be
// translated.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// Makes a box of the datums in the order of allDatums; accept() relies on that order to turn an
// index back into a datum.
QComboBox *datumBox(QWidget *parent, const char *name, Datum chosen)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const Datum datum : allDatums)
        box->addItem(QString::fromUtf8(datumName(datum)));
    // Uses the enum's number as the index, so the numbering of Datum must agree with the order of
    // allDatums. If one is reordered without the other, the wrong datum is preselected.
    box->setCurrentIndex(int(chosen));
    return box;
}

}  // namespace

GridShiftDialog::GridShiftDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("gridShiftDialog"));
    setWindowTitle(Texts::tr("格网转换参数"));
    auto *form = new QFormLayout;
    gridEdit = new QLineEdit(this);
    gridEdit->setObjectName(QStringLiteral("gridShiftFileEdit"));
    // Widens the field to about 40 characters of its own font, so that a file path has room at
    // whatever font size is set.
    gridEdit->setMinimumWidth(gridEdit->fontMetrics().averageCharWidth() * 40);
    auto *browse = new QPushButton(Texts::tr("浏览…"), this);
    browse->setObjectName(QStringLiteral("gridShiftBrowseBtn"));
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(gridEdit);
    gridRow->addWidget(browse);
    form->addRow(Texts::tr("格网文件（NTv2 或 GeoTIFF）"), gridRow);
    fromBox = datumBox(this, "gridShiftFromComboBox", Datum::Xian1980);
    toBox = datumBox(this, "gridShiftToComboBox", Datum::Cgcs2000);
    form->addRow(Texts::tr("源基准"), fromBox);
    form->addRow(Texts::tr("目标基准"), toBox);
    inputBox = new QComboBox(this);
    inputBox->setObjectName(QStringLiteral("gridShiftInputComboBox"));
    // accept() reads index 0 as grid coordinates and anything else as longitude and latitude, so
    // the order of these items matters.
    inputBox->addItems({Texts::tr("公里网坐标（各点本带）"), Texts::tr("经纬度")});
    form->addRow(Texts::tr("点的坐标"), inputBox);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(browse, &QPushButton::clicked, this, &GridShiftDialog::chooseGrid);
    connect(buttons, &QDialogButtonBox::accepted, this, &GridShiftDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void GridShiftDialog::warn(const QString &text)
{
    QMessageBox::warning(this, Texts::tr("警告"), text);
}

// Only puts the path into the field, in the platform's notation. The grid is not opened here,
// since the user may also type a path; accept() checks both alike.
void GridShiftDialog::chooseGrid()
{
    QFileDialog dialog(this, Texts::tr("选择格网文件"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Texts::tr("格网 (*.gsb *.tif *.tiff)"), Texts::tr("所有文件 (*)")});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        gridEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

// Each failure, and cancelling the save dialog, returns before QDialog::accept(), so this dialog
// stays open with its entries and the user can try again.
void GridShiftDialog::accept()
{
    // Undoes the native separators that chooseGrid() put in, because Qt's file functions work with
    // forward slashes.
    const QString given = QDir::fromNativeSeparators(gridEdit->text().trimmed());
    if (given.isEmpty()) {
        warn(Texts::tr("请选择格网文件"));
        return;
    }
    std::string found;
    QString problem;
    // Checked before asking for a file name, so the user does not choose one for a grid that
    // cannot be used.
    if (!findReadableGrid(given, GridKind::Horizontal, QString(), &found, &problem)) {
        warn(problem);
        return;
    }
    QFileDialog dialog(this, Texts::tr("保存参数"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({Texts::tr("转换参数 (*.json)")});
    dialog.setDefaultSuffix(QStringLiteral("json"));
    // The save dialog starts in the grid's folder.
    dialog.setDirectory(QFileInfo(given).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    Transformation t;
    t.model = TransformModel::GridShift;
    t.from = allDatums[std::max(0, fromBox->currentIndex())];
    t.to = allDatums[std::max(0, toBox->currentIndex())];
    t.input = inputBox->currentIndex() == 0 ? PointInput::Grid : PointInput::Geographic;
    // The grid's name in the file depends on where the parameter file lies, so this has to wait
    // until path is chosen.
    t.gridShift().grid = gridNameFor(given, found, path);
    SafeFileWriter file;
    if (!file.open(path) || !file.write(gridShiftJson(t)) || !file.commit()) {
        warn(Texts::tr("无法保存“%1”：%2").arg(QDir::toNativeSeparators(path), file.error()));
        return;
    }
    saved = path;
    QDialog::accept();
}
