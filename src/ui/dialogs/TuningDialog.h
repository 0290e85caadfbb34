#pragma once

#include "Tuning.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "Tuning and Capo": the six open strings (note and octave each), a list of common tunings that
// fills them in, and the capo. An octave outside 0 to 9, or a note above G9, is kept as typed and
// refused: a line says why, and OK waits until every string can sound.
class TTuningDialog : public QDialog
{
public:
    TTuningDialog(QWidget* parent, const TTuning& tuning, uint8_t capo);

    TTuning Tuning() const;
    uint8_t Capo() const;

    // Closes the dialog only when every string can sound.
    void accept() override;

private:
    void ShowTuning(const TTuning& tuning);
    // The list shows the common tuning the strings make, or "Other"; the refusal line and OK
    // follow the strings too.
    void FollowStrings();
    // Why the strings cannot be taken, naming the first string that cannot; "" when they can.
    QString Refused() const;

    QComboBox* Common;
    std::array<QComboBox*, 6> Notes {};
    std::array<QSpinBox*, 6> Octaves {};
    QSpinBox* CapoBox;
    QLabel* Refusal = nullptr;
    QPushButton* Ok = nullptr;
    bool Filling = false;
};

// A tuning's name as the window shows it: "Drop D", "Standard"; "" for one without a name.
QString TuningCaption(const TTuning& tuning);
// The bottom row's short text: "Drop D, capo 2", "Standard", "D A D G B D".
QString TuningSummary(const TTuning& tuning, uint8_t capo);
