#include "Performer.h"

#include "Errors.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A plain note's strike: every plain message goes out on the guitar's channel.
TShortMsg PlainNoteOn(uint8_t key)
{
    return { static_cast<uint8_t>(MidiNoteOn | GuitarChannel), key, GuitarVelocity };
}

std::vector<TSongEvent> PlainEvents(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning, uint8_t capo, const TSongTime& time)
{
    const std::vector<TSongNote> notes = SongNotes(strings, speedPercent, tuning, capo, time);
    std::vector<TSongEvent> events;
    events.reserve(notes.size() * 2 + 1);
    const auto noteOff = static_cast<uint8_t>(MidiNoteOff | GuitarChannel);
    for (const TSongNote& note : notes) {
        events.push_back({ note.End * EventTicksPerPixel, { noteOff, note.Key, 0 } });
        events.push_back({ note.Start * EventTicksPerPixel, PlainNoteOn(note.Key) });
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

// The event time of a board position.
constexpr int64_t EventTimeOf(int64_t position)
{
    return position * EventTicksPerPixel;
}

// A string's channel as the events so far leave it.
struct TChannelState
{
    uint8_t Program = GuitarProgram;
    uint16_t Wheel = PitchBendValue(0);
};

// Pitch curves are sampled every 10 ms of real time.
int64_t CurveStep(int speedPercent, int tempo)
{
    return std::max<int64_t>(
        1, std::llround(PixelsOf(10, speedPercent, tempo) * EventTicksPerPixel));
}

TShortMsg WheelMessage(uint8_t channel, uint16_t value)
{
    return { static_cast<uint8_t>(MidiPitchBend | channel), static_cast<uint8_t>(value & 0x7F),
        static_cast<uint8_t>(value >> 7) };
}

// The events of one plan on its string's channel: the one emitter of a marked note's messages.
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
        events.push_back({ time, WheelMessage(channel, value) });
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
        const int64_t step = CurveStep(speedPercent, plan.Tempo);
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

// The entry of list at position as playback takes it, if there is one.
std::optional<TPlayedNote> NoteAt(const TFretList& list, int64_t position)
{
    const int found = list.Find(static_cast<int32_t>(position));
    if (found < 0)
        return std::nullopt;
    const TFret fret = list.At(found).Fret;
    return TPlayedNote { static_cast<int32_t>(position), SoundedFret(fret), fret.Marks };
}

// Room for the events of the longest plan: 2 s of vibrato sampled every 10 ms, with its strike and
// end; a string's live buffer never grows past it.
constexpr size_t LivePlanEvents = 256;

}

// What a string sounds in live play of a song with marks.
struct TPerformer::TLiveString
{
    TNotePlan Plan;
    bool Sounding = false; // struck and not yet ended
    TChannelState Made; // the channel as the events made so far leave it
    uint16_t SentWheel = PitchBendValue(0); // the wheel as the messages sent leave it
    std::vector<TSongEvent> Events; // the sounding plan's events
    size_t NextEvent = 0; // the first not yet sent

    // Sends the plan's events due by time; of a run of pitch bends only the last, if it moves the
    // wheel.
    void SendDue(int64_t time, TMessageSink& out)
    {
        for (; NextEvent < Events.size() && Events[NextEvent].Time <= time; ++NextEvent) {
            const TShortMsg message = Events[NextEvent].Message;
            if (message.Kind() == MidiPitchBend) {
                const bool later = NextEvent + 1 < Events.size()
                    && Events[NextEvent + 1].Time <= time
                    && Events[NextEvent + 1].Message.Kind() == MidiPitchBend;
                const auto wheel = static_cast<uint16_t>(message.Data1 | message.Data2 << 7);
                if (later || wheel == SentWheel)
                    continue;
                SentWheel = wheel;
            } else if (message.Kind() == MidiNoteOff) {
                Sounding = false;
            }
            out.Send(message);
        }
    }
};

TPerformer::TPerformer(const TSong& song)
    : FSong(&song)
    , Live(song.Strings.size())
{
    for (TLiveString& string : Live)
        string.Events.reserve(LivePlanEvents);
}

TPerformer::~TPerformer() = default;

TSongEventStream TPerformer::Events(int speedPercent) const
{
    TSongEventStream stream(FSong->Strings, speedPercent, FSong->Tuning, FSong->Capo, FSong->Time);
    if (!Metronome && !CountIn)
        return stream;
    const int64_t delay = CountIn ? CountInPixels(*FSong) : 0;
    std::vector<TClick> clicks;
    if (CountIn) {
        const int64_t first = FirstBeat(*FSong);
        clicks = CountInClicks(*FSong, first, first);
    }
    if (Metronome) {
        const int64_t end = (stream.LastTime() + EventTicksPerPixel - 1) / EventTicksPerPixel;
        for (const TClick& click : MetronomeClicks(*FSong, 0, end))
            clicks.push_back({ click.Position + delay, click.BarStart });
    }
    stream.AddClicks(clicks, delay);
    return stream;
}

void TPerformer::PlayClicks(int32_t position, TMessageSink& out) const
{
    for (const TClick& click :
        MetronomeClicks(*FSong, position - ClickPixels, position - ClickPixels + 1))
        out.Send(ClickOff(click));
    for (const TClick& click : MetronomeClicks(*FSong, position, position + 1))
        out.Send(ClickOn(click));
}

TPlayContext TPerformer::Context(uint16_t stringNo, int speedPercent) const
{
    return { stringNo, FSong->Tuning, FSong->Capo, speedPercent, &FSong->Time };
}

void TPerformer::Restart()
{
    for (TLiveString& string : Live) {
        string.Sounding = false;
        string.Made = {};
        string.SentWheel = PitchBendValue(0);
        string.Events.clear();
        string.NextEvent = 0;
    }
    ChannelsReady = false;
    LastPlayed = INT64_MIN;
}

void TPerformer::PlayAt(int32_t position, TMessageSink& out)
{
    if (HasMarks(FSong->Strings) || LastPlayed != INT64_MIN)
        PlayMarked(position, out);
    else
        PlayPlain(position, out);
    if (Metronome)
        PlayClicks(position, out);
}

void TPerformer::PlayPlain(int32_t position, TMessageSink& out)
{
    const int64_t due = EventTimeOf(position);
    if (PlainNoteOffs)
        for (TLiveString& string : Live)
            string.SendDue(due, out);
    for (uint16_t stringNo = 1; stringNo <= FSong->Strings.size(); ++stringNo) {
        const TFretList& list = FSong->Strings[stringNo - 1u];
        const int index = list.Find(position);
        if (index < 0)
            continue;
        const uint8_t key
            = SoundingNote(FSong->Tuning, FSong->Capo, stringNo, SoundedFret(list.At(index).Fret));
        if (!PlainNoteOffs) {
            out.Send(PlainNoteOn(key));
            continue;
        }
        // As SongNotes: from position 1, below key 128, to the next note or 2 s on.
        if (position <= 0 || key >= 128)
            continue;
        const int64_t longest = PixelsInTwoSeconds(
            std::clamp(SpeedPercent, 1, 10'000), FSong->Time.TempoAt(position));
        int64_t end = int64_t { position } + longest;
        for (int64_t at = int64_t { position } + 1; at < end && at <= MaxPosition; ++at)
            if (list.Find(static_cast<int32_t>(at)) >= 0)
                end = at;
        TLiveString& string = Live[stringNo - 1u];
        if (string.Sounding)
            out.Send({ static_cast<uint8_t>(MidiNoteOff | GuitarChannel), string.Plan.Key, 0 });
        out.Send(PlainNoteOn(key));
        string.Plan.Key = key;
        string.Sounding = true;
        string.Events.assign(
            1, { EventTimeOf(end), { static_cast<uint8_t>(MidiNoteOff | GuitarChannel), key, 0 } });
        string.NextEvent = 0;
    }
}

void TPerformer::Silence(TMessageSink& out)
{
    for (uint16_t stringNo = 1; stringNo <= Live.size(); ++stringNo) {
        TLiveString& string = Live[stringNo - 1u];
        const uint8_t channel = StringChannel(stringNo);
        if (string.Sounding)
            out.Send({ static_cast<uint8_t>(MidiNoteOff | channel), string.Plan.Key, 0 });
        string.Sounding = false;
        string.Events.clear();
        string.NextEvent = 0;
        string.Made.Wheel = PitchBendValue(0);
        if (string.SentWheel != PitchBendValue(0)) {
            string.SentWheel = PitchBendValue(0);
            out.Send(WheelMessage(channel, PitchBendValue(0)));
        }
    }
}

void TPerformer::PlayMarked(int32_t position, TMessageSink& out)
{
    if (!ChannelsReady) {
        for (uint16_t stringNo = 1; stringNo <= Live.size(); ++stringNo)
            for (const TShortMsg& message : ChannelSetup(stringNo))
                out.Send(message);
        ChannelsReady = true;
    }
    if (LastPlayed != INT64_MIN && position != LastPlayed + 1)
        Silence(out);
    LastPlayed = position;
    // Once the song has no marks and nothing sounds, live play goes back to its plain way.
    const bool marked = HasMarks(FSong->Strings);
    const int speed = std::clamp(SpeedPercent, 1, 10'000);
    const int64_t due = EventTimeOf(position);

    // What sounds carries on: its bends and its end as they fall due.
    for (uint16_t stringNo = 1; stringNo <= Live.size(); ++stringNo) {
        TLiveString& string = Live[stringNo - 1u];
        if (!string.Sounding)
            continue;
        string.SendDue(due, out);
        // A sound that carries on waits for its next note, unless that note is gone.
        if (string.Sounding && string.Plan.CarriesOn && position > string.Plan.End) {
            out.Send({ static_cast<uint8_t>(MidiNoteOff | StringChannel(stringNo)), string.Plan.Key,
                0 });
            string.Sounding = false;
        }
    }

    for (uint16_t stringNo = 1; stringNo <= Live.size(); ++stringNo) {
        const TFretList& list = FSong->Strings[stringNo - 1u];
        const std::optional<TPlayedNote> note = NoteAt(list, position);
        if (!note)
            continue;
        const TPlayContext context = Context(stringNo, speed);
        // The next note on the string within 2 s, the longest a note rings.
        std::optional<TPlayedNote> next;
        const int64_t longest = PixelsInTwoSeconds(speed, FSong->Time.TempoAt(position));
        for (int64_t at = int64_t { position } + 1;
             !next && at <= position + longest && at <= MaxPosition; ++at)
            next = NoteAt(list, at);
        TLiveString& string = Live[stringNo - 1u];
        const TNotePlan plan = PlanNote(
            string.Sounding ? &string.Plan : nullptr, *note, next ? &*next : nullptr, context);
        if (!plan.Audible)
            continue;
        const uint8_t channel = StringChannel(stringNo);
        // A sound the song's changes left ringing past this note ends before it is struck.
        if (plan.Velocity > 0 && string.Sounding)
            out.Send({ static_cast<uint8_t>(MidiNoteOff | channel), string.Plan.Key, 0 });
        string.Plan = plan;
        string.Sounding = true;
        string.Events.clear();
        string.NextEvent = 0;
        string.Made.Wheel = string.SentWheel;
        AddPlanEvents(string.Events, plan, channel, speed, string.Made);
        string.SendDue(due, out);
    }
    if (!marked && std::none_of(Live.begin(), Live.end(), [](const TLiveString& string) {
            return string.Sounding;
        }))
        LastPlayed = INT64_MIN;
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

TSongEventStream::TSongEventStream(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning, uint8_t capo, const TSongTime& time)
    : FTime(time)
{
    if (!HasMarks(strings)) {
        FReady = PlainEvents(strings, speedPercent, tuning, capo, time);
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
        events.Context = { stringNo, tuning, capo, speedPercent, &FTime };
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
TSongEventStream::TSongEventStream(TSongEventStream&&) noexcept = default;

void TSongEventStream::AddClicks(const std::vector<TClick>& clicks, int64_t delay)
{
    FDelay = delay * EventTicksPerPixel;
    FLastTime += FDelay;
    for (const TClick& click : clicks) {
        const int64_t time = click.Position * EventTicksPerPixel;
        FClicks.push_back({ time, ClickOn(click) });
        FClicks.push_back({ time + ClickPixels * EventTicksPerPixel, ClickOff(click) });
    }
    std::stable_sort(FClicks.begin(), FClicks.end(),
        [](const TSongEvent& a, const TSongEvent& b) { return a.Time < b.Time; });
    if (!FClicks.empty())
        FLastTime = std::max(FLastTime, FClicks.back().Time);
}

bool TSongEventStream::Next(TSongEvent& event)
{
    if (FClicks.empty())
        return NextOfSong(event);
    if (!FHeld && !FSongDone) {
        FHeld = NextOfSong(FSongHead);
        FSongDone = !FHeld;
        FSongHead.Time += FDelay;
    }
    const bool click = FNextClick < FClicks.size();
    if (!FHeld && !click)
        return false;
    if (FHeld && (!click || FSongHead.Time <= FClicks[FNextClick].Time)) {
        event = FSongHead;
        FHeld = false;
    } else {
        event = FClicks[FNextClick++];
    }
    return true;
}

bool TSongEventStream::NextOfSong(TSongEvent& event)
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

std::vector<TSongEvent> SongEvents(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning, uint8_t capo, const TSongTime& time)
{
    if (!HasMarks(strings))
        return PlainEvents(strings, speedPercent, tuning, capo, time);
    TSongEventStream stream(strings, speedPercent, tuning, capo, time);
    std::vector<TSongEvent> events;
    TSongEvent event {};
    while (stream.Next(event))
        events.push_back(event);
    return events;
}
