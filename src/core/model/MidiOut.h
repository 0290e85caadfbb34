#pragma once

#include "GuitarVoice.h"
#include "MidiCommon.h"
#include "MidiService.h"
#include "NoteMarks.h"
#include "NotePlay.h"
#include "Song.h"
#include "Tuning.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

enum class TMidiState : uint8_t { Closed, Open };

// The note a fret sounds on a string in standard tuning without a capo: the open string's note
// (64, 59, 55, 50, 45, 40 for strings 1 to 6) plus the fret, wrapping in 8 bits; 0 for any other
// string number, without the fret. SoundingNote gives it for any tuning and capo.
uint8_t NoteOf(uint16_t stringNo, uint8_t fret);

class TPerformer;

// The guitar voice a song is played with on a MIDI output device, and the play position in the
// song it is given to play.
class TGuitar
{
public:
    TGuitar();
    virtual ~TGuitar();
    TGuitar(const TGuitar&) = delete;
    TGuitar& operator=(const TGuitar&) = delete;

    // Sound side.
    virtual bool Open();
    virtual bool Close();
    void SetDeviceID(int32_t deviceId);
    void SendShortMsg(uint8_t status, uint8_t data1, uint8_t data2);
    // Sends a channel message on the channel it names (a metronome's click on the percussion
    // channel).
    void SendChannelMsg(TShortMsg message);
    // Sounds the note of the fret on the string in the song's tuning and capo (SoundingNote).
    void PlayNote(uint16_t stringNo, uint8_t fret);
    // Sends what the performer has due at FPosition at FSpeedPercent (TPerformer::PlayAt): while
    // the song has no marks, a note-on for every entry there, string 1 first, and no note-off.
    void PlayPosition();
    // The performer of the song, which the exports take their events from as live play does.
    const TPerformer& Performer() const;

    uintptr_t FNotifyWindow = 0;
    int32_t FDeviceID = 0;
    TMidiState FState = TMidiState::Closed;
    TMidiOutHandle FHandle = 0;
    uint16_t FError = 0;
    TCallbackBlock* FCallbackBlock = nullptr;
    std::string FProductName;
    uint32_t FDriverVersion = 0;
    uint8_t FTechnology = 0;
    uint16_t FVoices = 0;
    uint16_t FNotes = 0;
    uint16_t FChannelMask = 0;
    uint32_t FSupport = 0;
    int32_t FPosition = 0;
    // The song it plays, read only: its owner writes it and outlives the playing. Without one
    // the guitar plays an empty song in standard tuning.
    const TSong* FSong = nullptr;
    // The playback speed in percent: live bends, vibrato and short notes keep their real-time
    // lengths with it.
    int FSpeedPercent = 100;
    // Whether live play clicks on every beat (TPerformer::Metronome).
    bool FMetronome = false;

private:
    // Keeps a device result code in FError and raises its text when it is not success.
    void Check(uint32_t result);
    // The song FSong points at, or an empty one.
    const TSong& Song() const;

    std::unique_ptr<TPerformer> FPerformer;
};
