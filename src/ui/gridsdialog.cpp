/*
 * Lets the user edit one coordinate system in a form, and manage the stored list of them.
 * GridEditDialog turns its fields into a SavedGrid through readFields(), which serves both the
 * live k₀ label and the OK button. GridsDialog keeps no list of its own: it copies the grids out
 * of SavedGrids::instance(), alters the copy and hands it back through store(), which then refills
 * the list widget. A row of the widget is used as an index into the stored grids, so the two must
 * stay in the same order. New, edited and imported grids all pass through put(), which settles
 * what happens when a name is already taken.
 */
#include "gridsdialog.h"

#include "savedgrids.h"

#include "common/numbertext.h"
#include "textio/fields.h"
#include "textio/pointtext.h"
#include "textio/safefile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Gives the free functions and both dialogs a tr() that looks strings up in the MainWindow
// translation context, so their texts must be listed there in a translation file.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &placeholder = QString())
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

// NaN stands for a value not given: it shows as an empty field, so the placeholder appears instead
// of "nan".
QString numberText(double value)
{
    return std::isnan(value) ? QString() : QString::fromStdString(spreadsheetDecimal(value));
}

// The same rule for angles: NaN gives an empty field, other values degrees, minutes and seconds.
QString angleText(double value)
{
    return std::isnan(value) ? QString() : QString::fromStdString(dmsText(value, 5));
}

}  // namespace

// Fills the fields from grid and keeps a copy in edited, so grid() returns the definition
// unchanged if the dialog is cancelled.
GridEditDialog::GridEditDialog(const SavedGrid &grid, QWidget *parent) : QDialog(parent), edited(grid)
{
    setObjectName(QStringLiteral("gridEditDialog"));
    setWindowTitle(Texts::tr("坐标系"));
    const LocalGridDefinition &d = grid.definition;
    auto *form = new QFormLayout;
    nameEdit = lineEdit(this, "gridNameEdit", Texts::tr("如 合肥某工地"));
    nameEdit->setText(QString::fromStdString(d.name));
    datumBox = new QComboBox(this);
    datumBox->setObjectName(QStringLiteral("gridDatumComboBox"));
    // The items follow the order of allDatums, because readFields() turns the box's index back
    // into a datum by position.
    for (const Datum datum : allDatums)
        datumBox->addItem(QString::fromUtf8(datumName(datum)));
    datumBox->setCurrentIndex(int(std::find(std::begin(allDatums), std::end(allDatums), grid.datum) - std::begin(allDatums)));
    meridianEdit = lineEdit(this, "gridMeridianEdit", Texts::tr("如 117°15′"));
    meridianEdit->setText(angleText(d.centralMeridian));
    scaleBox = new QComboBox(this);
    scaleBox->setObjectName(QStringLiteral("gridScaleComboBox"));
    // Index 0 means that k₀ comes from the height, index 1 that it is given; readFields() and
    // showScale() test for 0, so the order of these two items matters.
    scaleBox->addItems({Texts::tr("由投影面高程求得"), Texts::tr("直接给定 k₀")});
    scaleBox->setCurrentIndex(d.fromHeight ? 0 : 1);
    heightEdit = lineEdit(this, "gridHeightEdit", QStringLiteral("0"));
    // Only the fields of the way in use are filled: height and latitude for index 0, the scale
    // below for index 1. The others start empty, so a value that does not belong to the definition
    // is not shown as if it did.
    heightEdit->setText(d.fromHeight ? numberText(d.projectionHeight) : QString());
    latitudeEdit = lineEdit(this, "gridLatitudeEdit", Texts::tr("如 31°50′20.6″"));
    latitudeEdit->setText(d.fromHeight ? angleText(d.referenceLatitude) : QString());
    scaleEdit = lineEdit(this, "gridScaleEdit", QStringLiteral("1"));
    scaleEdit->setText(d.fromHeight ? QString() : QString::fromStdString(decimalsText(d.scale, 10)));
    eastingEdit = lineEdit(this, "gridFalseEastingEdit", QStringLiteral("500000"));
    eastingEdit->setText(numberText(d.falseEasting));
    northingEdit = lineEdit(this, "gridFalseNorthingEdit", QStringLiteral("0"));
    northingEdit->setText(numberText(d.falseNorthing));
    scaleLabel = new QLabel(this);
    scaleLabel->setObjectName(QStringLiteral("gridScaleLabel"));
    form->addRow(Texts::tr("名称"), nameEdit);
    form->addRow(Texts::tr("基准"), datumBox);
    form->addRow(Texts::tr("中央子午线"), meridianEdit);
    form->addRow(Texts::tr("比例"), scaleBox);
    form->addRow(Texts::tr("投影面高程(m)"), heightEdit);
    form->addRow(Texts::tr("参考纬度 B₀"), latitudeEdit);
    form->addRow(Texts::tr("比例因子 k₀"), scaleEdit);
    form->addRow(Texts::tr("东偏(m)"), eastingEdit);
    form->addRow(Texts::tr("北偏(m)"), northingEdit);
    form->addRow(QString(), scaleLabel);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("gridEditButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Connected after the fields are filled, so that setting them up does not run showScale()
    // while some of the widgets it reads do not exist yet. The one call at the end brings the
    // label and the enabled fields into line with the starting values.
    for (QLineEdit *edit : {meridianEdit, heightEdit, latitudeEdit, scaleEdit})
        connect(edit, &QLineEdit::textChanged, this, &GridEditDialog::showScale);
    connect(datumBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &GridEditDialog::showScale);
    connect(scaleBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &GridEditDialog::showScale);
    showScale();
}

// Builds the grid anew from the widgets and stops at the first problem, in the order of the form.
// On a problem the grid is only partly filled, which accept() respects by dropping it.
QString GridEditDialog::readFields(SavedGrid *grid) const
{
    // A box without a selection has index -1; max() turns that into the first datum rather than
    // reading before the array.
    grid->datum = allDatums[std::max(0, datumBox->currentIndex())];
    LocalGridDefinition &d = grid->definition;
    // Starts from a fresh definition, so nothing of an earlier read remains and an optional field
    // left empty keeps the default value.
    d = LocalGridDefinition();
    d.name = nameEdit->text().trimmed().toStdString();
    // Reads one field into d and returns the problem as text. With emptyServes an empty field is
    // no problem and leaves d untouched; without it the empty text goes to readLocalGridField()
    // like any other.
    const auto read = [&](LocalGridField field, const QLineEdit *edit, bool emptyServes) {
        const QString text = edit->text().trimmed();
        if (text.isEmpty() && emptyServes)
            return QString();
        const LocalGridProblem problem = readLocalGridField(field, text, &d);
        return problem == LocalGridProblem::None ? QString() : localGridProblemText(problem, text);
    };
    const bool fromHeight = scaleBox->currentIndex() == 0;
    QString problem = read(LocalGridField::CentralMeridian, meridianEdit, false);
    if (problem.isEmpty() && fromHeight) {
        // Set before the read because an empty height is accepted and then leaves d alone: an
        // empty field thus means a projection height of 0 m.
        d.projectionHeight = 0;
        problem = read(LocalGridField::ProjectionHeight, heightEdit, true);
        if (problem.isEmpty())
            problem = read(LocalGridField::ReferenceLatitude, latitudeEdit, false);
    } else if (problem.isEmpty()) {
        problem = read(LocalGridField::Scale, scaleEdit, true);
    }
    // Set from the box after the reads, so that the user's choice decides, whatever the reads left
    // there.
    d.fromHeight = fromHeight;
    if (problem.isEmpty())
        problem = read(LocalGridField::FalseEasting, eastingEdit, true);
    if (problem.isEmpty())
        problem = read(LocalGridField::FalseNorthing, northingEdit, true);
    // The fields can each be readable and the grid still not serve, so the definition as a whole
    // is checked last.
    return problem.isEmpty() ? savedGridProblem(*grid) : problem;
}

// Runs at each change of a field that k₀ depends on. It enables the fields of the way chosen and
// shows either the resulting k₀ or the problem that stands in its way.
void GridEditDialog::showScale()
{
    const bool fromHeight = scaleBox->currentIndex() == 0;
    heightEdit->setEnabled(fromHeight);
    latitudeEdit->setEnabled(fromHeight);
    scaleEdit->setEnabled(!fromHeight);
    SavedGrid grid;
    const QString problem = readFields(&grid);
    // The name is asked for on OK; the scale shows as soon as its fields give it.
    if (problem.isEmpty() || grid.definition.name.empty())
        scaleLabel->setText(Texts::tr("k₀ = %1").arg(QString::fromStdString(decimalsText(localGridOf(grid).scale, 10))));
    else
        scaleLabel->setText(problem);
}

// Closes the dialog only when the fields read without a problem. Otherwise it warns and returns
// without calling QDialog::accept(), so the dialog stays open with what was typed.
void GridEditDialog::accept()
{
    SavedGrid grid;
    const QString problem = readFields(&grid);
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, Texts::tr("警告"), problem);
        return;
    }
    // Assigned just before closing: callers take grid() after exec() returns Accepted.
    edited = grid;
    QDialog::accept();
}

GridsDialog::GridsDialog(const SavedGrid &proposal, QWidget *parent) : QDialog(parent), proposal(proposal)
{
    setObjectName(QStringLiteral("gridsDialog"));
    setWindowTitle(Texts::tr("坐标系"));
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("gridListWidget"));
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("gridSummaryLabel"));
    summary->setWordWrap(true);
    auto *buttons = new QVBoxLayout;
    // Makes a button, names it, connects it to a member function and adds it to the column; the
    // buttons appear in the order of the calls below.
    const auto button = [&](const char *name, const QString &text, void (GridsDialog::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default, so without this the Enter key could press one
        // of them, such as the one that removes a grid.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("newGridBtn", Texts::tr("新建…"), &GridsDialog::addGrid);
    button("editGridBtn", Texts::tr("编辑…"), &GridsDialog::editGrid);
    button("removeGridBtn", Texts::tr("删除"), &GridsDialog::removeGrid);
    button("importGridBtn", Texts::tr("导入…"), &GridsDialog::importGrid);
    button("exportGridBtn", Texts::tr("导出…"), &GridsDialog::exportGrid);
    buttons->addStretch();
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(list);
    row->addLayout(buttons);
    // Entries of the settings that no longer read are kept there; said, not shown.
    broken = new QLabel(this);
    broken->setObjectName(QStringLiteral("gridBrokenLabel"));
    broken->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(summary);
    layout->addWidget(broken);
    layout->addWidget(close);
    // Shows the summary of the chosen grid, or the introductory text when none is chosen. chosen()
    // checks the row against the stored list first, so the index is in range even while the widget
    // is being refilled.
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        const QVector<SavedGrid> grids = SavedGrids::instance()->grids();
        summary->setText(chosen() >= 0 ? savedGridSummary(grids[chosen()])
                                       : Texts::tr("自己的坐标系（独立坐标系、工程坐标系）：定义一次，正反算、坐标转换和命令行（--grid）都能用"));
    });
    connect(list, &QListWidget::itemDoubleClicked, this, &GridsDialog::editGrid);
    refresh();
}

void GridsDialog::warn(const QString &text)
{
    QMessageBox::warning(this, Texts::tr("警告"), text);
}

// Refills the widget from SavedGrids, in stored order, and keeps the selection near where it was.
void GridsDialog::refresh()
{
    const QStringList unreadable = SavedGrids::instance()->unreadable();
    broken->setText(Texts::tr("设置中另有 %1 个坐标系无法读取（%2），原样保留，未列出").arg(unreadable.size())
                        .arg(unreadable.join(QStringLiteral("；"))));
    broken->setVisible(!unreadable.isEmpty());
    const int row = list->currentRow();
    list->clear();
    for (const SavedGrid &grid : SavedGrids::instance()->grids())
        list->addItem(gridName(grid));
    // Clearing lost the selection. With row 2 of three grids chosen and one removed, min(2, 1)
    // selects row 1, the new last one; an empty list gives -1, no selection.
    list->setCurrentRow(std::min(row, list->count() - 1));
    // Setting row -1 when it is -1 already sends no signal, as at the first refresh of an empty
    // list. Sending it by hand makes the summary show its introductory text.
    if (list->currentRow() < 0)
        emit list->currentRowChanged(-1);
}

// The selected row as an index into the stored grids, or -1 when nothing is selected or the store
// no longer has that row.
int GridsDialog::chosen() const
{
    const int row = list->currentRow();
    return row >= 0 && row < SavedGrids::instance()->grids().size() ? row : -1;
}

// Here replacing is the index of the grid being edited, or -1 for a new or imported one. A grid
// edited under its own name finds itself (same equals replacing) and is replaced without a
// question.
bool GridsDialog::put(const SavedGrid &grid, int replacing)
{
    QVector<SavedGrid> grids = SavedGrids::instance()->grids();
    const int same = SavedGrids::instance()->indexOf(gridName(grid));
    if (same >= 0 && same != replacing
        && QMessageBox::question(this, Texts::tr("坐标系已存在"),
                                 Texts::tr("已有名为“%1”的坐标系。用新的定义替换它吗？").arg(gridName(grid)),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    // The place the grid goes to: that of its namesake if there is one, else that of the grid
    // edited. If both are -1 it is appended.
    int at = same >= 0 ? same : replacing;
    if (same >= 0 && replacing >= 0 && same != replacing) {
        grids.remove(replacing);  // renamed onto another: one of the two remains
        // Removing an earlier entry moves the namesake down by one. With replacing 1 and same 3,
        // the namesake is at 2 afterwards; with replacing 4 and same 2 it stays at 2.
        at = same - (replacing < same ? 1 : 0);
    }
    if (at >= 0)
        grids[at] = grid;
    else
        grids << grid;
    store(grids);
    // store() has refilled the widget, so the grid is looked up by name again to select it where
    // it now stands.
    list->setCurrentRow(SavedGrids::instance()->indexOf(gridName(grid)));
    return true;
}

void GridsDialog::addGrid()
{
    GridEditDialog edit(proposal, this);
    if (edit.exec() == QDialog::Accepted)
        put(edit.grid(), -1);
}

void GridsDialog::editGrid()
{
    const int index = chosen();
    if (index < 0)
        return;
    // The dialog works on its own copy; the stored grid changes only if OK leads to put().
    GridEditDialog edit(SavedGrids::instance()->grids()[index], this);
    if (edit.exec() == QDialog::Accepted)
        put(edit.grid(), index);
}

void GridsDialog::removeGrid()
{
    const int index = chosen();
    if (index < 0)
        return;
    QVector<SavedGrid> grids = SavedGrids::instance()->grids();
    if (QMessageBox::question(this, Texts::tr("删除坐标系"), Texts::tr("删除坐标系“%1”吗？").arg(gridName(grids[index])),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    grids.remove(index);
    store(grids);
}

// Refreshes whether or not the write succeeded, so the widget shows what SavedGrids holds now and
// not what was asked for.
void GridsDialog::store(const QVector<SavedGrid> &grids)
{
    if (!SavedGrids::instance()->setGrids(grids))
        warn(SavedGrids::instance()->error());
    refresh();
}

// A file that does not read leaves the list alone. One that does is treated like a new grid, so a
// name already in the list asks before replacing.
void GridsDialog::importGrid()
{
    QFileDialog dialog(this, Texts::tr("导入坐标系"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Texts::tr("坐标系 (*.json)"), Texts::tr("所有文件 (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const GridFile file = readGridFile(path);
    if (!file.ok) {
        warn(Texts::tr("无法导入“%1”：%2").arg(QDir::toNativeSeparators(path), file.error));
        return;
    }
    put(file.grid, -1);
}

void GridsDialog::exportGrid()
{
    const int index = chosen();
    if (index < 0)
        return;
    const SavedGrid grid = SavedGrids::instance()->grids()[index];
    QFileDialog dialog(this, Texts::tr("导出坐标系"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({Texts::tr("坐标系 (*.json)")});
    // A name typed without an extension gets one: "site" is saved as "site.json".
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(gridName(grid) + QStringLiteral(".json"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    SafeFileWriter writer;
    // The steps run in this order and stop at the first that fails; the file counts as written
    // only after commit(), and error() then tells what went wrong.
    if (!writer.open(path) || !writer.write(savedGridJson(grid)) || !writer.commit())
        warn(Texts::tr("无法写入“%1”：%2").arg(QDir::toNativeSeparators(path), writer.error()));
}
