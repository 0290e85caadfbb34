#pragma once

#include "SmartTabReader.h"

#include <cstdint>
#include <string>
#include <string_view>

// What a plain reading of a text gives beside its frets.
struct TPlainLook
{
    int64_t Staffs = 0; // complete staffs of six "--" lines
    // A run of "--" lines that is no run of staffs, a string name in front of a line (after
    // blanks, or followed by '|', ':' or ')') or a bar line: the plain reading slips strings or
    // time.
    bool LooksMisread = false;
};

TPlainLook LookAtTablature(std::string_view text);

// The one-line notes the window shows after Load: "Read 22 frets in 1 staff", with a hint to
// Smart reading when the text looks misread, or with the first block a smart reading skipped
// and why ("; skipped line 41: 7 lines, no six of them aligned, and 2 more blocks").
std::string PlainReadingNote(int64_t frets, const TPlainLook& look);
// found, when given, says what else the reading took from the text ("tuning D A D G B E (drop D),
// capo 2") and follows the count.
std::string SmartReadingNote(const TSmartReading& reading, const std::string& found = {});
