#ifndef GKCONVERT_UI_WINDOWGEOMETRY_H
#define GKCONVERT_UI_WINDOWGEOMETRY_H

class QWidget;

// Gives window the size and place it had when it was last closed (QSettings), and keeps
// them when it closes. The first start keeps the window's own size.
void rememberWindowGeometry(QWidget *window);

#endif
