#pragma once

#include "BoardTime.h"
#include "GuitarVoice.h"
#include "MidiMessage.h"
#include "NoteMarks.h"
#include "SongTime.h"
#include "Tuning.h"

#include <cstdint>
#include <vector>

// How a song with marks sounds: each string on its own MIDI channel, so that a bend moves no
// other string, with the guitar voice, a pitch-bend range of MaxBend semitones (RPN 0) and the
// voices, velocities, lengths and pitch curves of its techniques. Live playback and the exports
// plan notes alike; times are board pixels (1/64 s at 100 %), fractional where a curve needs it.

// Strings 1 to 6 sound on channels 10 to 15 (counted from 0): string 1 on the guitar's channel,
// none on General MIDI's drum channel 9.
constexpr uint8_t StringChannel(uint16_t stringNo)
{
    return static_cast<uint8_t>(GuitarChannel + stringNo - 1);
}

// General MIDI voices, counted from 0.
constexpr uint8_t MutedGuitarProgram = 28;
constexpr uint8_t GuitarHarmonicsProgram = 31;

// Velocities: a picked note is GuitarVelocity (120).
constexpr uint8_t LegatoVelocity = 72; // hammer-on, pull-off, tapped: 60 %
constexpr uint8_t GhostVelocity = 60; // half
constexpr uint8_t PalmMuteVelocity = 84; // 70 %
constexpr uint8_t MutedVelocity = 100;

// Real-time lengths, in milliseconds: the longest bend or glide, a muted note, a palm-muted note.
constexpr int RampMilliseconds = 150;
constexpr int MutedMilliseconds = 60;
constexpr int PalmMuteMilliseconds = 150;
// Vibrato: a quarter tone either way at 5.5 Hz.
constexpr double VibratoSemitones = 0.5;
constexpr double VibratoHertz = 5.5;

// One entry of a string as playback takes it.
struct TPlayedNote
{
    int32_t Position;
    uint8_t Fret; // the sounded fret (SoundedFret)
    TNoteMarks Marks;
};

// How one note sounds.
struct TNotePlan
{
    double Start = 0; // the entry's position
    double End = 0; // where its sound stops: the next note on the string, 2 s or its length
    uint8_t Key = 0; // the key that sounds: struck here, or carried on from the note before
    uint8_t Velocity = 0; // of the strike; 0 when the note before carries on
    uint8_t Program = GuitarProgram;
    // The pitch relative to Key, in semitones: BendFrom up to RampStart, rising or falling in a
    // straight line to BendTo at RampEnd, then held.
    double BendFrom = 0;
    double BendTo = 0;
    double RampStart = 0;
    double RampEnd = 0;
    bool Vibrato = false;
    bool CarriesOn = false; // the next note goes on with this sound: no note-off at End
    bool Audible = true; // false for a key of 128 or more, which is left out
    int Tempo = DefaultTempo; // at Start: its real-time lengths and vibrato go at this tempo
};

// What a plan needs beside the notes.
struct TPlayContext
{
    uint16_t StringNo = 1;
    TTuning Tuning = StandardTuning;
    uint8_t Capo = 0;
    int SpeedPercent = 100;
    // The song's tempos; null for 120 throughout. A note's real-time lengths follow the tempo at
    // its start.
    const TSongTime* Time = nullptr;
};

// Plans note, given the plan of the note before it on the string (null for none) and the next
// note on the string (null for none within 2 s).
TNotePlan PlanNote(const TNotePlan* before, const TPlayedNote& note, const TPlayedNote* next,
    const TPlayContext& context);

// Plans a string's notes, which are in time order.
std::vector<TNotePlan> PlanString(
    const std::vector<TPlayedNote>& notes, const TPlayContext& context);

// The pitch of a plan at time t relative to its key, in semitones, vibrato included (at the plan's
// tempo).
double PlanPitchAt(const TNotePlan& plan, double t, int speedPercent);

// Whether the plan's pitch changes after its start: a ramp or vibrato.
inline bool PlanMoves(const TNotePlan& plan)
{
    return plan.Vibrato || plan.BendFrom != plan.BendTo;
}

// The 14-bit pitch-bend value of a pitch in semitones within the range of MaxBend.
uint16_t PitchBendValue(double semitones);

// The messages that ready a string's channel: the guitar voice, the pitch-bend range (RPN 0,
// MaxBend semitones, then the null RPN) and the wheel in the middle.
std::vector<TShortMsg> ChannelSetup(uint16_t stringNo);
