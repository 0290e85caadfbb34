#include "FileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The file a name leads to once every symbolic link on the way is followed; a link to nothing
// leads to the name the file would take.
std::string FollowLinks(std::string path)
{
    // The system's own limit on links followed in one name.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            throw InOutError(errno);
        target.resize(static_cast<size_t>(length));
        path = target.starts_with('/') ? target : DirectoryOf(path) + "/" + target;
    }
    throw InOutError(ELOOP);
}

// The words for a system error that has no message of the platform's own, or null.
const char* WhatWentWrong(int systemError)
{
    switch (systemError) {
    case EIO:
        return "the disk or device failed";
    case ENXIO:
    case ENODEV:
        return "the device is not there";
    case ENOMEM:
        return "not enough memory";
    case EBUSY:
        return "the file or device is busy";
    case ETXTBSY:
        return "the file is a program that is running";
    case EEXIST:
        return "the file already exists";
    case EXDEV:
        return "the file is on another file system";
    case EINVAL:
        return "the file system refused the request";
    case EOPNOTSUPP:
        return "the file system does not support this";
    case EFBIG:
    case EOVERFLOW:
        return "the file is too large";
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "the disk quota is used up";
    case EMLINK:
        return "too many links to the file";
    case ELOOP:
        return "too many levels of symbolic links";
    case EAGAIN:
        return "the file is locked or busy, try again";
    case ETIMEDOUT:
        return "the network file system does not answer";
    case ESTALE:
        return "the file on the network file system is gone";
    default:
        return nullptr;
    }
}

Exception NotARegularFile()
{
    return Exception("The file is a pipe, a device or a socket, not a regular file");
}

// The refusal to write over a pipe, a device or a socket, naming it and the file a link leads to.
Exception NotARegularTarget(const std::string& path, const std::string& target, mode_t mode)
{
    const char* const kind = S_ISFIFO(mode) ? "a pipe" : S_ISSOCK(mode) ? "a socket" : "a device";
    if (target == path)
        return Exception(
            Format("%s is %s, not a regular file: nothing was written", path.c_str(), kind));
    char* const real = realpath(target.c_str(), nullptr);
    const std::string name = real ? real : target;
    std::free(real);
    return Exception(Format("%s leads to %s, %s, not a regular file: nothing was written",
        path.c_str(), name.c_str(), kind));
}

// Gives the errno of the first failed read, or 0.
int ReadAll(int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (count == 0)
            return 0;
        bytes.append(buffer, static_cast<size_t>(count));
    }
}

// Reserves room on the disk for the file's first size bytes without changing what it holds.
// Gives the errno of a failure, or 0, also where the file system cannot reserve.
int Reserve(int fd, size_t size)
{
    if (size == 0)
        return 0;
    int result;
    while ((result = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size))) != 0
        && errno == EINTR) { }
    if (result == 0 || errno == EOPNOTSUPP || errno == ENOSYS)
        return 0;
    return errno;
}

// Puts back the old bytes a failed overwrite may have changed: the first changed ones, the file
// cut back to its old length.
void Restore(int fd, std::string_view old, size_t changed)
{
    if (lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, old.substr(0, changed)) == 0
        && ftruncate(fd, static_cast<off_t>(old.size())) == 0)
        fsync(fd);
}

// Overwrites the file where it is, for a folder that takes no new file: the file itself is
// writable. The room the new bytes need is reserved first where the file system can, and a step
// that still fails (the disk full after all) puts the old bytes back, so the old file stays as
// it was; only a file that may be written but not read is overwritten without that way back.
void WriteInPlace(const std::string& path, const std::string& target, std::string_view bytes)
{
    // Without waiting on a pipe that took the file's place since it was looked at.
    constexpr int Flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(target.c_str(), O_RDWR | Flags);
    const bool readable = fd >= 0 || errno != EACCES;
    if (!readable)
        fd = ::open(target.c_str(), O_WRONLY | Flags);
    TDescriptor file(fd);
    if (file.Fd < 0)
        RaiseForPath(errno, target);
    struct stat info;
    if (fstat(file.Fd, &info) != 0)
        throw InOutError(errno);
    if (!S_ISREG(info.st_mode))
        throw NotARegularTarget(path, target, info.st_mode);
    std::string old;
    if (readable) {
        if (const int error = ReadAll(file.Fd, old))
            RaiseForPath(error, target);
    }
    if (const int error = Reserve(file.Fd, bytes.size()))
        RaiseForPath(error, target);

    int error = WriteAll(file.Fd, bytes);
    // How far the new bytes reached; a cut file lost the old bytes past its new end as well.
    off_t reached = lseek(file.Fd, 0, SEEK_CUR);
    if (error == 0) {
        if (ftruncate(file.Fd, static_cast<off_t>(bytes.size())) != 0)
            error = errno;
        else
            reached = static_cast<off_t>(std::max(old.size(), bytes.size()));
    }
    if (error == 0 && fsync(file.Fd) != 0)
        error = errno;
    if (error != 0 && readable)
        Restore(file.Fd, old, reached < 0 ? old.size() : static_cast<size_t>(reached));
    if (const int closeError = file.Close(); error == 0)
        error = closeError;
    if (error != 0)
        RaiseForPath(error, target);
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
        break;
    }
    const char* const words = WhatWentWrong(systemError);
    if (!words)
        return EInOutError(Format("I/O error %d", systemError), systemError);
    return EInOutError(Format("I/O error %d: %s", systemError, words), systemError);
}

std::string ReadFileBytes(const std::string& path, uint64_t maxSize, std::string_view tooLarge)
{
    if (path.empty())
        throw InOutError(ENOTDIR);
    // A pipe would block the open until a writer comes, a device may never end: neither is opened.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        throw NotARegularFile();
    TDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Fd < 0)
        RaiseForPath(errno, path);
    if (fstat(file.Fd, &info) != 0)
        throw InOutError(errno);
    if (S_ISDIR(info.st_mode))
        throw EInOutError(path + " is a folder, not a file", EISDIR);
    if (!S_ISREG(info.st_mode))
        throw NotARegularFile();
    if (static_cast<uint64_t>(info.st_size) > maxSize)
        throw Exception(std::string(tooLarge));

    std::string bytes;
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
        // The file may grow while it is read.
        if (bytes.size() + static_cast<size_t>(count) > maxSize)
            throw Exception(std::string(tooLarge));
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
    const std::string target = FollowLinks(path);
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw InOutError(EISDIR);
    // The rename would put a regular file in its place.
    if (exists && !S_ISREG(existing.st_mode))
        throw NotARegularTarget(path, target, existing.st_mode);
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        RaiseForPath(errno, target);

    const std::string directory = DirectoryOf(target);
    // The new file must be on the target's file system for the rename to replace it in one step.
    std::string temporary = directory + "/.strumlet-XXXXXX";
    TDescriptor file(mkstemp(temporary.data()));
    if (file.Fd < 0) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM))
            return WriteInPlace(path, target, bytes);
        RaiseForPath(error, target);
    }

    int error = 0;
    mode_t mode = 0666 & ~CurrentUmask();
    if (exists) {
        // Owner and group go first, since changing them clears the set-ID bits. Only root may give
        // a file away; anybody may keep its group when they belong to it.
        if (fchown(file.Fd, existing.st_uid, existing.st_gid) != 0)
            (void)!fchown(file.Fd, static_cast<uid_t>(-1), existing.st_gid);
        mode = existing.st_mode & 07777;
    }
    if (fchmod(file.Fd, mode) != 0)
        error = errno;
    if (error == 0)
        error = WriteAll(file.Fd, bytes);
    if (error == 0 && fsync(file.Fd) != 0)
        error = errno;
    if (const int closeError = file.Close(); error == 0)
        error = closeError;
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        // A folder that lets nobody replace another's file (the sticky bit) still lets them write
        // it.
        if (exists && (error == EACCES || error == EPERM))
            return WriteInPlace(path, target, bytes);
        RaiseForPath(error, target);
    }

    // Makes the rename itself survive a crash; the file is already complete either way.
    TDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Fd >= 0)
        fsync(folder.Fd);
}
