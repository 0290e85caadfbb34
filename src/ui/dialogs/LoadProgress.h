#pragma once

#include "SongSource.h"

#include <QProgressDialog>

#include <cstddef>
#include <functional>
#include <string_view>

class QWidget;

// Tab text of at least this many bytes is read on a thread of its own; a shorter one is read at
// once, well within what feels instant.
constexpr size_t ReadAsideSize = size_t { 1 } << 20;
// A reading that takes longer than this many milliseconds shows its dialog.
constexpr int ReadProgressDelay = 400;

// Work on a large song that keeps the window answering while it lasts: the wait cursor is up and
// the user's input waits; what Run is given goes on a thread of its own while the window paints
// and its timers run; from ReadProgressDelay milliseconds on, a modal dialog over parent says
// what goes on, and it stays until the object goes, also over what the window's thread does.
class TWorkAside
{
public:
    TWorkAside(QWidget* parent, const QString& label);
    ~TWorkAside();
    TWorkAside(const TWorkAside&) = delete;
    TWorkAside& operator=(const TWorkAside&) = delete;

    // Runs work on a thread of its own and comes back once it is done; its exceptions are thrown
    // again here.
    void Run(const std::function<void()>& work);
    // Says label in the dialog from now on, at once where it shows.
    void Say(const QString& label);

private:
    QProgressDialog Dialog;
};

// Reads tab text as LoadTablature does, then gives what it read to place, on the window's
// thread. A long text is read on a thread of its own while the window keeps painting and its
// timers keep running; the user's input waits until place is done, under the wait cursor, and a
// reading that goes on shows a modal dialog over parent saying so, which stays while place runs.
// The reading's exceptions are thrown again here, on the window's thread.
void ReadTabWithProgress(QWidget* parent, std::string_view text, bool smart, bool repeats,
    bool rhythm, const std::function<void(TLoadedTab&)>& place);
