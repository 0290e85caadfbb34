#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

// A non-owning reference to a callable taking (int64_t column, uint16_t stringNo, uint16_t fret);
// it must not outlive the callable it was made from.
class TFretSink
{
public:
    // Implicit, so that a lambda can be handed straight to ReadTablature.
    template <typename F,
        typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, TFretSink>>>
    TFretSink(F&& onFret)
        : Object(const_cast<void*>(static_cast<const void*>(std::addressof(onFret))))
        , Call([](void* object, int64_t column, uint16_t stringNo, uint16_t fret) {
            (*static_cast<std::remove_reference_t<F>*>(object))(column, stringNo, fret);
        })
    { }

    void operator()(int64_t column, uint16_t stringNo, uint16_t fret) const
    {
        Call(Object, column, stringNo, fret);
    }

private:
    void* Object;
    void (*Call)(void*, int64_t, uint16_t, uint16_t);
};

// Reads pasted tablature (UTF-8) and calls onFret(column, stringNo, fret) for every fret, line by
// line and left to right; returns the summed width of the complete staffs, in columns.
//
// Lines end at LF, CR LF or CR. A line holding "--" is a tablature line and takes the next string
// number 1..6, whatever lies between; every other line is ignored. One or two adjacent ASCII digits
// after the line's first character are one fret (0..99) at the column of the first digit. A column
// is the width of the complete staffs before the line plus the character's 0-based index in it;
// each code point (a tab too) is one character, a stray UTF-8 continuation byte belonging to the
// character before it. Lines and texts of any length are read alike: columns are 64-bit, and one
// beyond INT32_MAX / 8 is outside what the fret store accepts (AddFret throws EListError "Position
// out of range"), so callers narrowing to int32_t must saturate, not wrap. Exceptions thrown by
// onFret pass through and end the reading.
int64_t ReadTablature(std::string_view text, TFretSink onFret);
