/*
 * Tests for the file layer: TDescriptor ownership of POSIX descriptors, InOutError's mapping of
 * errno values to messages and codes, whole-file reads with ReadFileBytes, and saving with
 * WriteFileAtomically. Each FileIO test works in its own TScratchFolder and checks the bytes
 * afterwards and, through Names, that no temporary file is left behind. A failure part way through
 * a write is forced by lowering the soft RLIMIT_FSIZE with SIGXFSZ ignored, so the write fails
 * with EFBIG instead of killing the process. The limit is either restored at once or confined to a
 * forked child. Permission cases run through AsUser, which forks, drops root when it has it, and
 * returns the lines the child sends back down a pipe.
 */
#include "FileIO.h"
#include "ErrorOf.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh directory of its own for each test, removed afterwards.
class FileIO : public testing::Test
{
protected:
    std::string PathOf(const std::string& name) const { return Scratch.PathOf(name); }

    void Put(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps bytes such as "\r\n" and NUL unchanged, and the temporary stream
        // closes at the end of the statement, so the file is complete before the next call.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }

    std::vector<std::string> Names() const { return Scratch.Names(); }

    TScratchFolder Scratch { "strumlet-fileio" };
    // A reference into Scratch, so it must be declared after Scratch to bind to an initialised
    // member.
    const fs::path& Dir = Scratch.Dir;
};

// F_GETFD fails with EBADF on a number that is not open, so this checks whether a descriptor is in
// use without changing it.
bool IsOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

TDescriptor OpenNull()
{
    // If open fails, the descriptor holds -1; tests that depend on a real one check Get first.
    return TDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

// The owner a descriptor moved out of must not close it again: by then the number may belong to
// another file.
TEST(Descriptor, AMovedDescriptorIsClosedOnceByItsLastOwner)
{
    // Declared outside the block so it outlives movedFrom; the last check shows whether
    // movedFrom's destructor closed a number that now belongs to this descriptor.
    TDescriptor reused;
    int fd = -1;
    {
        TDescriptor movedFrom = OpenNull();
        fd = movedFrom.Get();
        ASSERT_GE(fd, 0);
        {
            TDescriptor owner(std::move(movedFrom));
            EXPECT_FALSE(movedFrom);
            EXPECT_EQ(owner.Get(), fd);
            TDescriptor last;
            last = std::move(owner);
            EXPECT_FALSE(owner);
            // Two moves later the number is still open, because each move handed it on without
            // closing it.
            EXPECT_TRUE(IsOpen(fd));
        }
        // Destroying last at the end of the block closed it once; owner and movedFrom, both
        // emptied by the moves, closed nothing.
        EXPECT_FALSE(IsOpen(fd));
        // A file opened now takes the lowest free number: the one just closed.
        reused = OpenNull();
        // POSIX hands out the lowest free number, so the new file reuses fd; the rest of the test
        // means nothing otherwise.
        ASSERT_EQ(reused.Get(), fd);
        // Closing an emptied descriptor returns 0 and must leave fd, which is now reused's, alone.
        EXPECT_EQ(movedFrom.Close(), 0);
    }
    EXPECT_TRUE(IsOpen(fd));
}

TEST(Descriptor, AssigningClosesTheDescriptorHeldBefore)
{
    TDescriptor kept = OpenNull();
    TDescriptor replaced = OpenNull();
    const int keptFd = kept.Get();
    const int replacedFd = replaced.Get();
    // Move assignment closes the replaced descriptor's own number before it takes kept's.
    replaced = std::move(kept);
    EXPECT_FALSE(IsOpen(replacedFd));
    EXPECT_EQ(replaced.Get(), keptFd);
    EXPECT_TRUE(IsOpen(keptFd));
}

// Close reports a failed close; the destructor swallows it and keeps errno for the caller.
TEST(Descriptor, ACloseThatFailsIsReportedByCloseAndHiddenByTheDestructor)
{
    // Closing this number fails with EBADF and cannot affect any real file.
    const int notOpen = 1'000'000; // above any descriptor limit
    // Close returns the errno value of the failure, not -1.
    EXPECT_EQ(TDescriptor(notOpen).Close(), EBADF);
    // A sentinel value: the destructor's failing close must leave errno as the caller set it.
    errno = ENOSPC;
    {
        TDescriptor failing(notOpen);
    }
    EXPECT_EQ(errno, ENOSPC);
}

TEST(InOutError, MapsSystemErrorsToThePlatformMessages)
{
    // Each tuple pairs an errno value with a message and a code. Some errors fold into shared
    // codes (2 to 5). The rest keep the system number as their code, so EIO's 5 matches access
    // denied's code but keeps its own message. An unlisted error such as ESRCH gets only "I/O
    // error" and its number.
    const std::vector<std::tuple<int, std::string, int>> cases = {
        { ENOENT, "File not found", 2 },
        { ENOTDIR, "Invalid filename", 3 },
        { ENAMETOOLONG, "Invalid filename", 3 },
        { EISDIR, "Invalid filename", 3 },
        { EMFILE, "Too many open files", 4 },
        { ENFILE, "Too many open files", 4 },
        { EACCES, "File access denied", 5 },
        { EPERM, "File access denied", 5 },
        { EROFS, "File access denied", 5 },
        { ENOSPC, "I/O error 28: the disk is full", 28 },
        { ELOOP, "I/O error 40: too many levels of symbolic links", 40 },
        { EFBIG, "I/O error 27: the file is too large", 27 },
        { EDQUOT, "I/O error 122: the disk quota is used up", 122 },
        { EIO, "I/O error 5: the disk or device failed", 5 },
        { EBUSY, "I/O error 16: the file or device is busy", 16 },
        { ESRCH, "I/O error 3", 3 },
    };
    for (const auto& [systemError, message, code] : cases) {
        const EInOutError error = InOutError(systemError);
        EXPECT_EQ(error.Message, message) << systemError;
        EXPECT_EQ(error.ErrorCode, code) << systemError;
    }
}

TEST_F(FileIO, ReadsAWholeFileByteForByte)
{
    // The explicit length of 10 keeps the embedded NUL, and the 200000 extra bytes make the whole
    // file, not just a first piece, come back.
    const std::string bytes = std::string("|16-3:\0\x1a\r\n", 10) + std::string(200000, '7');
    Put("song.slt", bytes);
    EXPECT_EQ(ReadFileBytes(PathOf("song.slt")), bytes);
    Put("empty.slt", "");
    // An empty file reads as an empty string, not as an error.
    EXPECT_EQ(ReadFileBytes(PathOf("empty.slt")), "");
}

TEST_F(FileIO, ReadingReportsWhyTheFileCannotBeRead)
{
    Put("plain", "x");
    // Reading a folder gives a message that names the path, with EISDIR as its code, unlike
    // InOutError(EISDIR). A missing folder, a plain file used as a folder, an empty path and a
    // 300-character name all give code 3.
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        { PathOf("missing.slt"), "File not found", 2 },
        { PathOf("no-such-dir/song.slt"), "Invalid filename", 3 },
        { PathOf("plain/song.slt"), "Invalid filename", 3 },
        { Dir.string(), Dir.string() + " is a folder, not a file", EISDIR },
        { PathOf("."), PathOf(".") + " is a folder, not a file", EISDIR },
        { "", "Invalid filename", 3 },
        { PathOf(std::string(300, 'a')), "Invalid filename", 3 },
    };
    for (const auto& [path, message, code] : cases)
        EXPECT_EQ(InOutErrorOf([&] { ReadFileBytes(path); }), std::make_pair(message, code))
            << path;
}

TEST_F(FileIO, SavingReplacesTheContentAndLeavesOnlyTheFile)
{
    Put("song.slt", "|8-1:|||||");
    // Replacing an existing file and creating a new one both go through the same call.
    WriteFileAtomically(PathOf("song.slt"), "||||||");
    EXPECT_EQ(ReadFileBytes(PathOf("song.slt")), "||||||");
    WriteFileAtomically(PathOf("new.slt"), "|16-3:|||||");
    EXPECT_EQ(ReadFileBytes(PathOf("new.slt")), "|16-3:|||||");
    // Only the two targets remain: no temporary file is left in the folder.
    EXPECT_EQ(Names(), (std::vector<std::string> { "new.slt", "song.slt" }));
}

TEST_F(FileIO, SavingKeepsPermissions)
{
    // With umask 027 a new file gets 0666 & ~027 = 0640, that is owner read and write plus group
    // read. The umask is restored straight after.
    const mode_t previous = umask(027);
    WriteFileAtomically(PathOf("new.slt"), "||||||");
    umask(previous);
    EXPECT_EQ(fs::status(PathOf("new.slt")).permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    Put("old.slt", "|||");
    // The file is set to 0604, which no common umask gives, so the check shows the old mode is
    // copied rather than made again.
    fs::permissions(
        PathOf("old.slt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    WriteFileAtomically(PathOf("old.slt"), "||||||");
    EXPECT_EQ(fs::status(PathOf("old.slt")).permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

TEST_F(FileIO, AFailedSaveLeavesNothingBehind)
{
    Put("plain", "x");
    fs::create_directory(PathOf("folder"));
    Put("folder/inside", "y");
    // A folder as the target gives "Invalid filename" (3) here, whereas reading a folder gives its
    // own message.
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        { PathOf("no-such-dir/song.slt"), "Invalid filename", 3 },
        { PathOf("plain/song.slt"), "Invalid filename", 3 },
        { PathOf("folder"), "Invalid filename", 3 },
        { "", "Invalid filename", 3 },
    };
    for (const auto& [path, message, code] : cases)
        EXPECT_EQ(InOutErrorOf([&] { WriteFileAtomically(path, "||||||"); }),
            std::make_pair(message, code))
            << path;
    // Nothing was created, and the contents of the folder and the plain file are unchanged.
    EXPECT_EQ(Names(), (std::vector<std::string> { "folder", "plain" }));
    EXPECT_EQ(ReadFileBytes(PathOf("folder/inside")), "y");
    EXPECT_EQ(ReadFileBytes(PathOf("plain")), "x");
}

// A write that fails half-way (here at the file size limit, which binds root too) keeps the old
// file.
TEST_F(FileIO, AFailedWriteKeepsTheOldFile)
{
    Put("song.slt", "|8-1:|||||");
    // SIGXFSZ would kill the process by default; with it ignored, the write past the limit fails
    // with EFBIG.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // 4096 bytes lets the 10000-byte write start and then fail part way. Only the soft limit is
    // lowered, so it can be raised back.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto error
        = InOutErrorOf([&] { WriteFileAtomically(PathOf("song.slt"), std::string(10000, '|')); });
    // Restored before the checks so that they and later tests run without the limit.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, std::make_pair(std::string("I/O error 27: the file is too large"), EFBIG));
    EXPECT_EQ(ReadFileBytes(PathOf("song.slt")), "|8-1:|||||");
    EXPECT_EQ(Names(), (std::vector<std::string> { "song.slt" }));
}

TEST_F(FileIO, SavingThroughALinkReplacesItsTarget)
{
    Put("real.slt", "|8-1:|||||");
    fs::create_directory(PathOf("links"));
    // The relative target resolves from the links folder to real.slt. chained.slt leads through
    // that link, and dangling.slt leads to a file that does not exist yet.
    fs::create_symlink("../real.slt", PathOf("links/relative.slt"));
    fs::create_symlink(PathOf("links/relative.slt"), PathOf("chained.slt"));
    fs::create_symlink("new.slt", PathOf("dangling.slt"));

    // The save follows the chain to real.slt, and the loop below shows that every link stays a
    // link.
    WriteFileAtomically(PathOf("chained.slt"), "||||||");
    EXPECT_EQ(ReadFileBytes(PathOf("real.slt")), "||||||");
    // Through a dangling link the save creates the target, new.slt.
    WriteFileAtomically(PathOf("dangling.slt"), "|16-3:|||||");
    EXPECT_EQ(ReadFileBytes(PathOf("new.slt")), "|16-3:|||||");
    for (const char* link : { "links/relative.slt", "chained.slt", "dangling.slt" })
        EXPECT_TRUE(fs::is_symlink(PathOf(link))) << link;
    EXPECT_EQ(Names(),
        (std::vector<std::string> {
            "chained.slt", "dangling.slt", "links", "new.slt", "real.slt" }));
}

// A save or an export never puts a regular file in the place of a pipe or a socket, nor of
// the one a link leads to, also where the folder takes no new file and the file would be written
// in place.
TEST_F(FileIO, SavingRefusesWhatIsNotARegularFile)
{
    // Nothing reads this pipe, so a plain blocking open of it for writing would wait forever.
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0644), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = PathOf("socket");
    // The path is copied without a terminator; the zero-initialised address supplies it, which is
    // why the path must be shorter than sun_path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(PathOf("closed"));
    // The closed folder is left read and execute only, so no temporary file can go there. A save
    // through this link must be refused on the in-place route as well.
    fs::create_symlink("../pipe", PathOf("closed/pipe.mid"));
    fs::permissions(PathOf("closed"), fs::perms::owner_read | fs::perms::owner_exec);

    // The message for a link names its canonical target and that target's kind.
    const std::vector<std::pair<std::string, std::string>> cases = {
        { PathOf("pipe"), PathOf("pipe") + " is a pipe, not a regular file: nothing was written" },
        { socketPath, socketPath + " is a socket, not a regular file: nothing was written" },
        { PathOf("closed/pipe.mid"),
            PathOf("closed/pipe.mid") + " leads to " + fs::canonical(PathOf("pipe")).string()
                + ", a pipe, not a regular file: nothing was written" },
    };
    for (const auto& [path, message] : cases)
        EXPECT_EQ(ErrorOf([&] { WriteFileAtomically(path, "||||||"); }), message) << path;
    close(listener);

    EXPECT_TRUE(fs::is_fifo(PathOf("pipe")));
    EXPECT_TRUE(fs::is_socket(socketPath));
    EXPECT_TRUE(fs::is_symlink(PathOf("closed/pipe.mid")));
    EXPECT_EQ(Names(), (std::vector<std::string> { "closed", "pipe", "socket" }));
    // The write bit is given back so the scratch folder can be removed.
    fs::permissions(PathOf("closed"), fs::perms::owner_all, fs::perm_options::add);
}

// Root may write anything, so the work runs as nobody in a forked child when the test runs as
// root, and as the test's own user otherwise. Gives the lines the work reported.
std::vector<std::string> AsUser(
    uid_t user, gid_t group, gid_t extraGroup, const std::function<std::string()>& work)
{
    // The pipe carries the child's report back to the parent.
    int channel[2];
    if (pipe(channel) != 0)
        return { "(no pipe)" };
    const pid_t child = fork();
    // In the child, supplementary groups are set before the gid, and the gid before the uid, since
    // after setuid the process can no longer change its groups.
    if (child == 0) {
        close(channel[0]);
        std::string report;
        if (geteuid() == 0
            && (setgroups(1, &extraGroup) != 0 || setgid(group) != 0 || setuid(user) != 0))
            report = "(cannot drop root)\n";
        report += work();
        (void)!write(channel[1], report.data(), report.size());
        // _exit runs no exit handlers and flushes no stdio buffers copied from the parent.
        _exit(0);
    }
    // The parent closes its write end; otherwise read would never see end of file.
    close(channel[1]);
    std::string report;
    char buffer[256];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(count));
    close(channel[0]);
    // The child is reaped after its report is read, since the read loop ends only when the child's
    // write end closes.
    waitpid(child, nullptr, 0);
    std::vector<std::string> messages;
    // Only text ending in '\n' becomes a line, so work must end each line with a newline.
    for (size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos;
         start = end + 1)
        messages.push_back(report.substr(start, end - start));
    return messages;
}

// Each save's message, or "(no error)", saving as AsUser does.
std::vector<std::string> SaveAs(uid_t user, gid_t group, gid_t extraGroup,
    const std::vector<std::string>& paths, const std::string& bytes)
{
    return AsUser(user, group, extraGroup, [&] {
        std::string report;
        for (const std::string& path : paths)
            report += InOutErrorOf([&] { WriteFileAtomically(path, bytes); }).first + "\n";
        return report;
    });
}

TEST_F(FileIO, SavingAsAUserRespectsTheFileAndItsFolder)
{
    const bool root = geteuid() == 0;
    // The uid and gid the work drops to when the test runs as root.
    const uid_t user = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    // A second group of the user's, which the saved file must keep.
    gid_t extraGroup = 4242;
    if (!root) {
        // A first call with zero gives the number of groups, and a second call fills them in and
        // returns how many it wrote.
        std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)));
        groups.resize(
            static_cast<size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
        const auto other
            = std::find_if(groups.begin(), groups.end(), [&](gid_t g) { return g != group; });
        if (other == groups.end())
            GTEST_SKIP() << "the user belongs to one group only";
        extraGroup = *other;
    }
    // Root gives the file to the user. Otherwise uid -1 leaves the owner as it is and only the
    // group changes, to one the user belongs to.
    const auto own = [&](const std::string& name, gid_t fileGroup, fs::perms mode) {
        if (root)
            ASSERT_EQ(chown(PathOf(name).c_str(), user, fileGroup), 0) << name;
        else
            ASSERT_EQ(chown(PathOf(name).c_str(), static_cast<uid_t>(-1), fileGroup), 0) << name;
        fs::permissions(PathOf(name), mode);
    };
    using fs::perms;
    const perms all = perms::owner_all | perms::group_all | perms::others_all;
    fs::permissions(Dir, all & ~perms::group_write & ~perms::others_write);
    fs::create_directory(PathOf("mine"));
    own("mine", group, all & ~perms::group_write & ~perms::others_write);
    Put("mine/readonly.slt", "|8-1:|||||");
    // A read-only file in a folder the user can write to must be refused, even though replacing it
    // by a new name would be allowed.
    own("mine/readonly.slt", group, perms::owner_read | perms::group_read | perms::others_read);
    Put("mine/shared.slt", "|8-1:|||||");
    // The replacement must keep this second group and mode 0640, which the checks at the end read
    // back.
    own("mine/shared.slt", extraGroup, perms::owner_read | perms::owner_write | perms::group_read);
    // Folders the user may not add to: their own without write permission, or a shared one with
    // the sticky bit and a file of somebody else's (root's, when there is a root to own it).
    fs::create_directory(PathOf("closed"));
    Put("closed/open.slt", "|8-1:|||||");
    fs::permissions(PathOf("closed/open.slt"),
        all & ~perms::owner_exec & ~perms::group_exec & ~perms::others_exec);
    fs::create_directory(PathOf("sticky"));
    fs::permissions(PathOf("sticky"), all | perms::sticky_bit);
    Put("sticky/theirs.slt", "|8-1:|||||");
    fs::permissions(PathOf("sticky/theirs.slt"),
        all & ~perms::owner_exec & ~perms::group_exec & ~perms::others_exec);
    // The write bits are removed only after the file was put in the folder; from then on a save
    // must write in place.
    fs::permissions(
        PathOf("closed"), all & ~perms::owner_write & ~perms::group_write & ~perms::others_write);

    // Only the read-only file is refused. The closed and sticky folders take the save in place.
    EXPECT_EQ(SaveAs(user, group, extraGroup,
                  { PathOf("mine/readonly.slt"), PathOf("mine/shared.slt"),
                      PathOf("closed/open.slt"), PathOf("sticky/theirs.slt") },
                  "||||||"),
        (std::vector<std::string> {
            "File access denied", "(no error)", "(no error)", "(no error)" }));

    EXPECT_EQ(ReadFileBytes(PathOf("mine/readonly.slt")), "|8-1:|||||");
    struct stat info;
    ASSERT_EQ(stat(PathOf("mine/readonly.slt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(ReadFileBytes(PathOf("mine/shared.slt")), "||||||");
    ASSERT_EQ(stat(PathOf("mine/shared.slt").c_str(), &info), 0);
    EXPECT_EQ(info.st_gid, extraGroup);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(PathOf("closed/open.slt")), "||||||");
    EXPECT_EQ(ReadFileBytes(PathOf("sticky/theirs.slt")), "||||||");
    ASSERT_EQ(stat(PathOf("sticky/theirs.slt").c_str(), &info), 0);
    // The owner is unchanged, so the file was written in place rather than replaced by the user's
    // own.
    EXPECT_EQ(info.st_uid, root ? 0u : geteuid());
    // No temporary file with the ".strumlet-" prefix is left in any of the three folders.
    for (const char* folder : { "mine", "closed", "sticky" })
        for (const auto& entry : fs::directory_iterator(PathOf(folder)))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".strumlet-"))
                << entry.path();
    fs::permissions(PathOf("closed"), perms::owner_all, fs::perm_options::add);
}

TEST_F(FileIO, PermissionBitsRefuseTheReadAndTheSave)
{
    // Root passes permission checks, so the refusals below would not happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    Put("locked.slt", "|8-1:|||||");
    // Mode 0 refuses the read with code 5.
    fs::permissions(PathOf("locked.slt"), fs::perms::none);
    EXPECT_EQ(InOutErrorOf([&] { ReadFileBytes(PathOf("locked.slt")); }),
        std::make_pair(std::string("File access denied"), 5));

    // A folder that takes no new file refuses a new name, and a read-only file in it is not
    // written in place.
    Put("song.slt", "|8-1:|||||");
    fs::permissions(PathOf("song.slt"), fs::perms::owner_read);
    // The folder becomes 0500: new.slt cannot be created, and song.slt, being read-only, cannot be
    // written in place either.
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    for (const char* name : { "song.slt", "new.slt" })
        EXPECT_EQ(InOutErrorOf([&] { WriteFileAtomically(PathOf(name), "||||||"); }),
            std::make_pair(std::string("File access denied"), 5))
            << name;
    EXPECT_EQ(ReadFileBytes(PathOf("song.slt")), "|8-1:|||||");
    EXPECT_EQ(Names(), (std::vector<std::string> { "locked.slt", "song.slt" }));
}

// A save in place (the folder takes no new file) that fails half-way, here at the file size
// limit as it would on a full disk, puts the old bytes back: also those past the limit, which the
// write never reached, and those past the new end when the new song is the shorter.
TEST_F(FileIO, AFailedSaveInPlaceKeepsTheOldFile)
{
    const bool root = geteuid() == 0;
    const uid_t user = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    using fs::perms;
    const perms readOnly = perms::owner_read | perms::owner_exec | perms::group_read
        | perms::group_exec | perms::others_read | perms::others_exec;
    // The test folder gets mode 0755 so the dropped user can reach closed.
    fs::permissions(Dir, readOnly | perms::owner_write);
    fs::create_directory(PathOf("closed"));
    const std::string shortSong = "|8-1:|||||";
    // Over 6000 bytes, past the 4096-byte limit, so the failed write never reaches the end of the
    // old content, which must still come back.
    const std::string longSong = "|" + std::string(6000, '8') + "-1:|||||";
    Put("closed/short.slt", shortSong);
    Put("closed/long.slt", longSong);
    for (const char* name : { "closed/short.slt", "closed/long.slt" }) {
        ASSERT_EQ(chown(PathOf(name).c_str(), user, group), 0) << name;
        // Each file belongs to the user with mode 0600, and its folder is made read-only next, so
        // each save goes in place.
        fs::permissions(PathOf(name), perms::owner_read | perms::owner_write);
    }
    fs::permissions(PathOf("closed"), readOnly);

    // The limit and the signal setting apply only in the child, so the parent's later reads are
    // unaffected.
    const std::vector<std::string> messages = AsUser(user, group, group, [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        // If the limit cannot be set, the "(no limit)" line makes the comparison below fail.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("(no limit)\n");
        std::string report;
        for (const char* name : { "closed/short.slt", "closed/long.slt" })
            report += InOutErrorOf([&] {
                WriteFileAtomically(PathOf(name), std::string(10000, '|'));
            }).first
                + "\n";
        return report;
    });

    const std::string tooLarge = "I/O error 27: the file is too large";
    EXPECT_EQ(messages, (std::vector<std::string> { tooLarge, tooLarge }));
    EXPECT_EQ(ReadFileBytes(PathOf("closed/short.slt")), shortSong);
    EXPECT_EQ(ReadFileBytes(PathOf("closed/long.slt")), longSong);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PathOf("closed")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The in-place saves left no extra entry in the folder.
    EXPECT_EQ(names, (std::vector<std::string> { "long.slt", "short.slt" }));
    // The write bit is given back so the scratch folder can be removed.
    fs::permissions(PathOf("closed"), perms::owner_all, fs::perm_options::add);
}

}
