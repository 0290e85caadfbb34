#include "SongExport.h"
#include "Errors.h"
#include "FileIO.h"
#include "MidiOut.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

uint32_t LittleEndian(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return value;
}

// A fresh folder for each test and a song of a chord a second for five seconds.
class SongExport : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int32_t position = 64; position <= 320; position += 64)
            for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo)
                Song.AddFret(position, stringNo, 2, false);
    }

    std::string PathOf(const std::string& name) const { return Scratch.PathOf(name); }
    std::vector<std::string> Names() const { return Scratch.Names(); }

    TScratchFolder Scratch { "strumlet-export" };
    TGuitar Song;
};

TEST_F(SongExport, AWaveFileIsWrittenWholeWithItsSizesInTheHeader)
{
    double last = 0;
    EXPECT_EQ(ExportSong(Song, PathOf("song.wav"), TExportKind::Wave, 100,
                  [&](double fraction) {
                      last = fraction;
                      return true;
                  }),
        TExportResult::Written);
    const std::string wave = ReadFileBytes(PathOf("song.wav"));
    ASSERT_GT(wave.size(), 44u + 6 * 44100 * 4);
    EXPECT_EQ(LittleEndian(wave, 4), wave.size() - 8);
    EXPECT_EQ(LittleEndian(wave, 40), wave.size() - 44);
    EXPECT_EQ(last, 1.0);
    EXPECT_EQ(Names(), (std::vector<std::string> { "song.wav" }));
}

// Cancelled at the first report, or at the last one once every byte is written: no file, and an
// existing one as it was.
TEST_F(SongExport, ACancelledExportLeavesNoFileAndTheOldOneAsItWas)
{
    std::ofstream(PathOf("old.wav")) << "old bytes";
    for (const bool atTheEnd : { false, true })
        for (const char* name : { "new.wav", "old.wav" }) {
            int reports = 0;
            EXPECT_EQ(ExportSong(Song, PathOf(name), TExportKind::Wave, 100,
                          [&](double fraction) {
                              ++reports;
                              return atTheEnd && fraction < 1.0;
                          }),
                TExportResult::Cancelled)
                << name;
            EXPECT_EQ(reports > 1, atTheEnd) << name;
            EXPECT_EQ(Names(), (std::vector<std::string> { "old.wav" })) << name;
            EXPECT_EQ(ReadFileBytes(PathOf("old.wav")), "old bytes");
        }
}

// Failures before the first sample (a song too long for a WAV file) and half-way (the file size
// limit, as on a full disk) keep the old file.
TEST_F(SongExport, AFailedExportLeavesNoFileAndTheOldOneAsItWas)
{
    std::ofstream(PathOf("old.wav")) << "old bytes";
    TGuitar tooLong;
    tooLong.AddFret(MaxPosition, 1, 0, false);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 200'000;
    for (const char* name : { "new.wav", "old.wav" }) {
        std::string tooLongMessage, halfWayMessage;
        try {
            ExportSong(tooLong, PathOf(name), TExportKind::Wave, 10);
        } catch (const Exception& error) {
            tooLongMessage = error.Message;
        }
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        try {
            ExportSong(Song, PathOf(name), TExportKind::Wave, 100);
        } catch (const Exception& error) {
            halfWayMessage = error.Message;
        }
        setrlimit(RLIMIT_FSIZE, &previous);
        EXPECT_EQ(tooLongMessage, "The song is too long for a WAV file") << name;
        EXPECT_EQ(halfWayMessage, "I/O error 27: the file is too large") << name;
        EXPECT_EQ(Names(), (std::vector<std::string> { "old.wav" })) << name;
        EXPECT_EQ(ReadFileBytes(PathOf("old.wav")), "old bytes");
    }
    std::signal(SIGXFSZ, previousHandler);
}

}
