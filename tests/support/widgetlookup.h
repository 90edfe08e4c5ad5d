#ifndef GKCONVERT_TESTS_SUPPORT_WIDGETLOOKUP_H
#define GKCONVERT_TESTS_SUPPORT_WIDGETLOOKUP_H

#include <QObject>

// The child of root of type T with that object name. A test that names a widget the
// window does not have stops at once, with the name, rather than crashing later.
template<typename T>
T *childWidget(const QObject *root, const char *name)
{
    T *w = root->findChild<T *>(name);
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

#endif
