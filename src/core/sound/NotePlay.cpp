/*
 * Turns a string's notes into plans of how each sounds. PlanString walks the notes in time order
 * and hands PlanNote the plan just made and the next note, so a slide or a released bend can carry
 * one sound on into the next note instead of striking it again. PlanPitchAt reads a plan's pitch
 * curve at a time, PitchBendValue turns that pitch into a wheel value, and ChannelSetup readies a
 * string's channel for them. Plans must be made in order, since a carried-on note takes its Key,
 * Program and BendFrom from the plan before it.
 */
#include "NotePlay.h"

#include "BoardTime.h"
#include "MidiMessage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Registered-parameter controller numbers; 127 in both select bytes is the null RPN, after which
// data entry changes nothing.
constexpr uint8_t RpnMsb = 101;
constexpr uint8_t RpnLsb = 100;
constexpr uint8_t DataEntryMsb = 6;
constexpr uint8_t DataEntryLsb = 38;
constexpr uint8_t NullRpn = 127;

// A muted or harmonic note neither glides or carries on into another note, nor is carried into.
bool Voiced(TNoteMarks marks)
{
    return !marks.Has(ETechnique::Muted) && !marks.Has(ETechnique::Harmonic);
}

// The key a note sounds, which may be 128 or more for a harmonic.
int KeyOf(const TPlayedNote& note, const TPlayContext& context)
{
    // Muted wins over harmonic: a note with both marks sounds its fretted key.
    if (note.Marks.Has(ETechnique::Harmonic) && !note.Marks.Has(ETechnique::Muted))
        return SoundingNote(context.Tuning, context.Capo, context.StringNo, 0)
            + HarmonicInterval(note.Fret);
    return SoundingNote(context.Tuning, context.Capo, context.StringNo, note.Fret);
}

}

TNotePlan PlanNote(const TNotePlan* before, const TPlayedNote& note, const TPlayedNote* next,
    const TPlayContext& context)
{
    const TNoteMarks marks = note.Marks;
    TNotePlan plan;
    plan.Start = note.Position;
    plan.Tempo = context.Time ? context.Time->TempoAt(note.Position) : DefaultTempo;
    const int speed = context.SpeedPercent;
    // As SongNotes: a note rings 2 s at most, rounded to whole pixels.
    const auto longest = static_cast<double>(PixelsInTwoSeconds(speed, plan.Tempo));
    plan.End = plan.Start + longest;
    if (next)
        plan.End = std::min(plan.End, static_cast<double>(next->Position));
    // With no next note the gap is three times the longest ring, so only the ramp length limits
    // the ramp; a next note 30 pixels on caps it at 10.
    const double gap = next ? next->Position - plan.Start : longest * 3;
    const double ramp = std::min(gap / 3, PixelsOf(RampMilliseconds, speed, plan.Tempo));

    const int key = KeyOf(note, context);
    plan.Audible = key < 128;
    plan.Key = static_cast<uint8_t>(key);
    plan.Velocity = GuitarVelocity;
    if (marks.Has(ETechnique::Muted)) {
        plan.Program = MutedGuitarProgram;
        plan.Velocity = MutedVelocity;
        plan.End = std::min(plan.End, plan.Start + PixelsOf(MutedMilliseconds, speed, plan.Tempo));
    } else if (marks.Has(ETechnique::Harmonic)) {
        plan.Program = GuitarHarmonicsProgram;
    }
    // Each mark can only lower the velocity, so stacked marks take the softest of them.
    if (marks.Has(ETechnique::HammerOn) || marks.Has(ETechnique::PullOff)
        || marks.Has(ETechnique::Tapped))
        plan.Velocity = std::min(plan.Velocity, LegatoVelocity);
    if (marks.Has(ETechnique::PalmMute)) {
        plan.Velocity = std::min(plan.Velocity, PalmMuteVelocity);
        // A slide or a bend let back goes on into the next note: muting only softens it.
        if (!next || !(marks.Has(ETechnique::Slide) || next->Marks.Has(ETechnique::Release)))
            plan.End = std::min(
                plan.End, plan.Start + PixelsOf(PalmMuteMilliseconds, speed, plan.Tempo));
    }
    if (marks.Has(ETechnique::Ghost))
        plan.Velocity = std::min(plan.Velocity, GhostVelocity);
    plan.Vibrato = marks.Has(ETechnique::Vibrato);

    double base = 0;
    // Carrying on needs the plan before to end exactly where this note starts.
    if (before && before->CarriesOn && before->End == plan.Start) {
        // The string is not plucked again: the sound before goes on at this note's pitch.
        base = key - before->Key;
        plan.Key = before->Key;
        plan.Program = before->Program;
        plan.Velocity = 0;
        plan.BendFrom = before->BendTo;
    }
    plan.BendTo = base + marks.Bend();
    plan.RampStart = plan.Start;
    plan.RampEnd = plan.Start + ramp;

    // A chain needs both notes voiced and this sound to last right up to the next note; an End cut
    // short by muting or by the 2 s limit ends it.
    if (!next || !plan.Audible || !Voiced(marks) || !Voiced(next->Marks)
        || plan.End != next->Position)
        return plan;
    const int nextKey = KeyOf(*next, context);
    // A note above the keyboard is never sounded: carrying on into it would leave this one
    // ringing with no end.
    const bool reaches = nextKey < 128 && std::abs(nextKey - plan.Key) <= MaxBend;
    // Only a steady, unbent slide glides, so the glide at the end never meets a bend at the start.
    if (marks.Has(ETechnique::Slide) && marks.Bend() == 0 && plan.BendFrom == plan.BendTo
        && reaches) {
        // A glide over the last stretch before the next note, which it becomes.
        plan.BendTo = nextKey - plan.Key;
        plan.RampStart = plan.End - ramp;
        plan.RampEnd = plan.End;
        plan.CarriesOn = true;
    } else if (next->Marks.Has(ETechnique::Release) && reaches) {
        plan.CarriesOn = true;
    }
    return plan;
}

std::vector<TNotePlan> PlanString(
    const std::vector<TPlayedNote>& notes, const TPlayContext& context)
{
    std::vector<TNotePlan> plans;
    plans.reserve(notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
        plans.push_back(PlanNote(plans.empty() ? nullptr : &plans.back(), notes[i],
            i + 1 < notes.size() ? &notes[i + 1] : nullptr, context));
    return plans;
}

// With BendFrom 0, BendTo 2 and a ramp from 10 to 20, t = 15 gives a pitch of 1.
double PlanPitchAt(const TNotePlan& plan, double t, int speedPercent)
{
    double pitch = plan.BendTo;
    if (t <= plan.RampStart)
        pitch = plan.BendFrom;
    else if (t < plan.RampEnd)
        pitch = plan.BendFrom
            + (plan.BendTo - plan.BendFrom) * (t - plan.RampStart)
                / (plan.RampEnd - plan.RampStart);
    if (plan.Vibrato) {
        // Pixels become seconds through speed and tempo, so the vibrato keeps 5.5 Hz in real time
        // whatever the playback speed.
        const double seconds = plan.Tempo == DefaultTempo
            ? (t - plan.Start) * 100 / (static_cast<double>(PixelsPerSecond) * speedPercent)
            : (t - plan.Start) * 100 * DefaultTempo
                / (static_cast<double>(PixelsPerSecond) * speedPercent * plan.Tempo);
        pitch += VibratoSemitones * std::sin(2 * std::numbers::pi * VibratoHertz * seconds);
    }
    return pitch;
}

uint16_t PitchBendValue(double semitones)
{
    // Centre 8192; a bend of MaxBend gives 16384, clamped to 16383, and -MaxBend gives 0.
    const double value = std::round(8192 + semitones * 8192 / MaxBend);
    return static_cast<uint16_t>(std::clamp(value, 0.0, 16383.0));
}

// The pitch-bend range is set by selecting RPN 0, then data entry MSB as semitones and LSB as
// cents; the last message centres the wheel at 0x2000.
std::vector<TShortMsg> ChannelSetup(uint16_t stringNo)
{
    const uint8_t channel = StringChannel(stringNo);
    const auto control = static_cast<uint8_t>(MidiControlChange | channel);
    return {
        { static_cast<uint8_t>(MidiProgramChange | channel), GuitarProgram, 0 },
        { control, RpnMsb, 0 },
        { control, RpnLsb, 0 },
        { control, DataEntryMsb, MaxBend },
        { control, DataEntryLsb, 0 },
        { control, RpnMsb, NullRpn },
        { control, RpnLsb, NullRpn },
        { static_cast<uint8_t>(MidiPitchBend | channel), 0x00, 0x40 },
    };
}
