#pragma once

#include "SmartReading.h"
#include "TabReader.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads tablature as it is found on the web (UTF-8, lines ending at LF, CR LF or CR) and calls
// onFret(column, stringNo, fret) for every fret, staff by staff, string by string and left to
// right.
//
// A string line is an optional string name (blanks, a note name A..H in any case with an
// optional '#' or 'b', then optionally '|', ':', ')' or blanks) and a body of at least four
// columns with dashes in it (or, after a name, of digits between three or more bars: "e|5|5|7|").
// Each code point is one column; dashes are '-', '=', '~', the Unicode dashes and box-drawing
// horizontals. In the body a digit is part of a fret, '|' and ':' are bar symbols ('+', '[', ']'
// too where every line has one, and '*', 'o' next to a '|'), and anything else is a filler; a line
// without a name holds no blank between other characters. Text after the last bar line or after a
// blank that follows the last dash (x3, Fine, [pause]), and a word after a blank that follows a bar
// or a name, are no part of the body. Three or more blanks end a body: another body may follow on
// the same lines (staffs side by side, read left to right).
//
// Six consecutive string lines that are aligned (same body start, ends within four columns, bar
// lines in the same columns but for one; or, hand-typed, a line that stops early or without its
// closing bar, every bar up to its end paired with the others') are a staff, strings 1..6 from the
// top. In a longer block the aligned runs of six are read and the other lines left out; a block
// where no run of six, or more than one way of choosing them, is found is skipped and reported, as
// are lines left out unless they are one or two without a name (brackets, headings).
//
// A column takes time unless every line of the staff holds a bar symbol, a blank or nothing
// there. The first time column is column 1 and each staff goes on right after the last time
// column of the one before. Digits are read from the left, two at a time when they make 10 to
// 24, else one, each fret at the column of its first digit; digits touching a word of three or
// more letters are no frets; an 'x' or 'X' between neither letters nor digits is a muted note
// (TSmartReading::Muted, no fret). Exceptions thrown by onFret pass through and end the reading.
//
// A marking row is a line of "PM", "P.M.", "NH", "N.H." or "harm." markings (in any case) with
// dashes, dots, blanks and bars only; it is no string line. Each marking covers its own columns
// and the dashes and dots that follow it (single blanks between them too) up to a bar, which it
// covers. The one or two marking rows right above a block's first staff mark the frets below
// them (TFretMarks::PalmMute, Harmonic) and the staff keeps their spans.
TSmartReading ReadSmartTablature(std::string_view text, TFretSink onFret);
