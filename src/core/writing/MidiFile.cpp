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

std::string MidiFileOf(const std::vector<TSongEvent>& events, bool fine, int speedPercent)
{
    const int64_t perTick = fine ? 1 : EventTicksPerPixel;
    const int64_t division = MidiDivision * (fine ? EventTicksPerPixel : 1);
    if (!events.empty() && events.back().Time / perTick > LongestDelta)
        throw Exception("The song is too long for a MIDI file");

    std::string track;
    track.reserve(events.size() * 4 + 16);
    const auto tempo
        = static_cast<uint32_t>(QuarterNoteMicroseconds(PixelsPerQuarterNote, speedPercent));
    track += '\0';
    track += "\xFF\x51\x03";
    PutBigEndian(track, tempo, 3);
    int64_t tick = 0;
    for (const TSongEvent& event : events) {
        const int64_t at = event.Time / perTick;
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

std::string WriteMidiFile(
    const TSongStrings& strings, int speedPercent, const TTuning& tuning, uint8_t capo)
{
    // A song without marks keeps one tick a pixel; pitch curves need finer ticks.
    return MidiFileOf(
        SongEvents(strings, speedPercent, tuning, capo), HasMarks(strings), speedPercent);
}

std::string WriteMidiFile(const TPerformer& performer, int speedPercent)
{
    TSongEventStream stream = performer.Events(speedPercent);
    std::vector<TSongEvent> events;
    TSongEvent event {};
    while (stream.Next(event))
        events.push_back(event);
    return MidiFileOf(events, HasMarks(performer.Song().Strings), speedPercent);
}
