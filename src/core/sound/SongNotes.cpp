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

// A string's channel as the events so far leave it.
struct TChannelState
{
    uint8_t Program = GuitarProgram;
    uint16_t Wheel = PitchBendValue(0);
};

// Pitch curves are sampled every 10 ms of real time.
int64_t CurveStep(int speedPercent)
{
    return std::max<int64_t>(1, std::llround(PixelsOf(10, speedPercent) * EventTicksPerPixel));
}

// The events of one plan on its string's channel.
void AddPlanEvents(std::vector<TSongEvent>& events, const TNotePlan& plan, uint8_t channel,
    int speedPercent, TChannelState& state)
{
    if (!plan.Audible)
        return;
    const auto status = [channel](uint8_t kind) { return static_cast<uint8_t>(kind | channel); };
    const auto bendTo = [&](int64_t time, double pitch) {
        const uint16_t value = PitchBendValue(pitch);
        if (value == state.Wheel)
            return;
        state.Wheel = value;
        events.push_back({ time,
            { status(MidiPitchBend), static_cast<uint8_t>(value & 0x7F),
                static_cast<uint8_t>(value >> 7) } });
    };
    const int64_t start = EventTime(plan.Start);
    const int64_t end = EventTime(plan.End);
    if (plan.Velocity > 0) {
        if (plan.Program != state.Program) {
            state.Program = plan.Program;
            events.push_back({ start, { status(MidiProgramChange), plan.Program, 0 } });
        }
        bendTo(start, PlanPitchAt(plan, plan.Start, speedPercent));
        events.push_back({ start, { status(MidiNoteOn), plan.Key, plan.Velocity } });
    }
    if (PlanMoves(plan)) {
        const int64_t step = CurveStep(speedPercent);
        const int64_t last = plan.Vibrato ? end : std::min(end, EventTime(plan.RampEnd));
        int64_t time = plan.Vibrato ? start : std::max(start, EventTime(plan.RampStart));
        for (time += step; time < last; time += step)
            bendTo(time,
                PlanPitchAt(plan, static_cast<double>(time) / EventTicksPerPixel, speedPercent));
        if (!plan.Vibrato)
            bendTo(last, plan.BendTo);
    }
    if (!plan.CarriesOn)
        events.push_back({ end, { status(MidiNoteOff), plan.Key, 0 } });
}

// A string's entries above position 0 as playback takes them, in time order.
std::vector<TPlayedNote> PlayedNotes(const TFretList& list)
{
    std::vector<TPlayedNote> notes;
    notes.reserve(static_cast<size_t>(list.Count()));
    for (int n = 0; n < list.Count(); ++n) {
        const TFretList::TEntry& entry = list.At(n);
        if (entry.Position > 0)
            notes.push_back({ entry.Position, SoundedFret(entry.Fret), entry.Fret.Marks });
    }
    // The store keeps its keys in text order; time runs in numeric order.
    std::sort(notes.begin(), notes.end(),
        [](const TPlayedNote& a, const TPlayedNote& b) { return a.Position < b.Position; });
    return notes;
}

}

// One string's events, planned a note at a time as they are taken.
struct TSongEventStream::TStringEvents
{
    std::vector<TPlayedNote> Notes;
    TPlayContext Context;
    size_t NextNote = 0;
    TNotePlan Before; // the plan of the note before NextNote
    TChannelState Channel;
    std::vector<TSongEvent> Pending; // the events of the notes planned last, not yet taken
    size_t NextPending = 0;

    // The plan of the next note, which becomes the note before.
    const TNotePlan& PlanNext()
    {
        const size_t i = NextNote++;
        Before = PlanNote(i > 0 ? &Before : nullptr, Notes[i],
            i + 1 < Notes.size() ? &Notes[i + 1] : nullptr, Context);
        return Before;
    }

    // The next event, planning notes until one gives an event; null when none is left.
    const TSongEvent* Peek()
    {
        while (NextPending == Pending.size()) {
            if (NextNote == Notes.size())
                return nullptr;
            Pending.clear();
            NextPending = 0;
            AddPlanEvents(Pending, PlanNext(), StringChannel(Context.StringNo),
                Context.SpeedPercent, Channel);
        }
        return &Pending[NextPending];
    }
};

TSongEventStream::TSongEventStream(
    const TSongStrings& strings, int speedPercent, const TTuning& tuning, uint8_t capo)
{
    if (!HasMarks(strings)) {
        FReady = PlainEvents(strings, speedPercent, tuning, capo);
        FLastTime = FReady.empty() ? 0 : FReady.back().Time;
        return;
    }
    CheckSpeed(speedPercent);
    FStrings.reserve(strings.size());
    for (uint16_t stringNo = 1; stringNo <= strings.size(); ++stringNo) {
        for (const TShortMsg& message : ChannelSetup(stringNo))
            FReady.push_back({ 0, message });
        TStringEvents& events = FStrings.emplace_back();
        events.Notes = PlayedNotes(strings[stringNo - 1u]);
        events.Context = { stringNo, tuning, capo, speedPercent };
        // A plan's events end with its sound, at its End: a first pass over the plans finds
        // the last, then the string starts again.
        while (events.NextNote < events.Notes.size()) {
            const TNotePlan& plan = events.PlanNext();
            if (plan.Audible)
                FLastTime = std::max(FLastTime, EventTime(plan.End));
        }
        events.NextNote = 0;
    }
}

TSongEventStream::~TSongEventStream() = default;

bool TSongEventStream::Next(TSongEvent& event)
{
    if (FNextReady < FReady.size()) {
        event = FReady[FNextReady++];
        return true;
    }
    // Strings meet in time order, string 1 first at the same time.
    TStringEvents* first = nullptr;
    const TSongEvent* earliest = nullptr;
    for (TStringEvents& events : FStrings) {
        const TSongEvent* candidate = events.Peek();
        if (candidate && (!earliest || candidate->Time < earliest->Time)) {
            first = &events;
            earliest = candidate;
        }
    }
    if (!first)
        return false;
    event = *earliest;
    ++first->NextPending;
    return true;
}

std::vector<TSongEvent> SongEvents(
    const TSongStrings& strings, int speedPercent, const TTuning& tuning, uint8_t capo)
{
    if (!HasMarks(strings))
        return PlainEvents(strings, speedPercent, tuning, capo);
    TSongEventStream stream(strings, speedPercent, tuning, capo);
    std::vector<TSongEvent> events;
    TSongEvent event {};
    while (stream.Next(event))
        events.push_back(event);
    return events;
}
