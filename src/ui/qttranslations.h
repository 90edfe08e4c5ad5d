#ifndef GKCONVERT_UI_QTTRANSLATIONS_H
#define GKCONVERT_UI_QTTRANSLATIONS_H

class QCoreApplication;

// Installs Qt's own Chinese (zh_CN) translations from Qt's translations folder, so that
// the toolkit's texts (file dialogs, the buttons of message boxes and dialog button
// boxes, progress dialogs) speak the interface's language whatever the system's is. The
// window's own texts are Chinese as written and need none. False when Qt's translations
// are not installed (the qttranslations5-l10n package), which leaves Qt's English.
// Qt's default locale becomes zh_CN, so that its dialogs format dates and sizes so too.
bool installQtTranslations(QCoreApplication *app);

#endif
