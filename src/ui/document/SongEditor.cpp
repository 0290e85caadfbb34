#include "SongEditor.h"

#include "Errors.h"
#include "IntText.h"

#include <malloc.h>
#include <utility>

namespace {

// A board of at least this many entries leaves enough freed memory to hand back when cleared.
constexpr int LargeBoard = 10000;

// Empties the song's entries, length, bar lines and time; the tuning and capo stay.
void EmptySong(TSong& song)
{
    song.ClearFrets();
    song.TotalLength = 0;
    song.Bars.clear();
    song.Time = {};
}

}

TSongEditor::TSongEditor(TSong& song, std::function<void()> onTuningChanged)
    : Song(song)
    , OnTuningChanged(std::move(onTuningChanged))
{ }

void TSongEditor::MoveEntry(const TFretPlace& from, const TFretPlace& to)
{
    const int index = Song.FindFret(from.StringNo, from.Position);
    int32_t position;
    std::string fretText;
    Song.GetFret(from.StringNo, index, position, fretText);
    const auto fret = static_cast<uint16_t>(StrToInt(fretText));
    // The marks go with the note.
    const TNoteMarks marks = Song.GetMarks(from.StringNo, index);
    Song.DeleteFret(from.StringNo, index);
    try {
        Song.AddFret(to.Position, to.StringNo, fret, false, marks);
    } catch (const EListError&) {
        Song.AddFret(position, from.StringNo, fret, false, marks);
        throw;
    }
}

void TSongEditor::MoveFret(const TFretPlace& from, const TFretPlace& to)
{
    MoveEntry(from, to);
    View->MoveFretLabel(from, to);
}

void TSongEditor::SetFretText(uint16_t stringNo, int32_t position, const QString& text)
{
    Song.SetFretText(stringNo, Song.FindFret(stringNo, position), text.toStdString());
}

void TSongEditor::SetFret(uint16_t stringNo, int32_t position, const QString& caption)
{
    SetFretText(stringNo, position, caption);
    View->SetFretCaption(stringNo, position, caption);
}

void TSongEditor::SetTuning(const TTuning& tuning, uint8_t capo)
{
    Song.Tuning = tuning;
    Song.Capo = capo;
    if (OnTuningChanged)
        OnTuningChanged();
}

int64_t TSongEditor::EntryCount() const
{
    int64_t entries = 0;
    for (uint16_t stringNo = 1; stringNo <= Song.Strings.size(); ++stringNo)
        entries += Song.FretCount(stringNo);
    return entries;
}

TBoardSong TSongEditor::TakeSong()
{
    const int32_t scrollMax = View->ScrollMax();
    // The board repaints where the song's bar lines stood, so it clears before they go.
    View->ClearSong();
    TBoardSong song { std::move(Song), scrollMax };
    EmptySong(Song);
    Song.Tuning = song.Song.Tuning;
    Song.Capo = song.Song.Capo;
    return song;
}

void TSongEditor::PutSong(TBoardSong song)
{
    Song.Strings = std::move(song.Song.Strings);
    Song.TotalLength = song.Song.TotalLength;
    Song.Bars = std::move(song.Song.Bars);
    Song.Time = std::move(song.Song.Time);
    View->ShowSong(song.ScrollMax);
    SetTuning(song.Song.Tuning, song.Song.Capo);
}

void TSongEditor::ClearBoard()
{
    const int64_t entries = EntryCount();
    View->ClearBoard();
    EmptySong(Song);
    // The allocator keeps freed memory for the process unless asked to hand it back.
    if (entries >= LargeBoard)
        ReleaseFreedMemory();
}

void TSongEditor::ReleaseFreedMemory() const
{
    // The allocator keeps freed memory for the process unless asked to hand it back; a song
    // replaced or packed away leaves plenty of it.
    malloc_trim(0);
}
