#ifndef GKCONVERT_UI_HELPWINDOWS_H
#define GKCONVERT_UI_HELPWINDOWS_H

#include <QString>
#include <QTextBrowser>

// The 帮助 menu's windows: the manual shipped inside the program, and the about text.

// The manual (使用说明), in a window of its own; one for the program, raised when asked again.
class ManualWindow : public QTextBrowser
{
    Q_OBJECT

public:
    explicit ManualWindow(QWidget *parent = nullptr);
    // Shows the one manual window, made at the first call.
    static void showManual();
};

// 关于: the version, the build, and the libraries the program runs on with their licences.
QString aboutText();

#endif
