#pragma once

#include "Forms.h"

#include <array>

class TSongDocument;

// The song's tuning and capo in the window: the string-name boxes beside the board, which take
// a typed note name, the short text on the bottom row, and the Tuning and Capo dialog it opens.
class TTuningControls
{
public:
    TTuningControls(QWidget& window, const std::array<TEdit*, 6>& names, TButton& summary,
        TSongDocument& document);

    // Shows the song's tuning and capo.
    void Show();
    // A typed name is applied: a name that is no note shows the error box and the box shows
    // the string's note again.
    void NameExit(uint16_t stringNo);
    // Enter applies the name as leaving the box does; Escape puts the string's note back.
    bool NameKeyDown(uint16_t stringNo, int key);
    // Opens the dialog; OK applies what it holds.
    void ChooseInDialog();

private:
    QWidget& Window;
    std::array<TEdit*, 6> Names;
    TButton& Summary;
    TSongDocument& Document;
};
