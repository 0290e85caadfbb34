/*
 * Exports a song to a file whose kind comes from its extension: ExportKindOf maps the lowercased
 * extension to a kind, and ExportSong builds the MIDI, tab-text or song-file bytes in memory and
 * writes them in one atomic step. WAV goes its own way. TSongWaveEvents turns the performer's
 * event stream into frame-stamped events as the render pulls them, and TFileSink streams the
 * rendered bytes into a TAtomicFile. That file is committed only after a render that was not
 * cancelled.
 */
#include "SongExport.h"

#include "Errors.h"
#include "FileIO.h"
#include "MidiFile.h"
#include "Performer.h"
#include "SongFile.h"
#include "SoundFonts.h"
#include "TabText.h"
#include "WaveRender.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

// Takes the text from the last dot, dot included, and lowercases it. It is empty when there is no
// dot or when the last dot lies before the last '/': "Song.MID" gives ".mid", "dir.x/song" gives
// "".
std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The song's performance at the frames of the audio file, at the same times as in the MIDI file,
// made as the render reaches it.
class TSongWaveEvents : public TWaveEvents
{
public:
    TSongWaveEvents(const TSong& song, int speedPercent, const TExportClicks& clicks)
        : Stream(Performance(song, speedPercent, clicks))
        , SpeedPercent(speedPercent)
        , Time(song.Time)
    { }
    // Converts the stream's last event time the same way as each event's time.
    int64_t LastFrame() const override { return FrameOf(Stream.LastTime()); }
    bool Next(TWaveEvent& event) override
    {
        TSongEvent songEvent {};
        if (!Stream.Next(songEvent))
            return false;
        // The message is passed on unchanged; only its time is turned into a frame.
        event = { FrameOf(songEvent.Time), songEvent.Message };
        return true;
    }

private:
    // Sets up the performer as the MIDI branch of ExportSong does, so both exports carry the same
    // clicks.
    static TSongEventStream Performance(
        const TSong& song, int speedPercent, const TExportClicks& clicks)
    {
        TPerformer performer(song);
        performer.Metronome = clicks.Metronome;
        performer.CountIn = clicks.CountIn;
        return performer.Events(speedPercent);
    }
    int64_t FrameOf(int64_t time) const
    {
        return EventTimeToFrame(Time, time, WaveSampleRate, SpeedPercent);
    }

    TSongEventStream Stream;
    const int SpeedPercent;
    const TSongTime Time;
};

// The WAV file's bytes straight into the file that takes the old one's place.
class TFileSink : public TWaveSink
{
public:
    explicit TFileSink(TAtomicFile& file)
        : File(file)
    { }
    void Append(std::string_view bytes) override { File.Append(bytes); }
    // Overwrites the bytes already appended at the start of the file.
    void ReplaceHeader(std::string_view header) override { File.WriteAt(0, header); }

private:
    TAtomicFile& File;
};

TExportResult ExportWave(const TSong& song, const std::string& path, int speedPercent,
    const TExportProgress& progress, const TExportClicks& clicks)
{
    TSongWaveEvents events(song, speedPercent, clicks);
    // The sink keeps a reference to the file, so the file is declared first and outlives it.
    TAtomicFile file(path);
    TFileSink sink(file);
    try {
        // A cancelled render returns before Commit, so the file is never committed.
        if (!RenderWave(events, SessionSoundFonts(), sink, progress))
            return TExportResult::Cancelled;
    } catch (const std::runtime_error& error) {
        // Rethrown with the same message as the program's Exception, the kind callers catch.
        throw Exception(error.what());
    }
    file.Commit();
    return TExportResult::Written;
}

}

TExportKind ExportKindOf(const std::string& path)
{
    const std::string extension = LowerExtension(path);
    // The whole extension must match: "song.mid.bak" gives ".bak" and throws.
    if (extension == ".mid")
        return TExportKind::Midi;
    if (extension == ".wav")
        return TExportKind::Wave;
    if (extension == ".txt")
        return TExportKind::TabText;
    if (extension == ".slt")
        return TExportKind::Song;
    throw Exception("Cannot tell the file type of '" + path
        + "': the name must end in .mid, .wav, .txt or .slt");
}

TExportResult ExportSong(const TSong& song, const std::string& path, TExportKind kind,
    int speedPercent, const TExportProgress& progress, const TExportClicks& clicks)
{
    // Checked before any work, for every kind, including those that ignore the speed.
    CheckSpeed(speedPercent);
    std::string bytes;
    switch (kind) {
    case TExportKind::Midi: {
        TPerformer performer(song);
        performer.Metronome = clicks.Metronome;
        performer.CountIn = clicks.CountIn;
        bytes = WriteMidiFile(performer, speedPercent);
        break;
    }
    case TExportKind::Wave:
        // WAV writes its own file while rendering, so it skips the in-memory buffer and the write
        // below.
        return ExportWave(song, path, speedPercent, progress, clicks);
    case TExportKind::TabText:
        bytes = WriteTabText(song);
        break;
    case TExportKind::Song:
        bytes = WriteSong(song);
        break;
    }
    // Written whole in one atomic step.
    WriteFileAtomically(path, bytes);
    return TExportResult::Written;
}
