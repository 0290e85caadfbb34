#include "FileIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh directory of its own for each test, removed afterwards.
class FileIO : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "strumlet-fileio-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override
    {
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Dir);
    }

    std::string PathOf(const std::string& name) const { return (Dir / name).string(); }

    void Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir;
};

template <typename F> std::pair<std::string, int> ErrorOf(F&& call)
{
    try {
        call();
    } catch (const EInOutError& error) {
        return { error.Message, error.ErrorCode };
    }
    return { "(no error)", 0 };
}

TEST(InOutError, MapsSystemErrorsToThePlatformMessages)
{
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
        { ENOSPC, "I/O error 28", 28 },
        { EIO, "I/O error 5", 5 },
    };
    for (const auto& [systemError, message, code] : cases) {
        const EInOutError error = InOutError(systemError);
        EXPECT_EQ(error.Message, message) << systemError;
        EXPECT_EQ(error.ErrorCode, code) << systemError;
    }
}

TEST_F(FileIO, ReadsAWholeFileByteForByte)
{
    const std::string bytes = std::string("|16-3:\0\x1a\r\n", 10) + std::string(200000, '7');
    Put("song.slt", bytes);
    EXPECT_EQ(ReadFileBytes(PathOf("song.slt")), bytes);
    Put("empty.slt", "");
    EXPECT_EQ(ReadFileBytes(PathOf("empty.slt")), "");
}

TEST_F(FileIO, ReadingReportsWhyTheFileCannotBeRead)
{
    Put("plain", "x");
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        { PathOf("missing.slt"), "File not found", 2 },
        { PathOf("no-such-dir/song.slt"), "Invalid filename", 3 },
        { PathOf("plain/song.slt"), "Invalid filename", 3 },
        { Dir.string(), "Invalid filename", 3 },
        { "", "Invalid filename", 3 },
        { PathOf(std::string(300, 'a')), "Invalid filename", 3 },
    };
    for (const auto& [path, message, code] : cases)
        EXPECT_EQ(ErrorOf([&] { ReadFileBytes(path); }), std::make_pair(message, code)) << path;
}

TEST_F(FileIO, SavingReplacesTheContentAndLeavesOnlyTheFile)
{
    Put("song.slt", "|8-1:|||||");
    WriteFileAtomically(PathOf("song.slt"), "||||||");
    EXPECT_EQ(ReadFileBytes(PathOf("song.slt")), "||||||");
    WriteFileAtomically(PathOf("new.slt"), "|16-3:|||||");
    EXPECT_EQ(ReadFileBytes(PathOf("new.slt")), "|16-3:|||||");
    EXPECT_EQ(Names(), (std::vector<std::string> { "new.slt", "song.slt" }));
}

TEST_F(FileIO, SavingKeepsPermissions)
{
    const mode_t previous = umask(027);
    WriteFileAtomically(PathOf("new.slt"), "||||||");
    umask(previous);
    EXPECT_EQ(fs::status(PathOf("new.slt")).permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    Put("old.slt", "|||");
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
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        { PathOf("no-such-dir/song.slt"), "Invalid filename", 3 },
        { PathOf("plain/song.slt"), "Invalid filename", 3 },
        { PathOf("folder"), "Invalid filename", 3 },
        { "", "Invalid filename", 3 },
    };
    for (const auto& [path, message, code] : cases)
        EXPECT_EQ(
            ErrorOf([&] { WriteFileAtomically(path, "||||||"); }), std::make_pair(message, code))
            << path;
    EXPECT_EQ(Names(), (std::vector<std::string> { "folder", "plain" }));
    EXPECT_EQ(ReadFileBytes(PathOf("folder/inside")), "y");
    EXPECT_EQ(ReadFileBytes(PathOf("plain")), "x");
}

// A write that fails half-way (here at the file size limit, which binds root too) keeps the old
// file.
TEST_F(FileIO, AFailedWriteKeepsTheOldFile)
{
    Put("song.slt", "|8-1:|||||");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto error
        = ErrorOf([&] { WriteFileAtomically(PathOf("song.slt"), std::string(10000, '|')); });
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, std::make_pair(std::string("I/O error 27"), EFBIG));
    EXPECT_EQ(ReadFileBytes(PathOf("song.slt")), "|8-1:|||||");
    EXPECT_EQ(Names(), (std::vector<std::string> { "song.slt" }));
}

TEST_F(FileIO, PermissionBitsRefuseTheReadAndTheSave)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    Put("locked.slt", "|8-1:|||||");
    fs::permissions(PathOf("locked.slt"), fs::perms::none);
    EXPECT_EQ(ErrorOf([&] { ReadFileBytes(PathOf("locked.slt")); }),
        std::make_pair(std::string("File access denied"), 5));

    Put("song.slt", "|8-1:|||||");
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(ErrorOf([&] { WriteFileAtomically(PathOf("song.slt"), "||||||"); }),
        std::make_pair(std::string("File access denied"), 5));
    EXPECT_EQ(ReadFileBytes(PathOf("song.slt")), "|8-1:|||||");
    EXPECT_EQ(Names(), (std::vector<std::string> { "locked.slt", "song.slt" }));
}

}
