#include "SongDocument.h"

#include "Application.h"
#include "BoardGeometry.h"
#include "BoardTime.h"
#include "Errors.h"
#include "ExportProgress.h"
#include "FileIO.h"
#include "IntText.h"
#include "LoadProgress.h"
#include "SongFile.h"
#include "SongSource.h"

#include <QFile>
#include <QMessageBox>

#include <malloc.h>
#include <memory>
#include <new>
#include <utility>

namespace {

// What a command that ran out of memory says it could not do.
Exception NotEnoughMemory(const char* doing)
{
    return Exception(std::string("Not enough memory to ") + doing);
}

std::string LocalPath(const QString& fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

}

TSongDocument::TSongDocument(TMainState& state, TSongView& view, QObject* parent)
    : State(state)
    , View(view)
    , Steps(new TUndoSteps(parent))
{
    Steps->OnForget = [this] { ReleaseFreedMemory(); };
}

TSongDocument::~TSongDocument()
{
    // The steps outlive the document with the window, and forget theirs when they go.
    Steps->OnForget = nullptr;
}

void TSongDocument::Push(TSongCommand* step)
{
    Steps->Push(std::unique_ptr<TSongCommand>(step));
}

void TSongDocument::MarkClean()
{
    Steps->SetClean();
}

TLoadedTab TSongDocument::Load(QWidget* parent, std::string_view text, bool smart, bool repeats)
{
    TBoardSong previous = TakeSong();
    TLoadedTab loaded;
    try {
        ReadTabWithProgress(parent, text, smart, repeats, [&](TLoadedTab& read) {
            loaded = std::move(read);
            const int32_t scrollMax = ScrollMaxFor(ColumnPosition(loaded.Song.TotalLength));
            PutSong({ std::move(loaded.Song), scrollMax });
        });
    } catch (const std::bad_alloc&) {
        RestoreSong(std::move(previous));
        throw NotEnoughMemory("load the tablature");
    } catch (...) {
        // The board is cleared even so: undo brings back the song it held.
        SongReplaced("Load", std::move(previous));
        throw;
    }
    SongReplaced("Load", std::move(previous));
    return loaded;
}

void TSongDocument::Open(const QString& fileName)
{
    TSong song;
    try {
        song = ReadSongFile(LocalPath(fileName));
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory("open the song file");
    }
    const int32_t scrollMax = ScrollMaxFor(song.TotalLength);
    TBoardSong previous = TakeSong();
    try {
        PutSong({ std::move(song), scrollMax });
    } catch (const std::bad_alloc&) {
        RestoreSong(std::move(previous));
        throw NotEnoughMemory("open the song file");
    }
    SongReplaced("Open", std::move(previous));
}

std::string TSongDocument::ReadTabFile(const QString& fileName, bool* windows1252) const
{
    const std::string path = LocalPath(fileName);
    std::string bytes = ::ReadTabFile(path, windows1252);
    CheckTabLines(bytes, path);
    return bytes;
}

void TSongDocument::Save(const QString& fileName)
{
    std::string bytes;
    try {
        const TGuitar& guitar = *State.Guitar;
        bytes = WriteSong(guitar.FStrings, guitar.FTuning, guitar.FCapo, State.Bars);
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory("save the song");
    }
    WriteFileAtomically(LocalPath(fileName), bytes);
    MarkClean();
}

void TSongDocument::Export(
    QWidget* parent, const QString& fileName, TExportKind kind, int speedPercent) const
{
    // A cancelled export leaves nothing to say.
    ExportWithProgress(parent, *State.Guitar, LocalPath(fileName), kind, speedPercent, State.Bars);
}

bool TSongDocument::ConfirmDiscard(QWidget* parent, const std::function<bool()>& save) const
{
    if (!IsModified())
        return true;
    QMessageBox box(QMessageBox::Warning, Application().Title,
        "The song has changes that are not saved. Save them first?",
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save: {
        bool saved = false;
        Application().Dispatch([&] { saved = save(); });
        return saved;
    }
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void TSongDocument::ChangeTuning(const TTuning& tuning, uint8_t capo)
{
    const TTuning before = Tuning();
    const uint8_t beforeCapo = Capo();
    if (tuning == before && capo == beforeCapo)
        return;
    SetTuning(tuning, capo);
    Push(new TChangeTuningCommand(*this, before, beforeCapo, tuning, capo));
}

void TSongDocument::SetTuning(const TTuning& tuning, uint8_t capo)
{
    State.Guitar->FTuning = tuning;
    State.Guitar->FCapo = capo;
    if (OnTuningChanged)
        OnTuningChanged();
}

void TSongDocument::FretMoved(const TFretPlace& from, const TFretPlace& to)
{
    Push(new TMoveFretCommand(*this, from, to));
}

void TSongDocument::FretEdited(
    uint16_t stringNo, int32_t position, const QString& before, const QString& after)
{
    Push(new TEditFretCommand(*this, stringNo, position, before, after));
}

void TSongDocument::MoveFret(const TFretPlace& from, const TFretPlace& to)
{
    TGuitar& guitar = *State.Guitar;
    const int index = guitar.FindFret(from.StringNo, from.Position);
    int32_t position;
    std::string fretText;
    guitar.GetFret(from.StringNo, index, position, fretText);
    const TNoteMarks marks = guitar.GetMarks(from.StringNo, index);
    guitar.DeleteFret(from.StringNo, index);
    guitar.AddFret(
        to.Position, to.StringNo, static_cast<uint16_t>(StrToInt(fretText)), false, marks);
    View.MoveFretLabel(from, to);
}

void TSongDocument::SetFret(uint16_t stringNo, int32_t position, const QString& caption)
{
    // A caption is the text the entry's fret was last set from, so it gives the fret back.
    TGuitar& guitar = *State.Guitar;
    guitar.SetFretText(stringNo, guitar.FindFret(stringNo, position), caption.toStdString());
    View.SetFretCaption(stringNo, position, caption);
}

TBoardSong TSongDocument::TakeSong()
{
    TGuitar& guitar = *State.Guitar;
    TBoardSong song { { std::move(guitar.FStrings), State.TotalLength, guitar.FTuning, guitar.FCapo,
                          State.Bars },
        View.ScrollMax() };
    // Clearing the board empties the bar lines too, and repaints where they were.
    View.ClearSong();
    return song;
}

void TSongDocument::PutSong(TBoardSong song)
{
    TGuitar& guitar = *State.Guitar;
    guitar.FStrings = std::move(song.Song.Strings);
    State.TotalLength = song.Song.TotalLength;
    State.Bars = std::move(song.Song.Bars);
    View.ShowSong(song.ScrollMax);
    SetTuning(song.Song.Tuning, song.Song.Capo);
}

void TSongDocument::RestoreSong(TBoardSong previous)
{
    // The new song's labels and entries go first: they hold the memory the old song needs.
    View.ClearSong();
    PutSong(std::move(previous));
}

void TSongDocument::SongReplaced(const QString& step, TBoardSong previous)
{
    Push(new TReplaceSongCommand(*this, step, std::move(previous)));
    MarkClean();
    ReleaseFreedMemory();
}

void TSongDocument::ReleaseFreedMemory() const
{
    // The allocator keeps freed memory for the process unless asked to hand it back; a song
    // replaced or packed away leaves plenty of it.
    malloc_trim(0);
}
