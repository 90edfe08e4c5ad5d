/*
 * Gives the same functions as the POSIX side through the Win32 API and the C runtime. Paths and
 * text are UTF-8 in the program and UTF-16 in the system, so they pass through one pair of
 * converters on the way in and out. Descriptors are C runtime numbers, turned into system handles
 * where a Win32 call needs one. The only state kept between calls is the job object that holds
 * child processes.
 */
#include "platform.h"

#include "standardfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <ext/stdio_filebuf.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <winsock2.h>
#include <windows.h>

namespace platform {

bool pathsAreUtf8()
{
    return true;
}

namespace {

// Converts in two passes: the first call only measures, the second fills a string of that size.
// Empty text returns early because the system call treats a length of zero as an error.
std::wstring wide(const std::string &utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    // The length is passed explicitly, so no terminator is counted or written into the result.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

namespace {

// A stream over a C file opened by its wide path; it closes the file.
class FileStream : public std::istream
{
public:
    // The base class is built before the buffer member exists, so it starts with none and gets it
    // in the body. rdbuf also clears the error state that a null buffer sets.
    explicit FileStream(FILE *file) : std::istream(nullptr), file(file), buffer(file, std::ios::in) { rdbuf(&buffer); }
    // A stdio_filebuf made from an open FILE does not close it, so the stream has to.
    ~FileStream() override { std::fclose(file); }

private:
    FILE *file;
    __gnu_cxx::stdio_filebuf<char> buffer;
};

}  // namespace

std::unique_ptr<std::istream> openInputStream(const std::string &path)
{
    FILE *file = _wfopen(wide(path).c_str(), L"rb");
    if (!file)
        return nullptr;
    return std::make_unique<FileStream>(file);
}

std::vector<std::string> arguments(int argc, char **argv)
{
    int count = 0;
    // argv holds the words in the ANSI code page, which cannot express every character; the
    // system's own command line is UTF-16 and loses nothing. The local name hides the converter
    // wide within this function.
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i)
        words.push_back(narrow(wide[i]));
    // The array and its strings are one block, released by a single call.
    LocalFree(wide);
    return words;
}

std::string executablePath()
{
    // Room for the longest path Windows allows, as the call does not report the size it needs.
    std::wstring self(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
    // A result equal to the buffer's size means the path was cut short.
    if (n == 0 || n >= self.size())
        return std::string();
    self.resize(n);
    for (wchar_t &c : self) {
        if (c == L'\\')
            c = L'/';
    }
    return narrow(self);
}

std::string systemFontFolder()
{
    wchar_t folder[MAX_PATH];
    // When the buffer is too small the call returns the size needed, so a value of MAX_PATH or
    // more is no path.
    const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    return narrow(folder) + "\\Fonts";
}

bool writeToConsole(int fd, const std::string &utf8)
{
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console, so output redirected to a file or pipe returns
    // false with nothing written.
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
        return false;
    const std::wstring text = wide(utf8);
    std::size_t done = 0;
    // Advances by what was really written, not by what was offered: 20000 units go as 8192, 8192
    // and 3616 if each piece is taken whole.
    while (done < text.size()) {
        // The console takes a limited piece at a time.
        const DWORD piece = DWORD(std::min<std::size_t>(text.size() - done, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data() + done, piece, &written, nullptr) || written == 0)
            break;  // nowhere left to show it
        done += written;
    }
    return true;
}

bool isAbsolutePath(const std::string &path)
{
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    // A drive with a slash ("C:/a") or two leading slashes ("//server/share") is absolute. "C:a"
    // depends on the drive's current folder and "/a" on the current drive, so neither is.
    return (path.size() >= 3 && path[1] == ':' && slash(path[2])) || (path.size() >= 2 && slash(path[0]) && slash(path[1]));
}

char searchPathSeparator()
{
    return ';';
}

bool readable(const std::string &path)
{
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileStamp fileStamp(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
        return FileStamp();
    // The size comes in two 32-bit halves: a high part of 1 and a low part of 5 make 4294967301.
    const long long size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // 100 ns ticks since 1601.
    const long long ticks = (static_cast<long long>(data.ftLastWriteTime.dwHighDateTime) << 32)
                            | data.ftLastWriteTime.dwLowDateTime;
    return FileStamp{size, ticks * 100};
}

FileIdentity fileIdentity(const std::string &path)
{
    // Opened for no access at all, which asks nothing of the file's sharing; folders too.
    const HANDLE handle = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FileIdentity();
    BY_HANDLE_FILE_INFORMATION info;
    // The result is kept so that the handle is closed on both outcomes before the function
    // returns.
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return FileIdentity();
    // The file index is unique only within a volume, so the volume's serial number goes with it.
    return FileIdentity{true, info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool namesIgnoreCase()
{
    return true;
}

bool isDiskFull(int errorNumber)
{
    return errorNumber == ENOSPC;
}

bool lacksRoom(const std::string &folder, long long bytes)
{
    ULARGE_INTEGER available;
    // The first output is the space open to this user, which a quota can make smaller than the
    // disk's free space. If the question fails, the folder is not reported as lacking room.
    if (!GetDiskFreeSpaceExW(wide(folder).c_str(), &available, nullptr, nullptr))
        return false;
    return static_cast<long long>(available.QuadPart) < bytes;
}

int openForReading(const std::string &path, bool)
{
    // Binary mode keeps the runtime from turning CR LF into LF and from taking Ctrl-Z as the end
    // of the file.
    const int fd = _wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY);
    // Windows refuses to open a folder as if access were denied: said as what it is.
    if (fd < 0 && errno == EACCES && fileKind(path) == FileKind::Folder)
        errno = EISDIR;
    return fd;
}

void setBlocking(int)
{
}

bool openInBinary(int fd)
{
    if (_get_osfhandle(fd) == -1)
        return false;
    // Changes the mode of the open descriptor itself, so later reads and writes through it are
    // untranslated too.
    _setmode(fd, _O_BINARY);
    return true;
}

namespace {

FileKind kindOf(unsigned short mode)
{
    return (mode & _S_IFMT) == _S_IFREG   ? FileKind::Regular
           : (mode & _S_IFMT) == _S_IFDIR ? FileKind::Folder
           : (mode & _S_IFMT) == _S_IFIFO ? FileKind::Pipe
                                          : FileKind::Other;
}

}  // namespace

FileKind fileKind(const std::string &path)
{
    struct _stat64 st {};
    return _wstat64(wide(path).c_str(), &st) == 0 ? kindOf(st.st_mode) : FileKind::Missing;
}

FileKind descriptorKind(int fd, FileStamp *stamp)
{
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0)
        return FileKind::Missing;
    // Only a regular file fills the stamp; otherwise the caller's value stays as it was.
    if (stamp && (st.st_mode & _S_IFMT) == _S_IFREG) {
        // The change time to the 100 ns the system keeps.
        FILETIME written;
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
        long long ticks = static_cast<long long>(st.st_mtime) * 10000000;
        if (GetFileTime(handle, nullptr, nullptr, &written))
            ticks = (static_cast<long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
        *stamp = FileStamp{static_cast<long long>(st.st_size), ticks * 100};
    }
    return kindOf(st.st_mode);
}

const char *lineEnd()
{
    return "\r\n";
}

void waitReadable(int)
{
    // Descriptors are never non-blocking here: a read that returned nothing is retried.
    Sleep(1);
}

void endChildWithThisProcess(std::int64_t childPid)
{
    // One job for every child, made on first use and never closed by hand: the system
    // closes it with this process, and the job's limit ends what is in it.
    static const HANDLE job = [] {
        const HANDLE made = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made)
            SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        // A failed creation is remembered as null, so later calls return at once without trying
        // again.
        return made;
    }();
    if (!job)
        return;
    // These are the two rights that assigning a process to a job requires.
    const HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(childPid));
    if (!child)
        return;
    AssignProcessToJobObject(job, child);
    // Closing this handle neither ends the child nor takes it out of the job.
    CloseHandle(child);
}

void endWithParent(std::int64_t)
{
}

int usableCores()
{
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        // Each step clears the lowest set bit, so the loop runs once per usable core: 1011 becomes
        // 1010, 1000, then 0, which counts 3.
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return std::max<int>(1, int(info.dwNumberOfProcessors));
}

long connectionLimit(long)
{
    return 10000;
}

int ansiCodePage()
{
    return int(GetACP());
}

void prepareListener(std::intptr_t socket)
{
    // On Windows SO_REUSEADDR would let another socket bind a port already in use; this option
    // reserves it. It must be set before the socket is bound.
    const BOOL exclusive = TRUE;
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&exclusive),
               sizeof exclusive);
}

void ignoreBrokenPipes()
{
    // Windows has no SIGPIPE: a write to a closed socket fails with an error already.
}

}  // namespace platform

bool reopenIfClosed(int fd, int flags)
{
    if (_get_osfhandle(fd) != -1)
        return false;
    const int opened = _open("NUL", flags);
    // The runtime hands out the lowest free number, so the new descriptor may already be fd and
    // must then stay open.
    if (opened >= 0 && opened != fd) {
        _dup2(opened, fd);
        _close(opened);
    }
    return true;
}
