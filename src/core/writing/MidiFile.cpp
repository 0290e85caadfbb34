#include "MidiFile.h"

#include "BoardTime.h"
#include "Errors.h"
#include "MidiMessage.h"

#include <algorithm>

namespace {

// The largest number a variable-length quantity holds: four bytes of seven bits.
constexpr int64_t LongestDelta = 0x0FFFFFFF;

void PutBigEndian(std::string& out, uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void PutVariableLength(std::string& out, uint32_t value)
{
    char bytes[4];
    int count = 0;
    do {
        bytes[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out += static_cast<char>(bytes[--count] | 0x80);
    out += bytes[0];
}

// Microseconds per quarter note at a tempo and speed percent, rounded; at 120 the board's own.
uint32_t TempoMicroseconds(int tempo, int speedPercent)
{
    if (tempo == DefaultTempo)
        return static_cast<uint32_t>(QuarterNoteMicroseconds(PixelsPerQuarterNote, speedPercent));
    const int64_t perMinute = int64_t { tempo } * speedPercent;
    return static_cast<uint32_t>((int64_t { 6'000'000'000 } + perMinute / 2) / perMinute);
}

void PutTempo(std::string& out, int tempo, int speedPercent)
{
    out += "\xFF\x51\x03";
    PutBigEndian(out, TempoMicroseconds(tempo, speedPercent), 3);
}

// A meta event of the track at its tick, its delta not yet written.
struct TMetaEvent
{
    int64_t Tick;
    std::string Bytes;
};

// The tempo changes after the first and the time signatures, in tick order.
std::vector<TMetaEvent> TimeEvents(const TSongTime& time, int speedPercent, int64_t ticksPerPixel)
{
    std::vector<TMetaEvent> metas;
    for (const TSignatureAt& at : time.Signatures) {
        std::string bytes = "\xFF\x58\x04";
        int power = 0;
        while ((1 << power) < at.Signature.Value)
            ++power;
        bytes += static_cast<char>(at.Signature.Beats);
        bytes += static_cast<char>(power);
        bytes += static_cast<char>(24); // MIDI clocks a metronome click
        bytes += static_cast<char>(8); // 32nd notes a quarter note
        metas.push_back({ at.Time * ticksPerPixel, std::move(bytes) });
    }
    for (size_t n = 1; n < time.Tempos.size(); ++n) {
        std::string bytes;
        PutTempo(bytes, time.Tempos[n].Tempo, speedPercent);
        metas.push_back({ time.Tempos[n].Time * ticksPerPixel, std::move(bytes) });
    }
    std::stable_sort(metas.begin(), metas.end(),
        [](const TMetaEvent& a, const TMetaEvent& b) { return a.Tick < b.Tick; });
    return metas;
}

// The file of events at speed percent through the song's time, the song delayed by delay pixels
// (the tempo and signature at 0 stand from 0). A song without marks keeps one tick a pixel; pitch
// curves need finer ticks.
std::string MidiFileOf(const std::vector<TSongEvent>& events, bool fine, int speedPercent,
    const TSongTime& time, int64_t delay)
{
    const int64_t perTick = fine ? 1 : EventTicksPerPixel;
    const int64_t division = MidiDivision * (fine ? EventTicksPerPixel : 1);
    if (!events.empty() && events.back().Time / perTick > LongestDelta)
        throw Exception("The song is too long for a MIDI file");

    std::string track;
    track.reserve(events.size() * 4 + 16);
    track += '\0';
    PutTempo(track, time.TempoAt(0), speedPercent);
    // Changes after the last event change nothing that sounds, and are left out.
    std::vector<TMetaEvent> metas = TimeEvents(time, speedPercent, EventTicksPerPixel / perTick);
    for (TMetaEvent& meta : metas)
        if (meta.Tick > 0)
            meta.Tick += delay * EventTicksPerPixel / perTick;
    size_t nextMeta = 0;
    int64_t tick = 0;
    for (const TSongEvent& event : events) {
        const int64_t at = event.Time / perTick;
        for (; nextMeta < metas.size() && metas[nextMeta].Tick <= at; ++nextMeta) {
            PutVariableLength(track, static_cast<uint32_t>(metas[nextMeta].Tick - tick));
            tick = metas[nextMeta].Tick;
            track += metas[nextMeta].Bytes;
        }
        PutVariableLength(track, static_cast<uint32_t>(at - tick));
        tick = at;
        track += static_cast<char>(event.Message.Status);
        track += static_cast<char>(event.Message.Data1);
        if (event.Message.HasData2())
            track += static_cast<char>(event.Message.Data2);
    }
    track += '\0';
    track += "\xFF\x2F";
    track += '\0';

    std::string file = "MThd";
    PutBigEndian(file, 6, 4);
    PutBigEndian(file, 0, 2); // format 0
    PutBigEndian(file, 1, 2); // one track
    PutBigEndian(file, static_cast<uint32_t>(division), 2);
    file += "MTrk";
    PutBigEndian(file, static_cast<uint32_t>(track.size()), 4);
    file += track;
    return file;
}

}

std::string WriteMidiFile(const TSongStrings& strings, int speedPercent, const TTuning& tuning,
    uint8_t capo, const TSongTime& time)
{
    return MidiFileOf(SongEvents(strings, speedPercent, tuning, capo, time), HasMarks(strings),
        speedPercent, time, 0);
}

std::string WriteMidiFile(const TPerformer& performer, int speedPercent)
{
    TSongEventStream stream = performer.Events(speedPercent);
    std::vector<TSongEvent> events;
    for (TSongEvent event {}; stream.Next(event);)
        events.push_back(event);
    const TSong& song = performer.Song();
    return MidiFileOf(events, HasMarks(song.Strings), speedPercent, song.Time,
        performer.CountIn ? CountInPixels(song) : 0);
}
