/*
 * Answers the program's questions about files, descriptors, processes and sockets through POSIX
 * and Linux calls. Paths go to the system as the bytes they came in, with no conversion. Most
 * functions stand alone and keep no state between calls, but several change the process itself:
 * its signal handling, its descriptor limit or its descriptors. Failure comes back as an empty
 * string, a null pointer, a default-built value or a negative descriptor, not as an exception of
 * their own.
 */
#include "platform.h"

#include <fstream>

#include "standardfiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool pathsAreUtf8()
{
    return false;
}

std::unique_ptr<std::istream> openInputStream(const std::string &path)
{
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in)
        return nullptr;
    return in;
}

std::vector<std::string> arguments(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::string executablePath()
{
    char self[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length, not by
    // searching for an end.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return std::string();
    return std::string(self, std::size_t(n));
}

std::string systemFontFolder()
{
    return std::string();
}

bool writeToConsole(int, const std::string &)
{
    return false;
}

bool isAbsolutePath(const std::string &path)
{
    return !path.empty() && path[0] == '/';
}

char searchPathSeparator()
{
    return ':';
}

bool readable(const std::string &path)
{
    return ::access(path.c_str(), R_OK) == 0;
}

FileStamp fileStamp(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return FileStamp();
    // Seconds and nanoseconds joined in one number, so two writes within the same second can still
    // give different stamps: 5 s and 20 ns become 5000000020.
    return FileStamp{static_cast<long long>(st.st_size),
                     static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileIdentity fileIdentity(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return FileIdentity();
    // Device and inode together name a file, since inode numbers repeat across devices. stat
    // follows symbolic links, so a link and its target give the same identity.
    return FileIdentity{true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool namesIgnoreCase()
{
    return false;
}

bool isDiskFull(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

bool lacksRoom(const std::string &folder, long long bytes)
{
    const std::string probe = folder + "/.gkconvert-space-probe";
    // O_EXCL makes the open fail if the name exists, so the unlink below only ever removes a file
    // made here.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return isDiskFull(errno);
    // posix_fallocate returns its error number and leaves errno alone, hence the separate
    // variable. Failures other than a full disk or quota count as having room.
    const int error = ::posix_fallocate(fd, 0, off_t(bytes));
    ::close(fd);
    ::unlink(probe.c_str());
    return isDiskFull(error);
}

int openForReading(const std::string &path, bool nonBlocking)
{
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (nonBlocking ? O_NONBLOCK : 0));
}

// Clears one flag and writes the others back as they were read.
void setBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

bool openInBinary(int fd)
{
    return ::fcntl(fd, F_GETFD) >= 0;
}

namespace {

FileKind kindOf(const struct stat &st)
{
    return S_ISREG(st.st_mode)    ? FileKind::Regular
           : S_ISDIR(st.st_mode)  ? FileKind::Folder
           : S_ISFIFO(st.st_mode) ? FileKind::Pipe
                                  : FileKind::Other;
}

}  // namespace

FileKind fileKind(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? kindOf(st) : FileKind::Missing;
}

FileKind descriptorKind(int fd, FileStamp *stamp)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return FileKind::Missing;
    // Only a regular file fills the stamp; for anything else the caller's value stays untouched.
    if (stamp && S_ISREG(st.st_mode))
        *stamp = FileStamp{static_cast<long long>(st.st_size),
                           static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return kindOf(st);
}

const char *lineEnd()
{
    return "\n";
}

void waitReadable(int fd)
{
    // Waits without a time limit. poll also returns on a hang-up or an error, so a return does not
    // promise data.
    pollfd wait{fd, POLLIN, 0};
    ::poll(&wait, 1, -1);
}

void endChildWithThisProcess(std::int64_t)
{
}

// The signal is requested before the parent is checked: in the other order, a parent ending
// between the two steps would go unnoticed.
void endWithParent(std::int64_t parentPid)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Ended before the request was made: the process was given to init already.
    if (::getppid() != pid_t(parentPid))
        ::raise(SIGTERM);
}

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores this process may run on, which can be fewer than the machine has.
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
}

long connectionLimit(long reserved)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        // The soft limit may be raised to the hard one without privileges; reading it back gives
        // what was really granted.
        if (limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            ::getrlimit(RLIMIT_NOFILE, &limit);
        }
        // With a limit of 4096 and 100 reserved, 3996 remain. An unlimited value, or one not above
        // twice the reserve, takes the fixed number below.
        if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > rlim_t(reserved) * 2)
            return long(std::min<rlim_t>(limit.rlim_cur - rlim_t(reserved), 1000000));
    }
    return 1000;
}

int ansiCodePage()
{
    return 0;
}

void prepareListener(std::intptr_t socket)
{
    const int on = 1;
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform

bool reopenIfClosed(int fd, int flags)
{
    if (::fcntl(fd, F_GETFD) >= 0)
        return false;
    const int opened = ::open("/dev/null", flags);
    // open takes the lowest free number, which may be fd itself; closing it then would undo the
    // work.
    if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
    return true;
}
