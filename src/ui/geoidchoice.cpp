/*
 * Ties a combo box of geoid entries to the kept settings and to the search for a grid file. A
 * change of index is stored and reported through changed; a user's pick of the file entry also
 * reaches chosen, which asks for the file. fill and problem both rest on resolve, so the path used
 * and the reason given come from the same search.
 */
#include "geoidchoice.h"

#include "convertor/gridshift.h"
#include "textio/fileerrors.h"
#include "textio/pointtext.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// The indexes of the box's entries, also stored as they are in the settings.
enum { NoGeoid = 0, Egm96Entry = 1, FileEntry = 2 };

// Where the page keeps what it remembers between runs.
QSettings settings()
{
    return QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert"));
}

}  // namespace

GeoidChoice::GeoidChoice(QWidget *owner, QComboBox *box, std::function<void()> onChange)
    : QObject(owner), page(owner), box(box), changed(std::move(onChange))
{
    QSettings kept = settings();
    file = kept.value(QStringLiteral("survey/geoidFile")).toString();
    const int index = kept.value(QStringLiteral("survey/geoid"), 0).toInt();
    // A kept file entry with no file remembered falls back to no geoid. This precedes the
    // connections, so restoring does not call changed.
    box->setCurrentIndex(index == FileEntry && file.isEmpty() ? NoGeoid : std::clamp(index, 0, int(FileEntry)));
    last = box->currentIndex();
    if (!file.isEmpty())
        box->setItemData(FileEntry, QDir::toNativeSeparators(file), Qt::ToolTipRole);
    connect(box, QOverload<int>::of(&QComboBox::activated), this, &GeoidChoice::chosen);
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        settings().setValue(QStringLiteral("survey/geoid"), index);
        // previous must take last before last is overwritten: going from EGM96 to the file entry
        // leaves previous 1 and last 2, and chosen can go back to 1.
        previous = last;
        last = index;
        changed();
    });
}

void GeoidChoice::chosen(int index)
{
    if (index != FileEntry)
        return;
    QFileDialog dialog(page, Texts::tr("选择高程异常格网"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Texts::tr("高程异常格网 (*.gtx *.tif *.tiff)"), Texts::tr("所有文件 (*)")});
    if (!file.isEmpty())
        dialog.setDirectory(QFileInfo(file).path());
    const QString path = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().constFirst()
                                                                                                : QString();
    if (path.isEmpty()) {
        // A cancelled dialog keeps the file entry if a file is already remembered; otherwise the
        // box returns to the entry before it.
        if (file.isEmpty())
            box->setCurrentIndex(previous == FileEntry ? NoGeoid : previous);
        return;
    }
    file = path;
    settings().setValue(QStringLiteral("survey/geoidFile"), file);
    box->setItemData(FileEntry, QDir::toNativeSeparators(file), Qt::ToolTipRole);
    // Picking another file while the file entry is current changes no index, so the handler above
    // stays silent and the change is reported here.
    changed();
}

bool GeoidChoice::resolve(std::string *path, QString *why) const
{
    const int index = box->currentIndex();
    // No geoid is a choice, not an error: why stays untouched, and problem returns an empty text.
    if (index != Egm96Entry && index != FileEntry)
        return false;
    return findReadableGrid(index == Egm96Entry ? QString::fromLatin1(egm96Name) : file, GridKind::Vertical, QString(), path, why);
}

void GeoidChoice::fill(JobOptions *options) const
{
    std::string path;
    QString why;
    // On failure options is left as it was; the reason is to be had from problem.
    if (!resolve(&path, &why))
        return;
    options->geoid = path;
    options->geoidName = (box->currentIndex() == Egm96Entry ? QStringLiteral("EGM96") : QFileInfo(file).fileName()).toStdString();
}

QString GeoidChoice::problem() const
{
    std::string path;
    QString why;
    resolve(&path, &why);
    return why;
}
