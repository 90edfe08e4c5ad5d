#include "testservicebase.h"

#include "lookup/lookup.h"

namespace {

// No server listens on port 1 of the loopback: a lookup nobody arranged fails at once.
QString &base()
{
    static QString value = QStringLiteral("http://127.0.0.1:1");
    return value;
}

}  // namespace

void setServiceBase(const QString &value)
{
    base() = value;
}

QString serviceBase()
{
    return base();
}
