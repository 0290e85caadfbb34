#include "ReadingRhythm.h"
#include "SongSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<TReadFret> FretsOf(std::string_view text, TSmartReading& reading)
{
    std::vector<TReadFret> frets;
    reading = ReadSmartTablature(text, [&frets](int64_t column, uint16_t stringNo, uint16_t fret) {
        frets.push_back({ column, stringNo, fret });
    });
    return frets;
}

// The positions of a song's notes on a string.
std::vector<int32_t> PositionsOn(const TSong& song, uint16_t stringNo)
{
    std::vector<int32_t> positions;
    for (int i = 0; i < song.FretCount(stringNo); ++i) {
        int32_t position = 0;
        std::string text;
        song.GetFret(stringNo, i, position, text);
        positions.push_back(position);
    }
    return positions;
}

}

TEST(ReadingRhythm, Explore)
{
    const char* texts[] = {
        "Time: 4/4\n   |   |   |   |\ne|-0---0-0-0-----|\nB|---------------|\nG|---------------|\n"
        "D|---------------|\nA|---------------|\nE|---------------|\n",
        "e|-0-0-0-0-0-0-0-0-|\nB|-----------------|\nG|-----------------|\nD|-----------------|\n"
        "A|-----------------|\nE|-----------------|\n",
        "e|-0---0---|x2\nB|---------|\nG|---------|\nD|---------|\nA|---------|\nE|---------|\n",
        "  q e e h\ne|(0)-12-0-0-------||-3--|  e|-5-|\nB|------------------||----|  B|---|\nG|------------------||----|  G|---|\n"
        "D|------------------||----|  D|---|\nA|------------------||----|  A|---|\nE|------------------||----|  E|---|\nlet ring\n\nFoo\n",
    };
    for (const char* text : texts) {
        TSmartReading reading;
        const auto frets = FretsOf(text, reading);
        for (const TRhythmStaff& s : RhythmStaffs(text, reading, frets)) {
            printf("staff %ld..%ld bars", (long)s.Begin, (long)s.End);
            for (auto b : s.Bars) printf(" %ld", (long)b);
            printf(" starts");
            for (auto st : s.Starts) printf(" %ld/%ld", (long)st.Column, (long)st.Width);
            printf(" rows %zu\n", s.Rows.size());
        }
        const TLoadedTab loaded = LoadTablature(text, true, true, true);
        printf("pos");
        for (auto p : PositionsOn(loaded.Song, 1)) printf(" %d", p);
        printf(" bars");
        for (auto p : loaded.Song.Bars) printf(" %d", p);
        printf(" total %d note '%s'\n", loaded.Song.TotalLength, loaded.Note.c_str());
    }
}
