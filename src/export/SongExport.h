#pragma once

#include <string>

#include "SongNotes.h"
#include "Tuning.h"

class TGuitar;

// The file types a song can be exported to, by the output file's extension.
enum class TExportKind { Midi, Wave, TabText, Song };

// The kind for ".mid", ".wav", ".txt" or ".slt" (in any case). Throws Exception naming the file
// for any other name.
TExportKind ExportKindOf(const std::string& path);

// The song rendered as a WAV file (RenderWave) with the first General MIDI SoundFont that loads,
// its notes at the times of the MIDI file. Throws Exception.
std::string WriteWaveFile(const TSongStrings& strings, int speedPercent,
    const TTuning& tuning = StandardTuning, uint8_t capo = 0);

// Writes the song to path as kind, at the speed (in percent) for MIDI and audio, replacing the
// file only once all of it is written. Throws the program's exceptions; a failed export leaves no
// file and an existing one as it was.
void ExportSong(const TGuitar& song, const std::string& path, TExportKind kind, int speedPercent);
