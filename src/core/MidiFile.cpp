#include "MidiFile.h"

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

struct TEvent
{
    int64_t Tick;
    uint8_t Status;
    uint8_t Key;
};

}

std::string WriteMidiFile(
    const TSongStrings& strings, int speedPercent, const TTuning& tuning, uint8_t capo)
{
    const std::vector<TSongNote> notes = SongNotes(strings, speedPercent, tuning, capo);
    std::vector<TEvent> events;
    events.reserve(notes.size() * 2);
    const auto noteOff = static_cast<uint8_t>(MidiNoteOff | GuitarChannel);
    const auto noteOn = static_cast<uint8_t>(MidiNoteOn | GuitarChannel);
    for (const TSongNote& note : notes) {
        events.push_back({ note.End, noteOff, note.Key });
        events.push_back({ note.Start, noteOn, note.Key });
    }
    // A string's note ends in the tick its next note starts: the end goes first.
    std::stable_sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) {
        return a.Tick != b.Tick ? a.Tick < b.Tick : a.Status < b.Status;
    });
    if (!events.empty() && events.back().Tick > LongestDelta)
        throw Exception("The song is too long for a MIDI file");

    std::string track;
    track.reserve(events.size() * 5 + 16);
    // Microseconds per quarter note: 32 ticks of 1/64 s at 100 %.
    const auto tempo
        = static_cast<uint32_t>((int64_t { 50'000'000 } + speedPercent / 2) / speedPercent);
    track += '\0';
    track += "\xFF\x51\x03";
    PutBigEndian(track, tempo, 3);
    track += '\0';
    track += static_cast<char>(MidiProgramChange | GuitarChannel);
    track += static_cast<char>(GuitarProgram);
    int64_t tick = 0;
    for (const TEvent& event : events) {
        PutVariableLength(track, static_cast<uint32_t>(event.Tick - tick));
        tick = event.Tick;
        track += static_cast<char>(event.Status);
        track += static_cast<char>(event.Key);
        track += static_cast<char>(event.Status == noteOn ? GuitarVelocity : 0);
    }
    track += '\0';
    track += "\xFF\x2F";
    track += '\0';

    std::string file = "MThd";
    PutBigEndian(file, 6, 4);
    PutBigEndian(file, 0, 2); // format 0
    PutBigEndian(file, 1, 2); // one track
    PutBigEndian(file, MidiDivision, 2);
    file += "MTrk";
    PutBigEndian(file, static_cast<uint32_t>(track.size()), 4);
    file += track;
    return file;
}
