// A window as far as its service is concerned: starts regeo-service for the address
// given, as the window does, says so on standard output, and waits to be ended.
// Usage: window_stand_in BASE PROGRAM

#include "lookup/localservice.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    LocalService service(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (!service.start())
        return 1;
    std::printf("started %lld\n", static_cast<long long>(service.processId()));
    std::fflush(stdout);
    return app.exec();
}
