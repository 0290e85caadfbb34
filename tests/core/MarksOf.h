#pragma once

#include "NoteMarks.h"

#include <initializer_list>

// The marks of the techniques given, with a bend of so many semitones.
inline TNoteMarks Marks(std::initializer_list<ETechnique> techniques, unsigned bend = 0)
{
    TNoteMarks marks;
    for (const ETechnique technique : techniques)
        marks = marks.With(technique);
    return marks.WithBend(bend);
}
