#include "MidiOut.h"

#include "BoardTime.h"
#include "Errors.h"
#include "MidiMessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Only the low 16 bits of a device result code count.
uint16_t ResultCode(uint32_t result)
{
    return static_cast<uint16_t>(result & 0xFFFF);
}

constexpr uint8_t ProgramChange = MidiProgramChange;
constexpr uint8_t NoteOn = MidiNoteOn;

}

TGuitar::TGuitar() = default;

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
    if (deviceId != MidiMapper && (deviceId < 0 || static_cast<uint32_t>(deviceId) >= devices))
        throw EMidiOutputError("Invalid device ID");
    FDeviceID = deviceId;

    TMidiOutCaps caps;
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
        FCallbackBlock->NotifyWindow = FNotifyWindow;
        Check(MidiOutService().Open(
            &FHandle, FDeviceID, MidiCallback, reinterpret_cast<uintptr_t>(FCallbackBlock)));
        result = true;
        FState = TMidiState::Open;
        ChannelsReady = false;
        Sounds = {};
        LastPlayed = INT64_MIN;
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
    SendShortMsg(NoteOn, SoundingNote(Song().Tuning, Song().Capo, stringNo, fret), GuitarVelocity);
}

void TGuitar::SendChannelMsg(TShortMsg message)
{
    Check(MidiOutService().ShortMsg(FHandle, PackShortMsg(message)));
}

void TGuitar::PlayPosition()
{
    const TSongStrings& strings = Song().Strings;
    if (HasMarks(strings) || LastPlayed != INT64_MIN) {
        PlayMarkedPosition();
        return;
    }
    for (uint16_t stringNo = 1; stringNo <= strings.size(); ++stringNo) {
        const int index = strings[stringNo - 1u].Find(FPosition);
        if (index >= 0)
            PlayNote(stringNo, SoundedFret(strings[stringNo - 1u].At(index).Fret));
    }
}

TPlayContext TGuitar::PlayContext(uint16_t stringNo) const
{
    return { stringNo, Song().Tuning, Song().Capo, std::clamp(FSpeedPercent, 1, 10'000) };
}

void TGuitar::SilenceStrings()
{
    for (uint16_t stringNo = 1; stringNo <= Sounds.size(); ++stringNo) {
        TStringSound& sound = Sounds[stringNo - 1u];
        const uint8_t channel = StringChannel(stringNo);
        if (sound.Sounding)
            SendChannelMsg({ static_cast<uint8_t>(MidiNoteOff | channel), sound.Plan.Key, 0 });
        sound.Sounding = false;
        if (sound.Wheel != PitchBendValue(0)) {
            sound.Wheel = PitchBendValue(0);
            SendChannelMsg({ static_cast<uint8_t>(MidiPitchBend | channel), 0x00, 0x40 });
        }
    }
}

void TGuitar::PlayMarkedPosition()
{
    const int32_t position = FPosition;
    if (!ChannelsReady) {
        for (uint16_t stringNo = 1; stringNo <= Sounds.size(); ++stringNo)
            for (const TShortMsg& message : ChannelSetup(stringNo))
                SendChannelMsg(message);
        ChannelsReady = true;
    }
    if (LastPlayed != INT64_MIN && position != LastPlayed + 1)
        SilenceStrings();
    LastPlayed = position;
    // Once the song has no marks and nothing sounds, playback goes back to its plain way.
    const bool marked = HasMarks(Song().Strings);

    for (uint16_t stringNo = 1; stringNo <= Sounds.size(); ++stringNo) {
        TStringSound& sound = Sounds[stringNo - 1u];
        if (!sound.Sounding)
            continue;
        const uint8_t channel = StringChannel(stringNo);
        const TNotePlan& plan = sound.Plan;
        // A sound that carries on waits for its next note, unless that note is gone.
        if (position >= std::floor(plan.End) && (!plan.CarriesOn || position > plan.End)) {
            SendChannelMsg({ static_cast<uint8_t>(MidiNoteOff | channel), plan.Key, 0 });
            sound.Sounding = false;
        } else if (PlanMoves(plan) && position > plan.Start) {
            const uint16_t wheel
                = PitchBendValue(PlanPitchAt(plan, position, PlayContext(stringNo).SpeedPercent));
            if (wheel != sound.Wheel) {
                sound.Wheel = wheel;
                SendChannelMsg({ static_cast<uint8_t>(MidiPitchBend | channel),
                    static_cast<uint8_t>(wheel & 0x7F), static_cast<uint8_t>(wheel >> 7) });
            }
        }
    }

    for (uint16_t stringNo = 1; stringNo <= Sounds.size(); ++stringNo) {
        const TFretList& list = Song().Strings[stringNo - 1u];
        const int index = list.Find(position);
        if (index < 0)
            continue;
        const TPlayContext context = PlayContext(stringNo);
        const TFret fret = list.At(index).Fret;
        const TPlayedNote note { position, SoundedFret(fret), fret.Marks };
        // The next note on the string within 2 s, the longest a note rings.
        std::optional<TPlayedNote> next;
        const int64_t longest = PixelsInTwoSeconds(context.SpeedPercent);
        for (int64_t at = int64_t { position } + 1; at <= position + longest && at <= MaxPosition;
             ++at) {
            const int found = list.Find(static_cast<int32_t>(at));
            if (found >= 0) {
                const TFret nextFret = list.At(found).Fret;
                next = TPlayedNote { static_cast<int32_t>(at), SoundedFret(nextFret),
                    nextFret.Marks };
                break;
            }
        }
        TStringSound& sound = Sounds[stringNo - 1u];
        const TNotePlan* before = sound.Sounding ? &sound.Plan : nullptr;
        const TNotePlan plan = PlanNote(before, note, next ? &*next : nullptr, context);
        if (!plan.Audible)
            continue;
        const uint8_t channel = StringChannel(stringNo);
        if (plan.Velocity > 0) {
            if (sound.Sounding)
                SendChannelMsg({ static_cast<uint8_t>(MidiNoteOff | channel), sound.Plan.Key, 0 });
            if (plan.Program != sound.Program) {
                sound.Program = plan.Program;
                SendChannelMsg(
                    { static_cast<uint8_t>(MidiProgramChange | channel), plan.Program, 0 });
            }
            const uint16_t wheel
                = PitchBendValue(PlanPitchAt(plan, position, context.SpeedPercent));
            if (wheel != sound.Wheel) {
                sound.Wheel = wheel;
                SendChannelMsg({ static_cast<uint8_t>(MidiPitchBend | channel),
                    static_cast<uint8_t>(wheel & 0x7F), static_cast<uint8_t>(wheel >> 7) });
            }
            SendChannelMsg({ static_cast<uint8_t>(MidiNoteOn | channel), plan.Key, plan.Velocity });
        }
        sound.Plan = plan;
        sound.Sounding = true;
    }
    if (!marked && std::none_of(Sounds.begin(), Sounds.end(), [](const TStringSound& sound) {
            return sound.Sounding;
        }))
        LastPlayed = INT64_MIN;
}
