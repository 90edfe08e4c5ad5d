/*
 * Answers the test platform's questions for a POSIX system, the plain yes-or-no ones as constants,
 * and wraps the system's socket calls. A descriptor travels as a Socket from connectTo through
 * sendAll and receiveSome to closeSocket.
 */
#include "testplatform.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace testplatform {

bool hasPosixFiles() { return true; }

bool terminateAsksToStop() { return true; }

bool makeFifo(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

bool runningAsRoot() { return ::geteuid() == 0; }

bool resetReachesPeer() { return true; }

bool stopsBySignal() { return true; }

void askToStop(QProcess &process) { process.terminate(); }

bool fullPipeHoldsWriter() { return true; }

void resetOnClose(qintptr descriptor)
{
    // Lingering switched on with zero seconds makes close drop unsent data and send a reset
    // instead of the normal ending.
    const linger reset{1, 0};
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

Socket connectTo(quint16 port, int timeoutSeconds)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval timeout{timeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendAll(Socket socket, const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // One send may take part of the bytes, hence the loop; MSG_NOSIGNAL makes a closed peer an
        // error return, where SIGPIPE would end the test process.
        const ssize_t n = ::send(int(socket), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

long receiveSome(Socket socket, char *buffer, std::size_t size)
{
    return long(::recv(int(socket), buffer, size, 0));
}

// Ask straight after receiveSome: a later failing call overwrites errno.
bool lastReceiveWasReset() { return errno == ECONNRESET; }

void closeSocket(Socket socket) { ::close(int(socket)); }

bool boundAddressSpace(qint64 extraBytes)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return false;
    // The first field of statm counts pages: 1000 pages of 4096 bytes are 4096000 bytes mapped.
    const qint64 mapped = statm.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
    const rlim_t limit = rlim_t(mapped + extraBytes);
    const rlimit bound{limit, limit};
    return ::setrlimit(RLIMIT_AS, &bound) == 0;
}

}  // namespace testplatform
