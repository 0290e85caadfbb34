#include "FileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file is "File not found" only when the directory it should be in exists.
[[noreturn]] void RaiseForPath(int systemError, const std::string& path)
{
    if (systemError == ENOENT && !IsDirectory(DirectoryOf(path)))
        systemError = ENOTDIR;
    throw InOutError(systemError);
}

// Closes a descriptor on every way out; a close that must be checked goes through Close.
class TDescriptor
{
public:
    explicit TDescriptor(int fd)
        : Fd(fd)
    { }
    ~TDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

    // Gives the errno of a failed close, or 0.
    int Close()
    {
        const int result = ::close(Fd);
        Fd = -1;
        return result == 0 ? 0 : errno;
    }

    int Fd;
};

// The process's file creation mask, read without changing it where the system allows.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// Gives the errno of the first failed write, or 0.
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

}

EInOutError InOutError(int systemError)
{
    switch (systemError) {
    case ENOENT:
        return EInOutError("File not found", 2);
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR:
        return EInOutError("Invalid filename", 3);
    case EMFILE:
    case ENFILE:
        return EInOutError("Too many open files", 4);
    case EACCES:
    case EPERM:
    case EROFS:
        return EInOutError("File access denied", 5);
    default:
        return EInOutError(Format("I/O error %d", systemError), systemError);
    }
}

std::string ReadFileBytes(const std::string& path)
{
    if (path.empty())
        throw InOutError(ENOTDIR);
    TDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Fd < 0)
        RaiseForPath(errno, path);
    struct stat info;
    if (fstat(file.Fd, &info) != 0)
        throw InOutError(errno);
    if (S_ISDIR(info.st_mode))
        throw InOutError(EISDIR);

    std::string bytes;
    if (S_ISREG(info.st_mode))
        bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.Fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw InOutError(errno);
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(count));
    }
    if (const int error = file.Close())
        throw InOutError(error);
    return bytes;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        throw InOutError(ENOTDIR);
    const std::string directory = DirectoryOf(path);
    // The new file must be on the target's file system for the rename to replace it in one step.
    std::string temporary = directory + "/.strumlet-XXXXXX";
    TDescriptor file(mkstemp(temporary.data()));
    if (file.Fd < 0)
        RaiseForPath(errno, path);

    int error = 0;
    struct stat target;
    const mode_t mode = stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)
        ? target.st_mode & 07777
        : 0666 & ~CurrentUmask();
    if (fchmod(file.Fd, mode) != 0)
        error = errno;
    if (error == 0)
        error = WriteAll(file.Fd, bytes);
    if (error == 0 && fsync(file.Fd) != 0)
        error = errno;
    if (const int closeError = file.Close(); error == 0)
        error = closeError;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        RaiseForPath(error, path);
    }

    // Makes the rename itself survive a crash; the file is already complete either way.
    TDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Fd >= 0)
        fsync(folder.Fd);
}
