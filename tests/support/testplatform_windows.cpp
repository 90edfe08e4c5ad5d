/*
 * Answers the same questions for Windows, mostly with a constant no, and speaks TCP through
 * Winsock. connectTo starts Winsock before it makes a socket, so the other socket functions can
 * rely on that once they hold a Socket from it.
 */
#include "testplatform.h"

#include <winsock2.h>

namespace testplatform {

namespace {

// Winsock wants a start once per process, before the first socket.
void startWinsock()
{
    // The initializer of a static local runs once, so later calls cost nothing and repeat no
    // WSAStartup.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

}  // namespace

bool hasPosixFiles() { return false; }

bool terminateAsksToStop() { return false; }

bool makeFifo(const QString &) { return false; }

bool runningAsRoot() { return false; }

bool resetReachesPeer() { return false; }

bool stopsBySignal() { return false; }

void askToStop(QProcess &process) { process.kill(); }

bool fullPipeHoldsWriter() { return false; }

void resetOnClose(qintptr descriptor)
{
    const linger reset{1, 0};
    ::setsockopt(SOCKET(descriptor), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&reset), sizeof reset);
}

Socket connectTo(quint16 port, int timeoutSeconds)
{
    startWinsock();
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Winsock takes this time-out in milliseconds as a DWORD, not as a timeval: 10 seconds become
    // 10000.
    const DWORD timeout = DWORD(timeoutSeconds) * 1000;
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout), sizeof timeout);
    if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::closesocket(s);
        return -1;
    }
    return Socket(s);
}

void sendAll(Socket socket, const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = ::send(SOCKET(socket), bytes.data() + sent, int(bytes.size() - sent), 0);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

long receiveSome(Socket socket, char *buffer, std::size_t size)
{
    const int n = ::recv(SOCKET(socket), buffer, int(size), 0);
    // Zero, the peer's orderly close, passes through unchanged; a failure becomes the -1 that
    // callers expect on either system.
    return n == SOCKET_ERROR ? -1 : long(n);
}

// Ask before the next socket call, which may replace the thread's last error.
bool lastReceiveWasReset() { return WSAGetLastError() == WSAECONNRESET; }

void closeSocket(Socket socket) { ::closesocket(SOCKET(socket)); }

bool boundAddressSpace(qint64) { return false; }

}  // namespace testplatform
