#include "SongNotes.h"

#include "BoardTime.h"
#include "Errors.h"
#include "NotePlay.h"

#include <algorithm>
#include <cmath>

void CheckSpeed(int speedPercent)
{
    if (speedPercent < MinSpeedPercent || speedPercent > MaxSpeedPercent)
        throw Exception(Format(
            "Speed must be a whole percent from %d to %d", MinSpeedPercent, MaxSpeedPercent));
}

std::vector<TSongNote> SongNotes(
    const TSongStrings& strings, int speedPercent, const TTuning& tuning, uint8_t capo)
{
    CheckSpeed(speedPercent);
    // Two seconds are 128 pixels at 100 %.
    const int64_t longest = PixelsInTwoSeconds(speedPercent);
    std::vector<TSongNote> notes;
    struct TPlaced
    {
        int32_t Position;
        uint8_t Key;
    };
    std::vector<TPlaced> placed;
    for (uint16_t stringNo = 1; stringNo <= strings.size(); ++stringNo) {
        const TFretList& list = strings[stringNo - 1u];
        placed.clear();
        for (int n = 0; n < list.Count(); ++n) {
            const TFretList::TEntry& entry = list.At(n);
            if (entry.Position > 0)
                placed.push_back({ entry.Position,
                    SoundingNote(tuning, capo, stringNo, SoundedFret(entry.Fret)) });
        }
        // The store keeps its keys in text order; time runs in numeric order.
        std::sort(placed.begin(), placed.end(),
            [](const TPlaced& a, const TPlaced& b) { return a.Position < b.Position; });
        for (size_t i = 0; i < placed.size(); ++i) {
            if (placed[i].Key >= 128)
                continue;
            int64_t end = placed[i].Position + longest;
            if (i + 1 < placed.size())
                end = std::min<int64_t>(end, placed[i + 1].Position);
            notes.push_back({ placed[i].Position, end, stringNo, placed[i].Key });
        }
    }
    std::stable_sort(notes.begin(), notes.end(),
        [](const TSongNote& a, const TSongNote& b) { return a.Start < b.Start; });
    return notes;
}

namespace {

std::vector<TSongEvent> PlainEvents(
    const TSongStrings& strings, int speedPercent, const TTuning& tuning, uint8_t capo)
{
    const std::vector<TSongNote> notes = SongNotes(strings, speedPercent, tuning, capo);
    std::vector<TSongEvent> events;
    events.reserve(notes.size() * 2 + 1);
    const auto noteOff = static_cast<uint8_t>(MidiNoteOff | GuitarChannel);
    const auto noteOn = static_cast<uint8_t>(MidiNoteOn | GuitarChannel);
    for (const TSongNote& note : notes) {
        events.push_back({ note.End * EventTicksPerPixel, { noteOff, note.Key, 0 } });
        events.push_back({ note.Start * EventTicksPerPixel, { noteOn, note.Key, GuitarVelocity } });
    }
    // A string's note ends in the tick its next note starts: the end goes first.
    std::stable_sort(events.begin(), events.end(), [](const TSongEvent& a, const TSongEvent& b) {
        return a.Time != b.Time ? a.Time < b.Time : a.Message.Status < b.Message.Status;
    });
    events.insert(events.begin(),
        { 0, { static_cast<uint8_t>(MidiProgramChange | GuitarChannel), GuitarProgram, 0 } });
    return events;
}

int64_t EventTime(double pixels)
{
    return std::llround(pixels * EventTicksPerPixel);
}

// The events of one string's plans on its channel.
void AddStringEvents(std::vector<TSongEvent>& events, const std::vector<TNotePlan>& plans,
    uint16_t stringNo, int speedPercent)
{
    const uint8_t channel = StringChannel(stringNo);
    const auto status = [channel](uint8_t kind) { return static_cast<uint8_t>(kind | channel); };
    uint8_t program = GuitarProgram;
    uint16_t wheel = PitchBendValue(0);
    const auto bendTo = [&](int64_t time, double pitch) {
        const uint16_t value = PitchBendValue(pitch);
        if (value == wheel)
            return;
        wheel = value;
        events.push_back({ time,
            { status(MidiPitchBend), static_cast<uint8_t>(value & 0x7F),
                static_cast<uint8_t>(value >> 7) } });
    };
    // Pitch curves are sampled every 10 ms of real time.
    const int64_t step
        = std::max<int64_t>(1, std::llround(PixelsOf(10, speedPercent) * EventTicksPerPixel));
    for (const TNotePlan& plan : plans) {
        if (!plan.Audible)
            continue;
        const int64_t start = EventTime(plan.Start);
        const int64_t end = EventTime(plan.End);
        if (plan.Velocity > 0) {
            if (plan.Program != program) {
                program = plan.Program;
                events.push_back({ start, { status(MidiProgramChange), program, 0 } });
            }
            bendTo(start, PlanPitchAt(plan, plan.Start, speedPercent));
            events.push_back({ start, { status(MidiNoteOn), plan.Key, plan.Velocity } });
        }
        if (PlanMoves(plan)) {
            const int64_t last = plan.Vibrato ? end : std::min(end, EventTime(plan.RampEnd));
            int64_t time = plan.Vibrato ? start : std::max(start, EventTime(plan.RampStart));
            for (time += step; time < last; time += step)
                bendTo(time,
                    PlanPitchAt(
                        plan, static_cast<double>(time) / EventTicksPerPixel, speedPercent));
            if (!plan.Vibrato)
                bendTo(last, plan.BendTo);
        }
        if (!plan.CarriesOn)
            events.push_back({ end, { status(MidiNoteOff), plan.Key, 0 } });
    }
}

}

std::vector<TSongEvent> SongEvents(
    const TSongStrings& strings, int speedPercent, const TTuning& tuning, uint8_t capo)
{
    if (!HasMarks(strings))
        return PlainEvents(strings, speedPercent, tuning, capo);
    CheckSpeed(speedPercent);
    std::vector<TSongEvent> events;
    for (uint16_t stringNo = 1; stringNo <= strings.size(); ++stringNo)
        for (const TShortMsg& message : ChannelSetup(stringNo))
            events.push_back({ 0, message });
    std::vector<TPlayedNote> notes;
    for (uint16_t stringNo = 1; stringNo <= strings.size(); ++stringNo) {
        const TFretList& list = strings[stringNo - 1u];
        notes.clear();
        for (int n = 0; n < list.Count(); ++n) {
            const TFretList::TEntry& entry = list.At(n);
            if (entry.Position > 0)
                notes.push_back({ entry.Position, SoundedFret(entry.Fret), entry.Fret.Marks });
        }
        std::sort(notes.begin(), notes.end(),
            [](const TPlayedNote& a, const TPlayedNote& b) { return a.Position < b.Position; });
        const TPlayContext context { stringNo, tuning, capo, speedPercent };
        AddStringEvents(events, PlanString(notes, context), stringNo, speedPercent);
    }
    // Each string's events are in order already; strings meet in time order.
    std::stable_sort(events.begin(), events.end(),
        [](const TSongEvent& a, const TSongEvent& b) { return a.Time < b.Time; });
    return events;
}
