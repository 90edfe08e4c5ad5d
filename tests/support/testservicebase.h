#ifndef GKCONVERT_TESTS_SUPPORT_TESTSERVICEBASE_H
#define GKCONVERT_TESTS_SUPPORT_TESTSERVICEBASE_H

#include <QString>

// The window's service address in the tests: each test points it at the server it
// started on a port the system gave.
void setServiceBase(const QString &base);

#endif
