/*
 * Turns each string's fret entries into timed notes: entries above position 0 are sorted by
 * position, and each key below 128 becomes a note ending at the next entry on its string or after
 * two seconds at the tempo at its start, whichever is sooner.
 */
#include "SongNotes.h"

#include "BoardTime.h"
#include "Errors.h"

#include <algorithm>

void CheckSpeed(int speedPercent)
{
    if (speedPercent < MinSpeedPercent || speedPercent > MaxSpeedPercent)
        throw Exception(Format(
            "Speed must be a whole percent from %d to %d", MinSpeedPercent, MaxSpeedPercent));
}

std::vector<TSongNote> SongNotes(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning, uint8_t capo, const TSongTime& time)
{
    CheckSpeed(speedPercent);
    // Two seconds are 128 pixels at 100 % and 120 quarter notes a minute.
    const auto longest = [&time, speedPercent](int32_t start) {
        return PixelsInTwoSeconds(speedPercent, time.TempoAt(start));
    };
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
            // Position 0 entries are dropped here, so they neither sound nor cut short the note
            // before them.
            if (entry.Position > 0)
                placed.push_back({ entry.Position,
                    SoundingNote(tuning, capo, stringNo, SoundedFret(entry.Fret)) });
        }
        // The store keeps its keys in text order; time runs in numeric order.
        std::sort(placed.begin(), placed.end(),
            [](const TPlaced& a, const TPlaced& b) { return a.Position < b.Position; });
        for (size_t i = 0; i < placed.size(); ++i) {
            // A skipped key stays in placed, so it still ends the previous note.
            if (placed[i].Key >= 128)
                continue;
            // For example, an entry at 100 with 128 pixels in two seconds and the next entry at
            // 150 ends at 150.
            int64_t end = placed[i].Position + longest(placed[i].Position);
            if (i + 1 < placed.size())
                end = std::min<int64_t>(end, placed[i + 1].Position);
            notes.push_back({ placed[i].Position, end, stringNo, placed[i].Key });
        }
    }
    // Strings were appended 1 to 6, so the stable sort keeps that order at equal starts.
    std::stable_sort(notes.begin(), notes.end(),
        [](const TSongNote& a, const TSongNote& b) { return a.Start < b.Start; });
    return notes;
}
