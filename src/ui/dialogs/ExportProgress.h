#pragma once

#include "SongExport.h"

#include <cstdint>
#include <string>

class QWidget;

// An export expected to take longer than this many milliseconds shows its progress dialog; a
// quick one shows none.
constexpr int ExportProgressDelay = 400;

// Exports the song as ExportSong does, on a thread of its own, while the window keeps answering
// and, for a long export, a modal progress dialog over parent shows how far it has come, with
// Cancel. Gives Cancelled when the user cancelled: no file is written and an existing one stays
// as it was. The export's exceptions are thrown again here, on the window's thread. The song is
// copied first, so the window may change it meanwhile.
TExportResult ExportWithProgress(QWidget* parent, const TSong& song, const std::string& path,
    TExportKind kind, int speedPercent);
