#ifndef GKCONVERT_COMMON_PLATFORM_H
#define GKCONVERT_COMMON_PLATFORM_H

// What differs between Debian and Windows, in one place: platform_posix.cpp and
// platform_windows.cpp, of which the build takes one. Paths are as the file system takes
// them: the bytes of the locale's encoding on POSIX (what QFile::encodeName gives),
// UTF-8 on Windows (pathsAreUtf8), where they become the wide paths of its calls.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Whether paths are given in UTF-8 (Windows) rather than the locale's bytes (POSIX).
bool pathsAreUtf8();

// The program's arguments, argv[0] first, as paths are given (pathsAreUtf8): on Windows
// the command line's own wide text in UTF-8 (its argv holds the ANSI code page's, where
// Chinese characters a Western code page lacks become "?"), on POSIX argv as it is.
std::vector<std::string> arguments(int argc, char **argv);

// The program's own file, absolute; empty when it cannot be told.
std::string executablePath();

// A file opened for reading in binary, as a stream; null when it cannot be opened
// (errno tells why). On Windows through its wide path.
std::unique_ptr<std::istream> openInputStream(const std::string &path);

// Whether a path is absolute: from the root (POSIX), or a drive's root or a share
// (Windows: a drive's root, C:/ or C:\, or a share, //server or \\server).
bool isAbsolutePath(const std::string &path);
// What parts the folders of a search path, such as PROJ's: ':' (POSIX), ';' (Windows).
char searchPathSeparator();

// Whether a file or folder at path can be read.
bool readable(const std::string &path);

// A file's size and the time of its last change (ns since some epoch), to tell whether
// it changed while it was read; size -1 when it cannot be asked.
struct FileStamp {
    long long size = -1;
    long long changed = 0;
    bool operator==(const FileStamp &o) const { return size == o.size && changed == o.changed; }
};
FileStamp fileStamp(const std::string &path);

// What tells a file from every other, whatever name reaches it (a link, "./", another
// folder's path to it): its device and inode (POSIX), its volume and file index
// (Windows). valid is false when there is no such file. Links are followed.
struct FileIdentity {
    bool valid = false;
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity &o) const { return valid && o.valid && volume == o.volume && file == o.file; }
};
FileIdentity fileIdentity(const std::string &path);
// Whether the file system takes two names that differ in case alone for one file
// (Windows), so that names of files not yet made are compared so.
bool namesIgnoreCase();

// Whether an errno value names a full disk or an exhausted quota.
bool isDiskFull(int errorNumber);

// Whether the file system that holds folder lacks room for bytes more: asked by
// reserving that much beside it and giving it back (POSIX), or by the free space the
// volume reports to the user (Windows).
bool lacksRoom(const std::string &folder, long long bytes);

// Opens a file for reading, in binary; nonBlocking so that opening a FIFO does not wait
// for its writer (POSIX). A descriptor, or -1 with errno set: EISDIR where the system
// opens no folder for reading.
int openForReading(const std::string &path, bool nonBlocking);
// Makes reads of a descriptor opened non-blocking wait for their bytes again.
void setBlocking(int fd);
// Whether the descriptor is open (a standard file closed when the program started is
// not), and makes it binary: no line ends translated either way.
bool openInBinary(int fd);
// What the file open at a descriptor is, and its stamp (as fileStamp) when regular.
enum class FileKind { Missing, Regular, Folder, Pipe, Other };
FileKind fileKind(const std::string &path);
FileKind descriptorKind(int fd, FileStamp *stamp);

// Writes text a person reads (UTF-8) to a descriptor that is a console as the console's
// wide text (WriteConsoleW), which shows every character whatever the code page; false,
// writing nothing, where the descriptor is no console (a file, a pipe) or on POSIX, whose
// terminals take the locale's bytes as they are.
bool writeToConsole(int fd, const std::string &utf8);

// The folder of the system's fonts, for Qt's offscreen platform, which draws the command
// line's PDF reports: Windows' Fonts folder (UTF-8); empty on POSIX, where fontconfig
// finds them.
std::string systemFontFolder();

// How the system's text files end their lines: "\n", or "\r\n" on Windows.
const char *lineEnd();

// Waits until a descriptor set non-blocking (an inherited standard input) has bytes to
// read, or has come to its end.
void waitReadable(int fd);

// How many connections a server may hold open: as many as the descriptors allow, after
// raising their limit as far as the system lets this process (POSIX), less reserved
// for its files; Windows sockets have no such limit, and a fixed number serves.
long connectionLimit(long reserved);

// How many processors this process may run on: those of its affinity mask (taskset,
// cgroups' cpusets, a job object), at least one; what the command line's threads take.
int usableCores();

// Ties a child process to this one, so that it ends when this one does, however this
// ends (closed, killed, crashed). Windows: the child joins a job object of this
// process's that ends its processes when the job's last handle, this process's, closes.
// POSIX: nothing here: the child asks for it itself (endWithParent). Best effort.
void endChildWithThisProcess(std::int64_t childPid);
// The other half: asks the system to send this process SIGTERM when its parent ends
// (Linux's parent-death signal), and ends it at once when parentPid has ended already.
// Nothing on Windows, where the parent's job does it.
void endWithParent(std::int64_t parentPid);

// Writes to a peer that has gone fail with an error, instead of ending the process.
void ignoreBrokenPipes();

// The system's code page for text files: Windows' ANSI code page (936 on a Chinese
// Windows); 0 on POSIX, where the locale names its encoding.
int ansiCodePage();

// Readies a listening socket, before it is bound, to hold its port alone: POSIX lets a
// restart bind while old connections linger (SO_REUSEADDR, which never shares a port
// there); Windows, where SO_REUSEADDR would let another program bind the same port,
// asks for the port to itself (SO_EXCLUSIVEADDRUSE). Best effort: a refused option
// leaves the system's default.
void prepareListener(std::intptr_t socket);

}  // namespace platform

#endif
