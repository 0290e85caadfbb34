#pragma once

#include "Errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Owns an open file descriptor and closes it once, wherever it goes; move-only. The destructor
// never throws and leaves errno as it was; a close whose failure matters goes through Close.
class TDescriptor
{
public:
    TDescriptor() = default;
    explicit TDescriptor(int fd) noexcept
        : Fd(fd)
    { }
    ~TDescriptor();
    TDescriptor(TDescriptor&& other) noexcept
        : Fd(std::exchange(other.Fd, -1))
    { }
    // Closes the descriptor held before, if any, and takes other's.
    TDescriptor& operator=(TDescriptor&& other) noexcept;

    // Whether a descriptor is held.
    explicit operator bool() const noexcept { return Fd >= 0; }
    // The descriptor, still owned, for a system call; -1 when none is held.
    int Get() const noexcept { return Fd; }
    // Closes the descriptor now; gives the errno of a failed close, or 0 (also when none was
    // held). The descriptor is gone either way.
    int Close() noexcept;

private:
    int Fd = -1;
};

// The program's I/O error for a system error number (errno): "File not found" (2),
// "Invalid filename" (3), "Too many open files" (4), "File access denied" (5), or
// "I/O error <errno>" carrying errno itself, followed by what went wrong in words where the
// error is a common one ("I/O error 28: the disk is full").
EInOutError InOutError(int systemError);

// The whole content of the file. Throws EInOutError; a name whose directory does not exist is an
// "Invalid filename", a folder is "<path> is a folder, not a file". Anything else that is not a
// regular file (a pipe, a device, a socket) is refused with an Exception without waiting on it, and
// so is a file larger than maxSize, before a byte is read, with the message tooLarge.
std::string ReadFileBytes(const std::string& path, uint64_t maxSize = UINT64_MAX,
    std::string_view tooLarge = "The file is too large");

// Replaces the file's content with the bytes, or creates the file: the bytes go to a new file
// beside it, which takes the old file's place only once everything is written and flushed to
// disk. Throws EInOutError; the old file then stays as it was and no new file is left behind.
// A symbolic link is followed and the file it leads to is replaced. A pipe, a device or a socket
// is refused with an Exception naming it, and left as it is. An existing file that may not
// be written is refused ("File access denied"); one whose folder takes no new file is written in
// place, and gets its old bytes back when the new ones cannot be written whole (a full disk). A
// new file gets the permissions of a normally created file; an existing one keeps its
// permission bits, and its owner and group as far as the user may set them.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// A file written a piece at a time that replaces path only on Commit, with WriteFileAtomically's
// guarantees: until then, and after any failure, the old file stays as it was and no new file is
// left behind. The bytes go to a new file beside the old one; where the folder takes no new file
// they wait in an unnamed file in the temporary folder ($TMPDIR, else /tmp), and the old bytes are
// kept there too while the new ones are written in place. No step holds the file in memory.
// SIGINT, SIGTERM or SIGHUP ending the program meanwhile removes the new file as well (where the
// program left their action the default one).
class TAtomicFile
{
public:
    // Checks path as WriteFileAtomically does and starts the new file. Throws EInOutError or
    // Exception, having left nothing behind.
    explicit TAtomicFile(const std::string& path);
    // Without Commit, removes the new file.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Adds bytes at the end of the new file. Throws EInOutError.
    void Append(std::string_view bytes);
    // Replaces bytes already added, from offset on. Throws EInOutError.
    void WriteAt(uint64_t offset, std::string_view bytes);
    // Puts the new file in the old one's place, flushed to disk. Throws EInOutError or Exception.
    void Commit();

private:
    std::string Path;
    std::string Target; // the file Path leads to
    bool Exists = false;
    TDescriptor File; // the new file, or its bytes waiting for an overwrite in place
    std::string Temporary; // the new file's name beside the target; empty while bytes wait
    uint64_t Size = 0;
    int SignalSlot = -1; // where the signal handler finds Temporary, or -1
};
