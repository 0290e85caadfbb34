#pragma once

#include "Tuning.h"

#include <QDialog>

#include <array>

class QComboBox;
class QSpinBox;

// "Tuning and Capo": the six open strings (note and octave each), a list of common tunings that
// fills them in, and the capo.
class TTuningDialog : public QDialog
{
public:
    TTuningDialog(QWidget* parent, const TTuning& tuning, uint8_t capo);

    TTuning Tuning() const;
    uint8_t Capo() const;

private:
    void ShowTuning(const TTuning& tuning);
    // The list shows the common tuning the strings make, or "Other".
    void FollowStrings();

    QComboBox* Common;
    std::array<QComboBox*, 6> Notes {};
    std::array<QSpinBox*, 6> Octaves {};
    QSpinBox* CapoBox;
    bool Filling = false;
};

// A tuning's name as the window shows it: "Drop D", "Standard"; "" for one without a name.
QString TuningCaption(const TTuning& tuning);
// The bottom row's short text: "Drop D, capo 2", "Standard", "D A D G B D".
QString TuningSummary(const TTuning& tuning, uint8_t capo);
