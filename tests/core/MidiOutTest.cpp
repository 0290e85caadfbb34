#include "MidiOut.h"
#include "ErrorOf.h"
#include "Errors.h"
#include "FakeMidiService.h"

#include <gtest/gtest.h>

namespace {

using Op = TFakeMidiService::TOperation;

TEST(MidiOut, SetDeviceIdCopiesTheCapabilities)
{
    TFakeMidiService service;
    service.Caps.Technology = 0x1207;
    service.Caps.Support = 0xABCD;
    TGuitar guitar;
    guitar.SetDeviceID(MidiMapper);
    EXPECT_EQ(guitar.FDeviceID, -1);
    EXPECT_EQ(guitar.FError, 0);
    EXPECT_EQ(guitar.FProductName, "Fake MIDI Out");
    EXPECT_EQ(guitar.FTechnology, 0x07);
    EXPECT_EQ(guitar.FVoices, 32);
    EXPECT_EQ(guitar.FChannelMask, 0xFFFF);
    EXPECT_EQ(guitar.FSupport, 0xABCDu);
}

TEST(MidiOut, SetDeviceIdFailures)
{
    TFakeMidiService service;
    service.NumDevs = 2;
    TGuitar guitar;

    // The mapper passes the id test even with no devices; the capability query decides.
    service.NumDevs = 0;
    service.DevCapsResult = mrNoDriver;
    EXPECT_EQ(ErrorOf([&] { guitar.SetDeviceID(-1); }), "No MIDI output driver is installed");
    EXPECT_EQ(guitar.FDeviceID, -1);
    EXPECT_EQ(guitar.FError, mrNoDriver);
    EXPECT_EQ(guitar.FProductName, "");

    service.NumDevs = 2;
    service.DevCapsResult = mrNoError;
    guitar.SetDeviceID(0);
    EXPECT_EQ(ErrorOf([&] { guitar.SetDeviceID(2); }), "Invalid device ID");
    EXPECT_EQ(ErrorOf([&] { guitar.SetDeviceID(-2); }), "Invalid device ID");
    EXPECT_EQ(guitar.FDeviceID, 0);
    guitar.SetDeviceID(1);
    EXPECT_EQ(guitar.FDeviceID, 1);

    // Only the low 16 bits of a result code count; an unknown code has the fallback text.
    service.DevCapsResult = 0x10000 | 999;
    EXPECT_EQ(ErrorOf([&] { guitar.SetDeviceID(0); }), "Specified error number is out of range");
    EXPECT_EQ(guitar.FError, 999);
    EXPECT_EQ(guitar.FProductName, "Fake MIDI Out"); // kept from the earlier query
    service.DevCapsResult = 0x10000;
    EXPECT_NO_THROW(guitar.SetDeviceID(0));

    ASSERT_TRUE(guitar.Open());
    const size_t calls = service.Calls.size();
    EXPECT_EQ(ErrorOf([&] { guitar.SetDeviceID(1); }), "Change to DeviceID while device was open");
    EXPECT_EQ(guitar.FDeviceID, 0);
    EXPECT_EQ(service.Calls.size(), calls);
}

TEST(MidiOut, OpenSelectsTheSteelStringGuitarOnChannel10)
{
    TFakeMidiService service;
    TGuitar guitar;
    guitar.SetDeviceID(-1);
    ASSERT_TRUE(guitar.Open());
    EXPECT_EQ(guitar.FState, TMidiState::Open);
    EXPECT_EQ(service.OpenedDevice, -1);
    EXPECT_EQ(service.Messages(), std::vector<uint32_t> { 0x000019CA });
    ASSERT_NE(guitar.FCallbackBlock, nullptr);
    EXPECT_EQ(service.Instance, reinterpret_cast<uintptr_t>(guitar.FCallbackBlock));
    EXPECT_EQ(service.Callback, &MidiCallback);
    EXPECT_NE(guitar.FCallbackBlock->MemHandle, 0u);
    EXPECT_EQ(guitar.FCallbackBlock->EventRing, nullptr);
    EXPECT_EQ(guitar.FCallbackBlock->Flag, 0);
}

TEST(MidiOut, OpenFailuresReportOnlyThroughTheResult)
{
    TFakeMidiService service;
    {
        TGuitar guitar;
        service.OpenResult = mrAllocated;
        const size_t blocks = SharedMemBlocksInUse();
        EXPECT_FALSE(guitar.Open());
        EXPECT_EQ(guitar.FState, TMidiState::Closed);
        EXPECT_EQ(guitar.FError, mrAllocated);
        EXPECT_EQ(guitar.FCallbackBlock, nullptr);
        EXPECT_EQ(SharedMemBlocksInUse(), blocks);
        // A later note is refused by the service and raised with its text.
        EXPECT_EQ(ErrorOf([&] { guitar.PlayNote(1, 0); }), "The MIDI output device is not open");
    }
    {
        // Only the program change fails: the device stays open, the block goes.
        TGuitar guitar;
        service.OpenResult = mrNoError;
        service.ShortMsgResult = mrNotReady;
        EXPECT_TRUE(guitar.Open());
        EXPECT_EQ(guitar.FState, TMidiState::Open);
        EXPECT_EQ(guitar.FCallbackBlock, nullptr);
        EXPECT_EQ(guitar.FError, mrNotReady);
        service.ShortMsgResult = mrNoError;
    }
    {
        TGuitar guitar;
        SimulateSharedMemFailure(true);
        EXPECT_FALSE(guitar.Open());
        SimulateSharedMemFailure(false, true);
        EXPECT_FALSE(guitar.Open());
        SimulateSharedMemFailure(false);
        EXPECT_EQ(service.Count(Op::opOpen), 2); // the two earlier guitars only
        EXPECT_EQ(guitar.FState, TMidiState::Closed);
    }
}

TEST(MidiOut, CallbackBlockIsReusedAfterCloseAndRenewedAfterAFailedOpen)
{
    TFakeMidiService service;
    TGuitar guitar;
    ASSERT_TRUE(guitar.Open());
    TCallbackBlock* first = guitar.FCallbackBlock;
    const TMemHandle firstHandle = first->MemHandle;
    EXPECT_TRUE(guitar.Close());
    EXPECT_EQ(guitar.FCallbackBlock, first);
    guitar.FNotifyWindow = 0x42;
    ASSERT_TRUE(guitar.Open());
    EXPECT_EQ(guitar.FCallbackBlock, first);
    EXPECT_EQ(first->NotifyWindow, 0x42u);
    guitar.Close();

    service.OpenResult = mrError;
    EXPECT_FALSE(guitar.Open());
    EXPECT_EQ(guitar.FCallbackBlock, nullptr);
    service.OpenResult = mrNoError;
    ASSERT_TRUE(guitar.Open());
    EXPECT_NE(guitar.FCallbackBlock->MemHandle, firstHandle);
}

TEST(MidiOut, Close)
{
    TFakeMidiService service;
    TGuitar guitar;
    EXPECT_FALSE(guitar.Close());
    EXPECT_EQ(service.Count(Op::opClose), 0);

    ASSERT_TRUE(guitar.Open());
    service.CloseResult = mrStillPlaying;
    EXPECT_EQ(ErrorOf([&] { guitar.Close(); }), "Error");
    EXPECT_EQ(guitar.FState, TMidiState::Open);
    EXPECT_NE(guitar.FHandle, 0u);
    EXPECT_EQ(guitar.FError, mrStillPlaying);

    service.CloseResult = mrNoError;
    EXPECT_TRUE(guitar.Close());
    EXPECT_EQ(guitar.FState, TMidiState::Closed);
    EXPECT_EQ(guitar.FHandle, 0u);
    EXPECT_EQ(service.Count(Op::opClose), 2);
}

TEST(MidiOut, DestroyClosesAnOpenDeviceOnce)
{
    TFakeMidiService service;
    const size_t blocks = SharedMemBlocksInUse();
    {
        TGuitar guitar;
        ASSERT_TRUE(guitar.Open());
    }
    EXPECT_EQ(service.Count(Op::opClose), 1);
    EXPECT_EQ(SharedMemBlocksInUse(), blocks);
    {
        TGuitar guitar;
        ASSERT_TRUE(guitar.Open());
        service.CloseResult = mrError; // swallowed: nothing can be shown from a destructor
    }
    EXPECT_EQ(service.Count(Op::opClose), 2);
}

TEST(MidiOut, PlayNoteMessages)
{
    TFakeMidiService service;
    TGuitar guitar;
    ASSERT_TRUE(guitar.Open());
    const struct
    {
        uint16_t String;
        uint8_t Fret;
        uint32_t Message;
    } cases[] = { { 1, 0, 0x0078409A }, { 6, 3, 0x00782B9A }, { 1, 64, 0x0078809A },
        { 1, 200, 0x0078089A }, { 7, 5, 0x0078009A }, { 0, 5, 0x0078009A }, { 2, 1, 0x00783C9A },
        { 3, 0, 0x0078379A }, { 4, 0, 0x0078329A }, { 5, 0, 0x00782D9A } };
    for (const auto& c : cases) {
        service.Calls.clear();
        guitar.PlayNote(c.String, c.Fret);
        EXPECT_EQ(service.Messages(), std::vector<uint32_t> { c.Message })
            << "string " << c.String << " fret " << int { c.Fret };
    }
    service.Calls.clear();
    guitar.SendShortMsg(0xB0, 0xFF, 0x80); // data bytes pass unchanged
    EXPECT_EQ(service.Messages(), std::vector<uint32_t> { 0x0080FFBA });
}

TEST(MidiOut, PlayPositionSoundsEachStringAtThePosition)
{
    TFakeMidiService service;
    TSong song;
    TGuitar guitar;
    guitar.FSong = &song;
    ASSERT_TRUE(guitar.Open());
    song.AddFret(40, 5, 2, false);
    song.AddFret(40, 2, 1, false);
    song.AddFret(48, 1, 300, false); // low byte 44: note 108
    service.Calls.clear();

    guitar.FPosition = 40;
    guitar.PlayPosition();
    EXPECT_EQ(service.Messages(), (std::vector<uint32_t> { 0x00783C9A, 0x00782F9A }));

    service.Calls.clear();
    guitar.FPosition = 41;
    guitar.PlayPosition();
    EXPECT_TRUE(service.Messages().empty());

    guitar.FPosition = 48;
    guitar.PlayPosition();
    EXPECT_EQ(service.Messages(), std::vector<uint32_t> { 0x00786C9A });

    // A refused note stops the strings after it.
    service.Calls.clear();
    service.ShortMsgResult = mrNotReady;
    guitar.FPosition = 40;
    EXPECT_EQ(ErrorOf([&] { guitar.PlayPosition(); }), "The MIDI output device is not ready");
    EXPECT_EQ(service.Messages().size(), 1u);
}

TEST(MidiOut, PlayNoteAndPlayPositionSoundTheTuningAndCapo)
{
    TFakeMidiService service;
    TSong song;
    TGuitar guitar;
    guitar.FSong = &song;
    song.Tuning = { 62, 57, 55, 50, 45, 38 }; // DADGAD
    song.Capo = 2;
    ASSERT_TRUE(guitar.Open());
    const struct
    {
        uint16_t String;
        uint8_t Fret;
        uint32_t Message;
    } cases[] = { { 6, 0, 0x0078289A }, { 1, 3, 0x0078439A }, { 2, 0, 0x00783B9A },
        { 1, 250, 0x00783A9A }, { 7, 5, 0x0078009A } };
    for (const auto& c : cases) {
        service.Calls.clear();
        guitar.PlayNote(c.String, c.Fret);
        EXPECT_EQ(service.Messages(), std::vector<uint32_t> { c.Message })
            << "string " << c.String << " fret " << int { c.Fret };
    }

    song.AddFret(40, 6, 0, false);
    song.AddFret(40, 3, 5, false);
    guitar.FPosition = 40;
    service.Calls.clear();
    guitar.PlayPosition();
    EXPECT_EQ(service.Messages(), (std::vector<uint32_t> { 0x00783E9A, 0x0078289A }));
}

// The guitar reads the song it is given as it is when it plays, and plays nothing without one.
TEST(MidiOut, PlaysTheSongItIsGivenAsItIsNow)
{
    TFakeMidiService service;
    TGuitar guitar;
    ASSERT_TRUE(guitar.Open());
    guitar.FPosition = 40;
    service.Calls.clear();
    guitar.PlayPosition();
    guitar.PlayNote(1, 0); // standard tuning, no capo
    EXPECT_EQ(service.Messages(), std::vector<uint32_t> { 0x0078409A });

    TSong song;
    song.AddFret(40, 2, 1, false);
    guitar.FSong = &song;
    service.Calls.clear();
    guitar.PlayPosition();
    EXPECT_EQ(service.Messages(), std::vector<uint32_t> { 0x00783C9A });

    // A song replaced in place, as the document replaces its song, is the one heard next.
    TSong next;
    next.AddFret(40, 6, 0, false);
    next.Capo = 3;
    song = std::move(next);
    service.Calls.clear();
    guitar.PlayPosition();
    EXPECT_EQ(service.Messages(), std::vector<uint32_t> { 0x00782B9A });
}

TEST(MidiCommon, ErrorTextFallsBackForUnknownCodes)
{
    TFakeMidiService service;
    EXPECT_EQ(MidiErrorText(mrNotReady), "The MIDI output device is not ready");
    EXPECT_EQ(MidiErrorText(12345), "Specified error number is out of range");
}

TEST(MidiCommon, SharedBlockIsZeroFilledAndFreed)
{
    const size_t blocks = SharedMemBlocksInUse();
    TMemHandle handle = 0;
    auto* block = static_cast<TCallbackBlock*>(AllocSharedBlock(sizeof(TCallbackBlock), handle));
    ASSERT_NE(block, nullptr);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(block->NotifyWindow, 0u);
    EXPECT_EQ(block->Flag, 0);
    EXPECT_EQ(SharedMemBlocksInUse(), blocks + 1);
    FreeSharedBlock(handle);
    FreeSharedBlock(0);
    EXPECT_EQ(SharedMemBlocksInUse(), blocks);

    SimulateSharedMemFailure(false, true);
    EXPECT_EQ(AllocSharedBlock(16, handle), nullptr);
    SimulateSharedMemFailure(false);
    EXPECT_EQ(SharedMemBlocksInUse(), blocks); // a block that would not lock is freed again
}

}
