#ifndef GKCONVERT_TESTS_SUPPORT_TESTPLATFORM_H
#define GKCONVERT_TESTS_SUPPORT_TESTPLATFORM_H

// What the tests do differently on Debian and on Windows, in one place: named pipes,
// devices and links exist only in a POSIX file system; the raw client sockets and a
// bound on a process's memory are each system's own calls.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <string>

namespace testplatform {

// Whether the file system has FIFOs, device files such as /dev/null, symbolic links
// made by QFile::link and permission bits the writer keeps. Tests of those skip
// where it has not, naming why.
bool hasPosixFiles();
constexpr const char *noPosixFiles = "Windows has no FIFOs, /dev devices, POSIX links or permission bits";

// Whether QProcess::terminate asks a console program to stop: SIGTERM on POSIX; on
// Windows it posts WM_CLOSE to the program's windows, which a console program has none of.
bool terminateAsksToStop();

// Makes a FIFO at path; false where the system has none.
bool makeFifo(const QString &path);

// Whether the tests run with the rights to mount file systems.
bool runningAsRoot();

// Makes closing this connected socket reset the connection instead of ending it.
void resetOnClose(qintptr descriptor);
// Whether that reset reaches the peer: not under Wine 8, where the peer sees the
// connection stay open (not known of a real Windows).
bool resetReachesPeer();

// A result file's bytes as the system writes them: the lines in its encoding, each
// ended as its text files end lines.
QByteArray resultFileBytes(const QStringList &lines);
// The lines in the system's encoding, ended by LF: a list file as its editors save it.
QByteArray systemText(const QStringList &lines);

// A blocking TCP client on 127.0.0.1, for speaking raw bytes to a server: -1 when the
// connection fails. A receive waits at most timeoutSeconds.
using Socket = qintptr;
Socket connectTo(quint16 port, int timeoutSeconds = 10);
void sendAll(Socket socket, const std::string &bytes);
// Bytes received (0 once the peer has closed, -1 on an error or the time-out).
long receiveSome(Socket socket, char *buffer, std::size_t size);
// Whether the last failed receive was the peer resetting the connection.
bool lastReceiveWasReset();
void closeSocket(Socket socket);

// Whether a console program can be asked to stop by a signal (not on Windows).
bool stopsBySignal();
// Asks a child to end as the system lets a console program be asked: SIGTERM on POSIX;
// Windows sends a console program no such request, so there it is ended at once.
void askToStop(QProcess &process);
// Whether a child's standard error that nobody reads comes to hold its writer back: not
// under Wine 8, where the log of 21,572 requests went into it unread.
bool fullPipeHoldsWriter();

// Bounds this process's address space to what it maps now plus extraBytes; false where
// the system cannot.
bool boundAddressSpace(qint64 extraBytes);

}  // namespace testplatform

#endif
