/*
 * Turns the frets the smart reader found, with the marks read around each one, into notes. Each
 * fret's marks sit at the same index in the reading's marks, so ReadNotes walks both together. A
 * 'b' between two frets on one string makes the second fret the first one's bend target. That
 * target is folded into the bent note rather than kept as a note of its own. Muted notes go after
 * all the frets, so the result is not ordered by column.
 */
#include "TabMarks.h"

namespace {

// Maps the characters touching a fret, its bracket and the marking rows above it onto techniques.
// A 'b' after the fret gives a bend of 2 for now; ReadNotes resets it from the target fret.
TNoteMarks MarksAround(const TFretMarks& around)
{
    TNoteMarks marks;
    const auto set = [&marks](ETechnique technique, bool on) {
        if (on)
            marks = marks.With(technique);
    };
    set(ETechnique::HammerOn, around.Before == 'h');
    set(ETechnique::PullOff, around.Before == 'p');
    set(ETechnique::Release, around.Before == 'r');
    set(ETechnique::Tapped,
        around.Before == 't' || around.Before == 'T' || around.After == 't' || around.After == 'T');
    set(ETechnique::Slide, around.After == '/' || around.After == '\\' || around.After == 's');
    set(ETechnique::Vibrato, around.After == '~');
    set(ETechnique::LetRing, around.After == 'L' || around.After == '=');
    set(ETechnique::Harmonic,
        around.Harmonic || around.Bracket == EFretBracket::Angle
            || around.Bracket == EFretBracket::Square);
    set(ETechnique::Ghost, around.Bracket == EFretBracket::Round);
    set(ETechnique::PalmMute, around.PalmMute);
    if (around.After == 'b')
        marks = marks.WithBend(2);
    return marks;
}

}

std::vector<TReadNote> ReadNotes(const std::vector<TReadFret>& frets, const TSmartReading& reading)
{
    std::vector<TReadNote> notes;
    notes.reserve(frets.size() + reading.Muted.size());
    // Stays false after a fret is folded into the note before it, so the next 'b' fret is read as
    // a release of that bend.
    bool lastIsNote = false; // the fret before is a note, not a bend target
    for (size_t i = 0; i < frets.size(); ++i) {
        const TReadFret& fret = frets[i];
        // Frets past the end of the marks get none.
        const TFretMarks around = i < reading.Marks.size() ? reading.Marks[i] : TFretMarks {};
        // Only true when the fret before also has 'b' after it, so the 'b' sits between the two
        // frets; if Before is 'b', i is within Marks, and so is i - 1.
        const bool afterB = around.Before == 'b' && i > 0 && reading.Marks[i - 1].After == 'b';
        // "15b17b15": the second 'b' lets the bend back, as "15b17r15" does, on the same pick.
        if (!lastIsNote && afterB && !notes.empty()) {
            const TReadNote& bent = notes.back();
            if (bent.StringNo == fret.StringNo && bent.Marks.Bend() > 0 && bent.Column < fret.Column
                && fret.Fret < bent.Fret + bent.Marks.Bend()) {
                // "15b17b15": 15 takes a bend of 2 from 17, which is folded in. The last 15 is
                // below 15 + 2, so it becomes a release at its own column.
                TFretMarks release = around;
                release.Before = 'r';
                notes.push_back({ fret.Column, fret.StringNo, fret.Fret, MarksAround(release) });
                lastIsNote = true;
                continue;
            }
        }
        if (lastIsNote && afterB) {
            TReadNote& bent = notes.back();
            if (bent.StringNo == fret.StringNo && bent.Column < fret.Column && fret.Fret > bent.Fret
                && fret.Fret - bent.Fret <= MaxBend && bent.Marks.Has(ETechnique::Release)) {
                // Bent again after a release ("3b5r3b5"): the string, not picked, rises at the
                // target, where the chain's next bend is drawn and heard.
                bent.Marks = bent.Marks.WithBend(0);
                // The new note at the target column keeps the released fret and takes the rise as
                // its bend: "3b5r3b5" gives a bend of 5 - 3 = 2.
                notes.push_back({ fret.Column, fret.StringNo, bent.Fret,
                    TNoteMarks()
                        .With(ETechnique::Release)
                        .WithBend(static_cast<unsigned>(fret.Fret - bent.Fret)) });
                lastIsNote = false;
                continue;
            }
            if (bent.StringNo == fret.StringNo && bent.Column < fret.Column && fret.Fret > bent.Fret
                && fret.Fret - bent.Fret <= MaxBend) {
                // "7b9" gives 7 a bend of 9 - 7 = 2, and 9 is not kept as a note.
                bent.Marks = bent.Marks.WithBend(static_cast<unsigned>(fret.Fret - bent.Fret));
                // What follows the target belongs to the bent note: "7b9~" bends, then shakes.
                TFretMarks after;
                after.After = around.After;
                const TNoteMarks more = MarksAround(after);
                for (const ETechnique technique : { ETechnique::Slide, ETechnique::Vibrato,
                         ETechnique::Tapped, ETechnique::LetRing })
                    if (more.Has(technique))
                        bent.Marks = bent.Marks.With(technique);
                lastIsNote = false;
                continue;
            }
        }
        notes.push_back({ fret.Column, fret.StringNo, fret.Fret, MarksAround(around) });
        lastIsNote = true;
    }
    for (const TMutedNote& muted : reading.Muted) {
        TNoteMarks marks = MarksAround(muted.Marks).With(ETechnique::Muted);
        // A muted note sounds no pitch, so it has fret 0 and no harmonic or bend, even when its
        // surroundings suggest one.
        marks = marks.With(ETechnique::Harmonic, false).WithBend(0);
        notes.push_back({ muted.Column, muted.StringNo, 0, marks });
    }
    return notes;
}
