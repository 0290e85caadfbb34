#pragma once

#include "SongSource.h"

#include <cstddef>
#include <functional>
#include <string_view>

class QWidget;

// Tab text of at least this many bytes is read on a thread of its own; a shorter one is read at
// once, well within what feels instant.
constexpr size_t ReadAsideSize = size_t { 1 } << 20;
// A reading that takes longer than this many milliseconds shows its dialog.
constexpr int ReadProgressDelay = 400;

// Reads tab text as LoadTablature does, then gives what it read to place, on the window's
// thread. A long text is read on a thread of its own while the window keeps painting and its
// timers keep running; the user's input waits until place is done, under the wait cursor, and a
// reading that goes on shows a modal dialog over parent saying so, which stays while place runs.
// The reading's exceptions are thrown again here, on the window's thread.
void ReadTabWithProgress(QWidget* parent, std::string_view text, bool smart, bool repeats,
    bool rhythm, const std::function<void(TLoadedTab&)>& place);
