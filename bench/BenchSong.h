#pragma once

#include "NoteMarks.h"
#include "Song.h"

#include <cstdint>
#include <iterator>

// The marks a marked benchmark song gives each string's notes in turn: each technique once, a
// bend held and then let back, a slide into the next note, and a plainly picked note.
inline constexpr TNoteMarks MarksInTurn[] = {
    TNoteMarks {}.WithBend(2),
    TNoteMarks {}.With(ETechnique::Release),
    TNoteMarks {}.With(ETechnique::HammerOn),
    TNoteMarks {}.With(ETechnique::PullOff),
    TNoteMarks {}.With(ETechnique::Slide),
    TNoteMarks {}.With(ETechnique::Vibrato),
    TNoteMarks {}.With(ETechnique::Muted),
    TNoteMarks {}.With(ETechnique::Ghost),
    TNoteMarks {}.With(ETechnique::Harmonic),
    TNoteMarks {}.With(ETechnique::PalmMute),
    TNoteMarks {}.With(ETechnique::Tapped),
    TNoteMarks {},
};

// A song of count entries, one every columnPixels, going round the strings, frets 0 to 12; with
// marked, each string's notes take MarksInTurn in turn (a harmonic at the 12th fret, a muted
// note at none).
inline TSongStrings BenchSong(int count, int columnPixels, bool marked)
{
    TSong song;
    for (int i = 0; i < count; ++i) {
        const TNoteMarks marks = marked
            ? MarksInTurn[static_cast<size_t>(i / 6) % std::size(MarksInTurn)]
            : TNoteMarks {};
        int fret = i * 7 % 13;
        if (marks.Has(ETechnique::Harmonic))
            fret = 12;
        else if (marks.Has(ETechnique::Muted))
            fret = 0;
        song.AddFret(columnPixels * (i + 1), static_cast<uint16_t>(1 + i % 6),
            static_cast<uint16_t>(fret), false, marks);
    }
    return std::move(song.Strings);
}
