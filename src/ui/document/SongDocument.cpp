/*
 * Holds the song model and routes every change through the editor, recording each change as an
 * undo step after it is done. Load and Open take the board's song out, put the new one in and keep
 * the old one in a replace step. When memory runs out they put the old song back directly. The new
 * song then counts as saved. The undo steps belong to the parent window, so the destructor unhooks
 * their callback.
 */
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
    // Turns the name into the bytes the local file system expects, for the file functions that
    // take a std::string path.
    return QFile::encodeName(fileName).toStdString();
}

}

TSongDocument::TSongDocument(QObject* parent)
    : Editor(Model,
        [this] {
            // OnTuningChanged may be unset, and then a tuning change tells nobody.
            if (OnTuningChanged)
                OnTuningChanged();
        })
    , Steps(new TUndoSteps(parent))
{
    // When steps are forgotten, the memory of the songs they held is released through the editor.
    Steps->OnForget = [this] { Editor.ReleaseFreedMemory(); };
    // qobject_cast gives null when parent is not a widget.
    Editor.SetWindow(qobject_cast<QWidget*>(parent));
}

TSongDocument::~TSongDocument()
{
    // The steps outlive the document with the window, and forget theirs when they go.
    Steps->OnForget = nullptr;
}

void TSongDocument::Push(TSongCommand* step)
{
    // The steps take ownership of the raw pointer.
    Steps->Push(std::unique_ptr<TSongCommand>(step));
}

void TSongDocument::MarkClean()
{
    Steps->SetClean();
}

TLoadedTab TSongDocument::Load(
    QWidget* parent, std::string_view text, bool smart, bool repeats, bool rhythm)
{
    // Taken before reading so the callback can put the new song in; on failure, previous either
    // goes back on the board or into the step.
    TBoardSong previous = Editor.TakeSong();
    TLoadedTab loaded;
    try {
        ReadTabWithProgress(parent, text, smart, repeats, rhythm, [&](TLoadedTab& read) {
            loaded = std::move(read);
            const int32_t scrollMax = ScrollMaxFor(ColumnPosition(loaded.Song.TotalLength));
            Editor.PutSong({ std::move(loaded.Song), scrollMax });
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
        // Read before the board is touched, so a throwing read leaves the song as it was.
        song = ReadSongFile(LocalPath(fileName));
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory("open the song file");
    }
    const int32_t scrollMax = ScrollMaxFor(song.TotalLength);
    TBoardSong previous = Editor.TakeSong();
    try {
        Editor.PutSong({ std::move(song), scrollMax });
    } catch (const std::bad_alloc&) {
        RestoreSong(std::move(previous));
        throw NotEnoughMemory("open the song file");
    }
    SongReplaced("Open", std::move(previous));
}

std::string TSongDocument::ReadTabFile(const QString& fileName, bool* windows1252) const
{
    const std::string path = LocalPath(fileName);
    // Qualified to reach the file function rather than this member.
    std::string bytes = ::ReadTabFile(path, windows1252);
    CheckTabLines(bytes, path);
    return bytes;
}

void TSongDocument::Save(const QString& fileName)
{
    std::string bytes;
    try {
        // The song is written to memory first, so running out of memory leaves the file untouched;
        // MarkClean is reached only when writing the file does not throw.
        bytes = WriteSong(Model);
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
    ExportWithProgress(parent, Model, LocalPath(fileName), kind, speedPercent);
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
        // saved stays false unless save runs and returns true.
        Application().Dispatch([&] { saved = save(); });
        return saved;
    }
    case QMessageBox::Discard:
        return true;
    // Cancel, or closing the box, keeps the song and tells the caller to stop.
    default:
        return false;
    }
}

void TSongDocument::ChangeTuning(const TTuning& tuning, uint8_t capo)
{
    const TTuning before = Tuning();
    const uint8_t beforeCapo = Capo();
    // The same tuning and capo means no change and no step.
    if (tuning == before && capo == beforeCapo)
        return;
    // The change comes first and the step second; a throw from the editor pushes nothing.
    Editor.SetTuning(tuning, capo);
    Push(new TChangeTuningCommand(Editor, before, beforeCapo, tuning, capo));
}

void TSongDocument::MoveFret(const TFretPlace& from, const TFretPlace& to)
{
    // The label already stands where it was dropped.
    Editor.MoveEntry(from, to);
    // A drop back on the same place records no step.
    if (to.StringNo != from.StringNo || to.Position != from.Position)
        Push(new TMoveFretCommand(Editor, from, to));
}

void TSongDocument::EditFret(
    uint16_t stringNo, int32_t position, const QString& before, const QString& after)
{
    // A throw for text that is no fret leaves before any step is pushed.
    Editor.SetFretText(stringNo, position, after);
    if (after != before)
        Push(new TEditFretCommand(Editor, stringNo, position, before, after));
}

void TSongDocument::ClearBoard()
{
    Editor.ClearBoard();
}

void TSongDocument::RestoreSong(TBoardSong previous)
{
    // The new song's labels and entries go first: they hold the memory the old song needs.
    Editor.TakeSong();
    Editor.PutSong(std::move(previous));
}

void TSongDocument::SongReplaced(const QString& step, TBoardSong previous)
{
    Push(new TReplaceSongCommand(Editor, step, std::move(previous)));
    // Push comes before MarkClean, so the state after the new step is the clean one.
    MarkClean();
    Editor.ReleaseFreedMemory();
}
