#include "FileIO.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

// The names of the new files being written, for the handler of a signal that ends the program to
// remove. A slot is free, being filled or emptied, or holds a name the handler may read.
enum ESlotState : int { SlotFree, SlotBusy, SlotNamed };
struct TTemporarySlot
{
    std::atomic<int> State { SlotFree };
    char Name[PATH_MAX];
};
TTemporarySlot Temporaries[16];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");
constexpr int EndingSignals[] = { SIGINT, SIGTERM, SIGHUP };

// Removes the new files and ends the program by the same signal; only async-signal-safe calls.
extern "C" void RemoveTemporariesAndEnd(int signal)
{
    for (TTemporarySlot& slot : Temporaries)
        if (slot.State.load() == SlotNamed)
            ::unlink(slot.Name);
    // SA_RESETHAND put back the default action and SA_NODEFER lets it act at once.
    ::raise(signal);
}

// Takes over the ending signals whose action is still the default one; an ignored signal or
// another handler is left alone.
void HandleEndingSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : EndingSignals) {
            struct sigaction old
            { };
            if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO)
                || old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action
            { };
            action.sa_handler = RemoveTemporariesAndEnd;
            sigemptyset(&action.sa_mask);
            action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
            sigaction(signal, &action, nullptr);
        }
    });
}

// Keeps the name for the signal handler; gives its slot, or -1 where none is free or the name
// is too long (the file is then only removed by the program itself).
int KeepForSignals(const std::string& name)
{
    if (name.size() >= PATH_MAX)
        return -1;
    HandleEndingSignals();
    for (int i = 0; i < static_cast<int>(std::size(Temporaries)); ++i) {
        int free = SlotFree;
        if (Temporaries[i].State.compare_exchange_strong(free, SlotBusy)) {
            std::memcpy(Temporaries[i].Name, name.c_str(), name.size() + 1);
            Temporaries[i].State.store(SlotNamed);
            return i;
        }
    }
    return -1;
}

// Gives the slot back, once its file is removed or renamed.
void ForgetForSignals(int& slot)
{
    if (slot < 0)
        return;
    Temporaries[slot].State.store(SlotFree);
    slot = -1;
}

// Blocks the ending signals in this thread while alive, so that a new file is not made and then
// missed by the handler.
class TEndingSignalsHeld
{
public:
    TEndingSignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : EndingSignals)
            sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &Before);
    }
    ~TEndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &Before, nullptr); }
    TEndingSignalsHeld(const TEndingSignalsHeld&) = delete;
    TEndingSignalsHeld& operator=(const TEndingSignalsHeld&) = delete;

private:
    sigset_t Before;
};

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

// Copies size bytes from one file to another, each from its offset on, without changing either
// file's offset. Gives the errno of the first failure, or 0; copied tells how far the copy
// reached.
int CopyBytes(int from, off_t fromOffset, int to, off_t toOffset, uint64_t size, uint64_t& copied)
{
    char buffer[65536];
    copied = 0;
    while (copied < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, size - copied));
        const ssize_t count = ::pread(from, buffer, want, fromOffset + static_cast<off_t>(copied));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        if (count == 0)
            return EIO; // the file ended early
        for (size_t done = 0; done < static_cast<size_t>(count);) {
            const ssize_t written = ::pwrite(to, buffer + done, static_cast<size_t>(count) - done,
                toOffset + static_cast<off_t>(copied + done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0) {
                copied += done;
                return errno;
            }
            done += static_cast<size_t>(written);
        }
        copied += static_cast<uint64_t>(count);
    }
    return 0;
}

// Gives the errno of the first failed write at offset, or 0.
int WriteAllAt(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        offset += written;
    }
    return 0;
}

// A new file with no name in the temporary folder, gone once closed, or none with errno set.
TDescriptor UnnamedTemporary()
{
    const char* const folder = std::getenv("TMPDIR");
    const std::string directory = folder && *folder ? folder : "/tmp";
    TDescriptor file(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file || (errno != EOPNOTSUPP && errno != EISDIR))
        return file;
    std::string name = directory + "/.strumlet-XXXXXX";
    TDescriptor named(mkostemp(name.data(), O_CLOEXEC));
    if (named)
        ::unlink(name.c_str());
    return named;
}

// Reserves room on the disk for the file's first size bytes without changing what it holds.
// Gives the errno of a failure, or 0, also where the file system cannot reserve.
int Reserve(int fd, uint64_t size)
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

// Puts back the old bytes a failed overwrite may have changed, from the copy kept of them: the
// first changed ones, the file cut back to its old length.
void Restore(int fd, int old, uint64_t oldSize, uint64_t changed)
{
    uint64_t copied = 0;
    if (CopyBytes(old, 0, fd, 0, std::min(changed, oldSize), copied) == 0
        && ftruncate(fd, static_cast<off_t>(oldSize)) == 0)
        fsync(fd);
}

// Overwrites the file where it is with the size bytes of source, for a folder that takes no new
// file: the file itself is writable. The old bytes are copied aside first and the room the new
// bytes need is reserved where the file system can, and a step that still fails (the disk full
// after all) puts the old bytes back, so the old file stays as it was; only a file that may be
// written but not read is overwritten without that way back.
void WriteInPlace(
    const std::string& path, const std::string& target, const TDescriptor& source, uint64_t size)
{
    // Without waiting on a pipe that took the file's place since it was looked at.
    constexpr int Flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    TDescriptor file(::open(target.c_str(), O_RDWR | Flags));
    const bool readable = file || errno != EACCES;
    if (!readable)
        file = TDescriptor(::open(target.c_str(), O_WRONLY | Flags));
    if (!file)
        RaiseForPath(errno, target);
    struct stat info;
    if (fstat(file.Get(), &info) != 0)
        throw InOutError(errno);
    if (!S_ISREG(info.st_mode))
        throw NotARegularTarget(path, target, info.st_mode);
    TDescriptor old;
    const auto oldSize = static_cast<uint64_t>(info.st_size);
    if (readable) {
        old = UnnamedTemporary();
        if (!old)
            throw InOutError(errno);
        uint64_t copied = 0;
        if (const int error = CopyBytes(file.Get(), 0, old.Get(), 0, oldSize, copied))
            throw InOutError(error);
    }
    if (const int error = Reserve(file.Get(), size))
        RaiseForPath(error, target);

    // How far the new bytes reached; a cut file lost the old bytes past its new end as well.
    uint64_t reached = 0;
    int error = CopyBytes(source.Get(), 0, file.Get(), 0, size, reached);
    if (error == 0) {
        if (ftruncate(file.Get(), static_cast<off_t>(size)) != 0)
            error = errno;
        else
            reached = std::max(oldSize, size);
    }
    if (error == 0 && fsync(file.Get()) != 0)
        error = errno;
    if (error != 0 && readable)
        Restore(file.Get(), old.Get(), oldSize, reached);
    if (const int closeError = file.Close(); error == 0)
        error = closeError;
    if (error != 0)
        RaiseForPath(error, target);
}

}

TDescriptor::~TDescriptor()
{
    // Nothing can be done about a failed close here, and the caller may still read errno.
    const int savedErrno = errno;
    Close();
    errno = savedErrno;
}

TDescriptor& TDescriptor::operator=(TDescriptor&& other) noexcept
{
    if (this != &other) {
        Close();
        Fd = std::exchange(other.Fd, -1);
    }
    return *this;
}

int TDescriptor::Close() noexcept
{
    if (Fd < 0)
        return 0;
    // Linux releases the descriptor even when close fails (EINTR included): never retried.
    const int result = ::close(std::exchange(Fd, -1));
    return result == 0 ? 0 : errno;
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
    if (!file)
        RaiseForPath(errno, path);
    if (fstat(file.Get(), &info) != 0)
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
        const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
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
    TAtomicFile file(path);
    file.Append(bytes);
    file.Commit();
}

TAtomicFile::TAtomicFile(const std::string& path)
    : Path(path)
{
    if (path.empty())
        throw InOutError(ENOTDIR);
    Target = FollowLinks(path);
    struct stat existing;
    Exists = stat(Target.c_str(), &existing) == 0;
    if (Exists && S_ISDIR(existing.st_mode))
        throw InOutError(EISDIR);
    // The rename would put a regular file in its place.
    if (Exists && !S_ISREG(existing.st_mode))
        throw NotARegularTarget(path, Target, existing.st_mode);
    if (Exists && faccessat(AT_FDCWD, Target.c_str(), W_OK, AT_EACCESS) != 0)
        RaiseForPath(errno, Target);

    // The new file must be on the target's file system for the rename to replace it in one step.
    std::string temporary = DirectoryOf(Target) + "/.strumlet-XXXXXX";
    TDescriptor file;
    int error = 0;
    {
        const TEndingSignalsHeld held;
        file = TDescriptor(mkstemp(temporary.data()));
        error = file ? 0 : errno;
        if (file)
            SignalSlot = KeepForSignals(temporary);
    }
    if (error == 0) {
        mode_t mode = 0666 & ~CurrentUmask();
        if (Exists) {
            // Owner and group go first, since changing them clears the set-ID bits. Only root may
            // give a file away; anybody may keep its group when they belong to it.
            if (fchown(file.Get(), existing.st_uid, existing.st_gid) != 0)
                (void)!fchown(file.Get(), static_cast<uid_t>(-1), existing.st_gid);
            mode = existing.st_mode & 07777;
        }
        if (fchmod(file.Get(), mode) != 0) {
            error = errno;
            file.Close();
            ::unlink(temporary.c_str());
            ForgetForSignals(SignalSlot);
        }
    }
    if (error == 0) {
        Temporary = temporary;
        File = std::move(file);
        return;
    }
    if (!Exists || (error != EACCES && error != EPERM))
        RaiseForPath(error, Target);
    // A folder that takes no new file: the bytes wait aside for an overwrite in place.
    File = UnnamedTemporary();
    if (!File)
        throw InOutError(errno);
}

TAtomicFile::~TAtomicFile()
{
    File.Close();
    if (!Temporary.empty())
        ::unlink(Temporary.c_str());
    ForgetForSignals(SignalSlot);
}

void TAtomicFile::Append(std::string_view bytes)
{
    WriteAt(Size, bytes);
}

void TAtomicFile::WriteAt(uint64_t offset, std::string_view bytes)
{
    if (!File)
        throw InOutError(EBADF);
    if (const int error = WriteAllAt(File.Get(), bytes, static_cast<off_t>(offset)))
        RaiseForPath(error, Target);
    Size = std::max(Size, offset + bytes.size());
}

void TAtomicFile::Commit()
{
    if (!File)
        throw InOutError(EBADF);
    TDescriptor file = std::move(File);
    if (Temporary.empty())
        return WriteInPlace(Path, Target, file, Size);

    int error = fsync(file.Get()) != 0 ? errno : 0;
    if (const int closeError = file.Close(); error == 0)
        error = closeError;
    if (error == 0 && std::rename(Temporary.c_str(), Target.c_str()) != 0)
        error = errno;
    if (error == 0) {
        Temporary.clear();
        ForgetForSignals(SignalSlot);
        // Makes the rename itself survive a crash; the file is already complete either way.
        TDescriptor folder(::open(DirectoryOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder)
            fsync(folder.Get());
        return;
    }
    // A folder that lets nobody replace another's file (the sticky bit) still lets them write
    // it.
    if (Exists && (error == EACCES || error == EPERM)) {
        TDescriptor written(::open(Temporary.c_str(), O_RDONLY | O_CLOEXEC));
        ::unlink(Temporary.c_str());
        Temporary.clear();
        ForgetForSignals(SignalSlot);
        if (!written)
            RaiseForPath(errno, Target);
        return WriteInPlace(Path, Target, written, Size);
    }
    RaiseForPath(error, Target);
}
