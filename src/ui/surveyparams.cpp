/*
 * Decides which datum transformation and which treatment of heights a conversion uses, and keeps
 * the page's checkbox, heights box and file label in step with that. Two sources compete: a
 * parameter file, which wins once one is adopted, and a copy of what the other page holds. User
 * actions and new page parameters update this state and then call the stored callback, while fill
 * copies the outcome into the job options. Programmatic changes to the checkbox and heights box
 * are made under signal blockers, so the handlers here answer the user alone. File paths are
 * remembered in the settings and read again at construction.
 */
#include "surveyparams.h"

#include "ui_surveypage.h"

#include "textio/transformfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace {

// Gives the code here a tr() that looks its strings up under the MainWindow context; under another
// context the translations filed there would not be found.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// Where the page keeps what it remembers between runs.
QSettings settings()
{
    // QSettings can be neither copied nor moved, so this must stay a direct return of a temporary.
    return QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert"));
}

}  // namespace

// The callback is stored but not called during construction, since restoring runs with signals
// blocked. It is later invoked without a check, so it must not be empty.
SurveyParams::SurveyParams(QWidget *owner, Ui_SurveyPage *form, std::function<void()> onChange)
    : QObject(owner), page(owner), ui(form), changed(std::move(onChange))
{
    connect(ui->paramsFileBtn, &QPushButton::clicked, this, &SurveyParams::choose);
    // Ticking the box with no parameters at hand asks for a file. If there are still none
    // afterwards, the tick is taken back under a blocker, as the handler would otherwise run again
    // inside itself.
    connect(ui->useParamsCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !current())
            choose();
        if (on && !current()) {
            const QSignalBlocker block(ui->useParamsCheckBox);
            ui->useParamsCheckBox->setChecked(false);
        }
        changed();
    });
    restore();
    // The height surface of the last run, when it can still be read; else the heights as moved.
    const QString surface = settings().value(QStringLiteral("survey/heightSurfaceFile")).toString();
    // The surface file is read only when the box already stands at 2. It is read quietly, so a
    // file that has gone brings no message at startup, just index 0.
    if (ui->heightsComboBox->currentIndex() == 2 && (surface.isEmpty() || !useHeightSurfaceFile(surface, true))) {
        const QSignalBlocker block(ui->heightsComboBox);
        ui->heightsComboBox->setCurrentIndex(0);
    }
    lastHeights = ui->heightsComboBox->currentIndex();
    connect(ui->heightsComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SurveyParams::heightsChosen);
}

// Leaves the options untouched when parameters are off or absent. Index 0 sets nothing about
// heights, so the value already in the options stands.
void SurveyParams::fill(JobOptions *options) const
{
    if (!ui->useParamsCheckBox->isChecked() || !current())
        return;
    options->transformation = current();
    options->transformationName = currentName().toStdString();
    const Transformation &t = *options->transformation;
    if (!hasHeightChoice(t))
        return;
    if (ui->heightsComboBox->currentIndex() == 1)
        options->heights = HeightHandling::Keep;
    if (ui->heightsComboBox->currentIndex() == 2 && heightSurface) {
        options->heightSurface = heightSurface;
        options->heightSurfaceName = heightSurfaceName.toStdString();
    }
}

// Tests the same conditions under which fill goes on to look at the heights box; the two must
// change together.
bool SurveyParams::heightsApply() const
{
    return ui->useParamsCheckBox->isChecked() && current() && hasHeightChoice(*current());
}

void SurveyParams::warn(const QString &text)
{
    QMessageBox::warning(page, Texts::tr("警告"), text);
}

// Maps a parameter set's height handling to a box index. Keep gives 1 whatever is shown; otherwise
// 1 becomes 0, while 0 and 2 stay, so a surface already chosen survives new parameters.
int SurveyParams::heightsIndexFor(HeightHandling heights) const
{
    // Levelled heights are kept; ellipsoidal ones are moved, or levelled by the surface chosen.
    const int current = ui->heightsComboBox->currentIndex();
    return heights == HeightHandling::Keep ? 1 : current == 1 ? 0 : current;
}

void SurveyParams::heightsChosen(int index)
{
    if (index == 2) {
        QFileDialog dialog(page, Texts::tr("选择高程拟合参数文件"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({Texts::tr("转换参数 (*.json)"), Texts::tr("所有文件 (*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()
            || !useHeightSurfaceFile(dialog.selectedFiles().constFirst(), false)) {
            // Going back must not signal: with 1 shown before and the dialog cancelled at 2, the
            // return to 1 would re-enter this method and report a change that never happened.
            const QSignalBlocker block(ui->heightsComboBox);
            ui->heightsComboBox->setCurrentIndex(lastHeights);
            return;
        }
    }
    lastHeights = index;
    changed();
}

// Nothing is stored until the file has been read and its traits include LevelledHeight, so a
// refused file leaves the previous surface and the remembered path in place.
bool SurveyParams::useHeightSurfaceFile(const QString &path, bool quiet)
{
    const ParameterFile file = readParameterFile(path);
    QString problem = file.ok ? QString() : file.error;
    if (file.ok && !(transformationTraits(file.transformation) & LevelledHeight))
        problem = Texts::tr("不是高程拟合的参数文件");
    if (!problem.isEmpty()) {
        if (!quiet)
            warn(Texts::tr("无法使用高程拟合参数文件“%1”：%2").arg(QDir::toNativeSeparators(path), problem));
        return false;
    }
    heightSurface = std::make_shared<const Transformation>(file.transformation);
    heightSurfaceName = QFileInfo(path).fileName();
    settings().setValue(QStringLiteral("survey/heightSurfaceFile"), QFileInfo(path).absoluteFilePath());
    return true;
}

// Cancelling or a refused file changes nothing and is not reported to the caller, which is why the
// checkbox handler tests current() again afterwards.
void SurveyParams::choose()
{
    QFileDialog dialog(page, Texts::tr("选择参数文件"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Texts::tr("转换参数 (*.json)"), Texts::tr("所有文件 (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    use(dialog.selectedFiles().constFirst());
}

// Returns a reference to one of the two members, so it follows later changes; copy the pointer to
// hold on to a particular transformation.
const std::shared_ptr<const Transformation> &SurveyParams::current() const
{
    return file ? file : pageTransformation;
}

QString SurveyParams::currentName() const
{
    return file ? Texts::tr("参数文件“%1”").arg(fileName) : Texts::tr("坐标转换页的参数");
}

void SurveyParams::showSource()
{
    ui->paramsFileLabel->setText(!current() ? QString() : file ? fileName : currentName());
}

void SurveyParams::setPageTransformation(const Transformation *t)
{
    // A copy is taken, so the caller's object need not outlive the call. It is stored even while a
    // file takes precedence.
    pageTransformation = t ? std::make_shared<const Transformation>(*t) : nullptr;
    if (file)
        return;  // the parameter file chosen serves, whatever the other page holds
    if (t) {
        const QSignalBlocker block(ui->heightsComboBox);
        ui->heightsComboBox->setCurrentIndex(heightsIndexFor(t->heights));
        lastHeights = ui->heightsComboBox->currentIndex();
    }
    showSource();
    // With no parameters left the box may not stay ticked. The blocker keeps the toggle handler
    // out, leaving the single changed() below.
    if (!pageTransformation && ui->useParamsCheckBox->isChecked()) {
        const QSignalBlocker block(ui->useParamsCheckBox);
        ui->useParamsCheckBox->setChecked(false);
    }
    changed();
}

// The local result hides the member named file; the member is replaced only through adopt, after a
// successful read.
bool SurveyParams::use(const QString &path)
{
    const ParameterFile file = readParameterFile(path);
    if (!file.ok) {
        warn(Texts::tr("无法使用参数文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.error));
        return false;
    }
    adopt(path, file.transformation);
    {
        // The heights as the parameters' common points held them, until the user says otherwise.
        const QSignalBlocker blocks[] = {QSignalBlocker(ui->useParamsCheckBox), QSignalBlocker(ui->heightsComboBox)};
        ui->useParamsCheckBox->setChecked(true);
        ui->heightsComboBox->setCurrentIndex(heightsIndexFor(file.transformation.heights));
        lastHeights = ui->heightsComboBox->currentIndex();
    }
    changed();
    return true;
}

// Takes over parameters already read successfully, without touching the checkbox or calling
// changed(); both are left to the caller.
void SurveyParams::adopt(const QString &path, const Transformation &t)
{
    // A new object is made instead of overwriting the old one, so whoever still shares the old
    // pointer keeps its values.
    file = std::make_shared<const Transformation>(t);
    fileName = QFileInfo(path).fileName();
    showSource();
    ui->paramsFileLabel->setToolTip(QDir::toNativeSeparators(path));
    // Stored as an absolute path, so a later run finds the file from a different working
    // directory.
    settings().setValue(QStringLiteral("survey/paramsFile"), QFileInfo(path).absoluteFilePath());
}

// Unlike use, this leaves the heights box as it stands and shows no message box: a failure goes to
// the label, with the path and the error in its tooltip.
void SurveyParams::restore()
{
    QSettings kept = settings();
    const QString path = kept.value(QStringLiteral("survey/paramsFile")).toString();
    if (path.isEmpty())
        return;
    const bool used = kept.value(QStringLiteral("survey/useParams"), false).toBool();
    // A file that has gone or changed into something else is named, and not used: the
    // table is never moved by parameters other than the ones chosen.
    const ParameterFile file = readParameterFile(path);
    if (!file.ok) {
        const QString name = QFileInfo(path).fileName();
        ui->paramsFileLabel->setText(QFileInfo::exists(path) ? Texts::tr("参数文件“%1”无法使用").arg(name)
                                                             : Texts::tr("参数文件“%1”已不存在").arg(name));
        ui->paramsFileLabel->setToolTip(QDir::toNativeSeparators(path) + QStringLiteral("\n") + file.error);
        return;
    }
    adopt(path, file.transformation);
    // Blocked because the toggle handler is already connected and would call changed() while the
    // object is still being constructed.
    const QSignalBlocker block(ui->useParamsCheckBox);
    ui->useParamsCheckBox->setChecked(used);
}

