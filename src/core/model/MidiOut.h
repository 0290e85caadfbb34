#pragma once

#include "GuitarVoice.h"
#include "MidiCommon.h"
#include "MidiService.h"
#include "NoteMarks.h"
#include "NotePlay.h"
#include "Tuning.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// One fret entry's fret number and how the note is played.
class TFret
{
public:
    constexpr TFret() = default;
    constexpr explicit TFret(uint16_t fret, TNoteMarks marks = {})
        : Fret(fret)
        , Marks(marks)
    { }

    uint16_t Fret = 0;
    TNoteMarks Marks;
};

// One string's entries, kept in the order of their keys (the position as decimal text, compared
// as text), at most one entry per position.
//
// Load and Open add tens of thousands of entries in column order, which is not key order; an
// insert into a sorted array per entry would be quadratic. Added entries wait in a pending batch
// and are sorted into place at the first read by index or key, so a run of adds costs one sort.
class TFretList
{
public:
    struct TEntry
    {
        uint64_t Rank; // KeyRank of the position: the key's place in text order
        int32_t Position; // the key, as the number it is the decimal text of
        TFret Fret;
    };

    int Count() const;
    // Throws EListError "String list does not allow duplicates" when the position is taken.
    void Add(int32_t position, TFret fret);
    // Index of the entry at position, or -1.
    int Find(int32_t position) const;
    // Throws EListError "List index out of bounds (%d)".
    const TEntry& At(int index) const;
    // Replaces the fret and marks of the entry at index.
    void SetFretAt(int index, TFret fret);
    void Delete(int index);
    void Clear();
    // How many entries carry marks: none in a song played as plain picked notes.
    int64_t MarkedCount() const { return Marked; }

private:
    void Settle() const;
    void CheckIndex(int index) const;

    mutable std::vector<TEntry> Sorted;
    mutable std::vector<TEntry> Pending;
    std::unordered_set<int32_t> Positions;
    int64_t Marked = 0;
};

// The board holds hundreds of thousands of entries: marks ride in the padding of the position.
static_assert(sizeof(TFretList::TEntry) == 16);

// A song's entries: one list per string, string 1 first.
using TSongStrings = std::array<TFretList, 6>;

// The list of a string numbered 1 to 6; any other number throws EListError.
TFretList& StringList(TSongStrings& strings, uint16_t stringNo);

// One entry of a song.
struct TFretEntry
{
    uint16_t StringNo;
    int32_t Position;
    uint16_t Fret;
    TNoteMarks Marks = {};
    bool operator==(const TFretEntry&) const = default;
};

// Every entry of a song, string 1 first, each string in the store's order.
std::vector<TFretEntry> FretEntries(const TSongStrings& strings);

// Whether any entry of the song carries marks.
bool HasMarks(const TSongStrings& strings);

enum class TMidiState : uint8_t { Closed, Open };

// The largest position the board can place. A label reaches 30 pixels right of its entry's
// position and playback runs 20 past the song's last one; the margin leaves room for both within 32
// bits.
constexpr int32_t MaxPosition = INT32_MAX - 1024;

// The note a fret sounds on a string in standard tuning without a capo: the open string's note
// (64, 59, 55, 50, 45, 40 for strings 1 to 6) plus the fret, wrapping in 8 bits; 0 for any other
// string number, without the fret. SoundingNote gives it for any tuning and capo.
uint8_t NoteOf(uint16_t stringNo, uint8_t fret);

// The fret a stored entry sounds: the low 8 bits of its fret number.
inline uint8_t SoundedFret(TFret fret)
{
    return static_cast<uint8_t>(fret.Fret & 0xFF);
}

class TPerformer;

// The song (six strings of fret entries and the play position) and the guitar voice it is
// played with on a MIDI output device.
class TGuitar
{
public:
    TGuitar();
    virtual ~TGuitar();
    TGuitar(const TGuitar&) = delete;
    TGuitar& operator=(const TGuitar&) = delete;

    // Sound side.
    virtual bool Open();
    virtual bool Close();
    void SetDeviceID(int32_t deviceId);
    void SendShortMsg(uint8_t status, uint8_t data1, uint8_t data2);
    // Sounds the note of the fret on the string in FTuning with FCapo (SoundingNote).
    void PlayNote(uint16_t stringNo, uint8_t fret);
    // Sends what the performer has due at FPosition at FSpeedPercent (TPerformer::PlayAt): while
    // the song has no marks, a note-on for every entry there, string 1 first, and no note-off.
    void PlayPosition();
    // The performer of the song, which the exports take their events from as live play does.
    const TPerformer& Performer() const { return *FPerformer; }

    // Store. String numbers are 1 to 6; any other throws EListError and changes nothing. AddFret
    // throws EListError "Position out of range (%d)" for a position above MaxPosition.
    void AddFret(int32_t position, uint16_t stringNo, uint16_t fret, bool inColumns);
    void ClearFrets();
    int FretCount(uint16_t stringNo) const;
    void GetFret(uint16_t stringNo, int index, int32_t& position, std::string& fretText) const;
    void SetFret(uint16_t stringNo, int index, const std::string& fretText);
    int FindFret(uint16_t stringNo, int32_t position) const;
    void DeleteFret(uint16_t stringNo, int index);
    // AddFret with marks.
    void AddFret(
        int32_t position, uint16_t stringNo, uint16_t fret, bool inColumns, TNoteMarks marks);
    // The marks of an entry, and replacing them; the index is checked as GetFret checks it.
    TNoteMarks GetMarks(uint16_t stringNo, int index) const;
    void SetMarks(uint16_t stringNo, int index, TNoteMarks marks);
    // An entry's fret with its marks as text (FretText: "7b9", "x", a plain "7").
    std::string GetFretText(uint16_t stringNo, int index) const;
    // Sets an entry's fret and marks from text (ParseFretText): a plain number clears the marks.
    // SetFret, by contrast, changes the fret and keeps the marks.
    void SetFretText(uint16_t stringNo, int index, const std::string& text);

    uintptr_t FNotifyWindow = 0;
    int32_t FDeviceID = 0;
    TMidiState FState = TMidiState::Closed;
    TMidiOutHandle FHandle = 0;
    uint16_t FError = 0;
    TCallbackBlock* FCallbackBlock = nullptr;
    std::string FProductName;
    uint32_t FDriverVersion = 0;
    uint8_t FTechnology = 0;
    uint16_t FVoices = 0;
    uint16_t FNotes = 0;
    uint16_t FChannelMask = 0;
    uint32_t FSupport = 0;
    int32_t FPosition = 0;
    TSongStrings FStrings;
    // What the strings sound: fret numbers count from the capo.
    TTuning FTuning = StandardTuning;
    uint8_t FCapo = 0;
    // The playback speed in percent: live bends, vibrato and short notes keep their real-time
    // lengths with it.
    int FSpeedPercent = 100;

private:
    // Keeps a device result code in FError and raises its text when it is not success.
    void Check(uint32_t result);
    TFretList& Strings(uint16_t stringNo);
    const TFretList& Strings(uint16_t stringNo) const;
    // Sends a channel message on the channel it names.
    void SendChannelMsg(TShortMsg message);

    std::unique_ptr<TPerformer> FPerformer;
};
