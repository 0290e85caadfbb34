/*
 * Builds the one-line notes shown after a tab is read. LookAtTablature counts the lines holding
 * "--" and groups them into staffs of six. It flags a likely misread when a run of such lines is
 * not a whole number of staffs, or when any such line holds a '|' or starts with a string name.
 * Both note builders start from ReadNote's count text and then append their hints.
 */
#include "TabNote.h"

#include "TextLines.h"

namespace {

// Only a count of exactly 1 takes the singular, so 0 gives "0 frets".
std::string Count(int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string ReadNote(int64_t frets, int64_t staffs)
{
    return "Read " + Count(frets, "fret", "frets") + " in " + Count(staffs, "staff", "staffs");
}

bool IsStringName(char c)
{
    return std::string_view("eEbBgGdDaA").find(c) != std::string_view::npos;
}

bool HasNameInFront(std::string_view line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || !IsStringName(line[i]))
        return false;
    // A name after leading blanks counts (" e--"); at the line's very start it counts only before
    // '|', ':' or ')', so "e|--" counts but "e--" does not.
    return i > 0
        || (i + 1 < line.size()
            && std::string_view("|:)").find(line[i + 1]) != std::string_view::npos);
}

}

TPlainLook LookAtTablature(std::string_view text)
{
    TPlainLook look;
    int64_t tablatureLines = 0;
    int64_t run = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (line.find("--") == std::string_view::npos) {
            // Runs of 6 or 12 lines pass; a run of 7 leaves 1 over and flags; a run of 0 (two
            // plain lines in a row) passes.
            if (run % 6 != 0)
                look.LooksMisread = true;
            run = 0;
            return;
        }
        ++tablatureLines;
        ++run;
        if (line.find('|') != std::string_view::npos || HasNameInFront(line))
            look.LooksMisread = true;
    });
    // The final run has no plain line after it to close it, so it is checked here.
    if (run % 6 != 0)
        look.LooksMisread = true;
    // Whole staffs only: 13 tablature lines give 2 staffs.
    look.Staffs = tablatureLines / 6;
    return look;
}

std::string PlainReadingNote(int64_t frets, const TPlainLook& look)
{
    std::string note = ReadNote(frets, look.Staffs);
    if (look.LooksMisread)
        note += "; this tab may be misread: try Smart reading";
    return note;
}

std::string SmartReadingNote(const TSmartReading& reading, const std::string& found)
{
    std::string note = ReadNote(reading.Frets, reading.Staffs);
    if (!found.empty())
        note += "; " + found;
    if (!reading.Skipped.empty()) {
        const TSkippedBlock& first = reading.Skipped.front();
        note += "; skipped line " + std::to_string(first.Line) + ": " + first.Reason;
        // Only the first skipped block is spelled out; with three blocks skipped, more is 2 and
        // the note ends "and 2 more blocks".
        const auto more = static_cast<int64_t>(reading.Skipped.size()) - 1;
        if (more > 0)
            note += ", and " + Count(more, "more block", "more blocks");
    }
    return note;
}
