/*
 * Drives one MIDI output device for the guitar. SetDeviceID picks and describes a device while it
 * is closed. Open sets up the callback block, opens the device and selects the guitar program. The
 * send and play methods pass every device result through Check, which keeps it in FError and
 * throws on failure. One TPerformer serves both live play and exports, and it is pointed at the
 * current song before each use.
 */
#include "MidiOut.h"

#include "BoardTime.h"
#include "Errors.h"
#include "MidiMessage.h"
#include "Performer.h"

#include <algorithm>
#include <cstring>

namespace {

// Only the low 16 bits of a device result code count.
uint16_t ResultCode(uint32_t result)
{
    return static_cast<uint16_t>(result & 0xFFFF);
}

constexpr uint8_t ProgramChange = MidiProgramChange;
constexpr uint8_t NoteOn = MidiNoteOn;

}

TGuitar::TGuitar()
    : FPerformer(std::make_unique<TPerformer>(Song()))
{
    // The window's live play lets plain notes ring.
    FPerformer->PlainNoteOffs = false;
}

TGuitar::~TGuitar()
{
    if (FState == TMidiState::Open) {
        try {
            Close();
        } catch (const Exception&) {
            // Nothing can be reported from here; the device goes with the process.
        }
    }
    // The block outlives Close so a later Open can reuse it; with the guitar gone it goes too.
    if (FCallbackBlock)
        FreeSharedBlock(FCallbackBlock->MemHandle);
}

const TSong& TGuitar::Song() const
{
    static const TSong empty;
    return FSong ? *FSong : empty;
}

void TGuitar::SetDeviceID(int32_t deviceId)
{
    if (FState == TMidiState::Open)
        throw EMidiOutputError("Change to DeviceID while device was open");
    const uint32_t devices = MidiOutService().GetNumDevs();
    // MidiMapper is accepted as it stands; any other ID must index a device present now, from 0 to
    // GetNumDevs - 1.
    if (deviceId != MidiMapper && (deviceId < 0 || static_cast<uint32_t>(deviceId) >= devices))
        throw EMidiOutputError("Invalid device ID");
    FDeviceID = deviceId;

    TMidiOutCaps caps;
    // FDeviceID is already set when the capabilities are read, so a throw here keeps the new ID
    // beside the old description fields.
    Check(MidiOutService().GetDevCaps(deviceId, &caps, sizeof caps));
    FProductName.assign(caps.ProductName, strnlen(caps.ProductName, sizeof caps.ProductName));
    FDriverVersion = caps.DriverVersion;
    FTechnology = static_cast<uint8_t>(caps.Technology & 0xFF);
    FVoices = caps.Voices;
    FNotes = caps.Notes;
    FChannelMask = caps.ChannelMask;
    FSupport = caps.Support;
}

bool TGuitar::Open()
{
    bool result = false;
    try {
        if (!FCallbackBlock) {
            TMemHandle handle = 0;
            void* block = AllocSharedBlock(sizeof(TCallbackBlock), handle);
            if (!block)
                throw EMidiOutputError("No memory for the callback block");
            FCallbackBlock = static_cast<TCallbackBlock*>(block);
            FCallbackBlock->MemHandle = handle;
        }
        // The block is kept across Open calls, but the window is written on every call so that a
        // changed FNotifyWindow reaches the callback.
        FCallbackBlock->NotifyWindow = FNotifyWindow;
        Check(MidiOutService().Open(
            &FHandle, FDeviceID, MidiCallback, reinterpret_cast<uintptr_t>(FCallbackBlock)));
        result = true;
        FState = TMidiState::Open;
        // Each successful open starts playback from a restarted performer, with the guitar program
        // selected on its channel.
        FPerformer->Restart();
        SendShortMsg(ProgramChange, GuitarProgram, 0);
    } catch (const Exception&) {
        // Open reports only through its result.
        if (FCallbackBlock) {
            FreeSharedBlock(FCallbackBlock->MemHandle);
            FCallbackBlock = nullptr;
        }
    }
    return result;
}

bool TGuitar::Close()
{
    bool result = false;
    if (FState == TMidiState::Open) {
        // On failure the throw comes before the reset below, so FState stays Open and FHandle
        // keeps the device.
        FError = ResultCode(MidiOutService().Close(FHandle));
        if (FError != 0)
            throw EMidiOutputError("Error");
        result = true;
    }
    FHandle = 0;
    FState = TMidiState::Closed;
    return result;
}

void TGuitar::SendShortMsg(uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint32_t message = PackShortMsg(status, data1, data2)
        | GuitarChannel; // every message goes out on the guitar's channel
    Check(MidiOutService().ShortMsg(FHandle, message));
}

void TGuitar::Check(uint32_t result)
{
    FError = ResultCode(result);
    if (FError != 0)
        throw EMidiOutputError(MidiErrorText(FError));
}

uint8_t NoteOf(uint16_t stringNo, uint8_t fret)
{
    return SoundingNote(StandardTuning, 0, stringNo, fret);
}

void TGuitar::PlayNote(uint16_t stringNo, uint8_t fret)
{
    // Only a note-on is sent; nothing here turns the note off.
    SendShortMsg(NoteOn, SoundingNote(Song().Tuning, Song().Capo, stringNo, fret), GuitarVelocity);
}

void TGuitar::SendChannelMsg(TShortMsg message)
{
    // Unlike SendShortMsg, no channel is OR-ed in, so the message keeps its own channel.
    Check(MidiOutService().ShortMsg(FHandle, PackShortMsg(message)));
}

const TPerformer& TGuitar::Performer() const
{
    // Although Performer is const, it refreshes the performer's song on every call, so exports get
    // the song FSong points at now.
    FPerformer->SetSong(Song());
    return *FPerformer;
}

void TGuitar::PlayPosition()
{
    // Adapts the performer's message sink to this device, so each message the performer produces
    // goes out through SendChannelMsg and Check.
    struct TOutput final : TMessageSink
    {
        explicit TOutput(TGuitar& guitar)
            : Guitar(guitar)
        { }
        void Send(TShortMsg message) override { Guitar.SendChannelMsg(message); }
        TGuitar& Guitar;
    } output(*this);
    FPerformer->SetSong(Song());
    FPerformer->SpeedPercent = FSpeedPercent;
    FPerformer->Metronome = FMetronome;
    FPerformer->PlayAt(FPosition, output);
}
