#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Song.h"
#include "SongNotes.h"
#include "Tuning.h"

// The file types a song can be exported to, by the output file's extension.
enum class TExportKind { Midi, Wave, TabText, Song };

// The kind for ".mid", ".wav", ".txt" or ".slt" (in any case). Throws Exception naming the file
// for any other name.
TExportKind ExportKindOf(const std::string& path);

// Told the fraction of an export done (0 to 1) every few milliseconds while a WAV file renders;
// returns false to cancel the export.
using TExportProgress = std::function<bool(double fraction)>;

// How an export ended.
enum class TExportResult { Written, Cancelled };

// The clicks a MIDI or WAV export adds (TPerformer::Metronome and CountIn).
struct TExportClicks
{
    bool Metronome = false;
    bool CountIn = false;
};

// Writes the song to path as kind, at the speed (in percent) for MIDI and audio, replacing the
// file only once all of it is written. A WAV file is rendered with the session's SoundFont
// (SessionSoundFonts: the chosen one, or the first of the system's that loads), its notes at the
// times of the MIDI file, and written as it renders, never held whole in memory; progress hears of
// it and may cancel it (the other kinds are quick and report nothing). Tab text and song files also
// carry the song's bar lines (TSong::Bars). Throws the program's exceptions; a failed or cancelled
// export leaves no file and an existing one as it was.
TExportResult ExportSong(const TSong& song, const std::string& path, TExportKind kind,
    int speedPercent, const TExportProgress& progress = {}, const TExportClicks& clicks = {});
