/*
 * Builds the Tuning and Capo dialog and keeps its parts consistent. Each string is a note list
 * plus an octave box, and a change to either runs FollowStrings, which rechecks the strings, shows
 * or hides the refusal line, enables OK and points the common-tunings list at the matching tuning
 * or Other. Picking a common tuning writes it into the strings through ShowTuning, which silences
 * FollowStrings while it fills them and runs it once afterwards. Tuning turns note and octave back
 * into a note number as (octave + 1) * 12 + note index.
 */
#include "TuningDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr int NotesInOctave = 12;
// Octaves a string can be tuned in: C0 (12) to G9 (127).
constexpr int LowestOctave = 0;
constexpr int HighestOctave = 9;
constexpr int HighestNote = 127;

// An octave box that keeps a number typed outside the octaves it offers, sign and all, for the
// dialog to refuse, rather than changing it into one of them; its arrows keep to the octaves.
class TOctaveBox : public QSpinBox
{
public:
    explicit TOctaveBox(QWidget* parent)
        : QSpinBox(parent)
    {
        // The range is wide enough that a typed -3 or 12 stays in the box for Refused to name.
        setRange(-99, 99);
    }

    void stepBy(int steps) override
    {
        // Arrows land inside 0 to 9 even from an out-of-range value: from 12, one step up gives 9.
        // selectAll lets the next typed digit replace the value.
        setValue(std::clamp(value() + steps, LowestOctave, HighestOctave));
        selectAll();
    }

protected:
    StepEnabled stepEnabled() const override
    {
        // Greys each arrow at its end of 0 to 9; a value outside that range keeps only the arrow
        // pointing back towards it, so 12 can step down but not up.
        StepEnabled enabled = StepNone;
        if (value() > LowestOctave)
            enabled |= StepDownEnabled;
        if (value() < HighestOctave)
            enabled |= StepUpEnabled;
        return enabled;
    }
};

const char* const StringLabels[]
    = { "String 1 (high)", "String 2", "String 3", "String 4", "String 5", "String 6 (low)" };

}

QString TuningCaption(const TTuning& tuning)
{
    QString name = QString::fromUtf8(std::string(TuningName(tuning)));
    // Capitalises only the first letter, so a name "drop D" becomes "Drop D"; an unnamed tuning
    // stays empty.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

QString TuningSummary(const TTuning& tuning, uint8_t capo)
{
    QString text = TuningCaption(tuning);
    // An unnamed tuning falls back to its notes, and a capo of 0 adds nothing: "D A D G B D"
    // rather than "D A D G B D, capo 0".
    if (text.isEmpty())
        text = QString::fromStdString(TuningNotesText(tuning));
    if (capo > 0)
        text += QString(", capo %1").arg(capo);
    return text;
}

TTuningDialog::TTuningDialog(QWidget* parent, const TTuning& tuning, uint8_t capo)
    : QDialog(parent)
{
    setWindowTitle("Tuning and Capo");
    auto* form = new QFormLayout(this);
    Common = new QComboBox(this);
    for (const TNamedTuning& named : CommonTunings()) {
        QString caption = TuningCaption(named.Notes);
        // The lute entry alone also shows its notes beside its name.
        if (named.Name == "lute")
            caption += " (" + QString::fromStdString(TuningNotesText(named.Notes)) + ")";
        Common->addItem(caption);
    }
    // Other sits after every common tuning, at index CommonTunings().size(), which FollowStrings
    // selects when nothing matches.
    Common->addItem("Other");
    form->addRow("&Tuning", Common);
    for (size_t s = 0; s < Notes.size(); ++s) {
        auto* row = new QHBoxLayout;
        Notes[s] = new QComboBox(this);
        // Item index equals the note within the octave, so currentIndex adds straight into the
        // note number.
        for (int n = 0; n < NotesInOctave; ++n)
            Notes[s]->addItem(QString::fromStdString(NoteName(static_cast<uint8_t>(n), false)));
        Octaves[s] = new TOctaveBox(this);
        Octaves[s]->setAccessibleName(QString(StringLabels[s]) + " octave");
        row->addWidget(Notes[s]);
        row->addWidget(Octaves[s]);
        form->addRow(StringLabels[s], row);
        connect(Notes[s], &QComboBox::currentIndexChanged, this, [this] { FollowStrings(); });
        connect(Octaves[s], &QSpinBox::valueChanged, this, [this] { FollowStrings(); });
    }
    CapoBox = new QSpinBox(this);
    CapoBox->setRange(0, MaxCapo);
    // A capo of 0 shows as None.
    CapoBox->setSpecialValueText("None");
    CapoBox->setValue(capo);
    form->addRow("&Capo", CapoBox);
    Refusal = new QLabel(this);
    Refusal->setObjectName("Refusal");
    form->addRow(Refusal);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so FollowStrings can disable OK while the strings are refused.
    Ok = buttons->button(QDialogButtonBox::Ok);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Common, &QComboBox::activated, this, [this](int index) {
        // Other, the last item, leaves the strings as they are.
        if (index >= 0 && static_cast<size_t>(index) < CommonTunings().size())
            ShowTuning(CommonTunings()[static_cast<size_t>(index)].Notes);
    });
    ShowTuning(tuning);
}

void TTuningDialog::ShowTuning(const TTuning& tuning)
{
    // Filling stops the note and octave widgets' change signals from running FollowStrings on
    // half-set strings; it runs once at the end instead.
    Filling = true;
    for (size_t s = 0; s < Notes.size(); ++s) {
        // Note 12 is C0; every string of a saved song lies from there to 127.
        const int note = std::max<int>(tuning[s], NotesInOctave);
        // Note 64 gives index 64 % 12 = 4 and octave 64 / 12 - 1 = 4; any note below 12 shows as
        // index 0, octave 0.
        Notes[s]->setCurrentIndex(note % NotesInOctave);
        Octaves[s]->setValue(note / NotesInOctave - 1);
    }
    Filling = false;
    FollowStrings();
}

QString TTuningDialog::Refused() const
{
    for (size_t s = 0; s < Notes.size(); ++s) {
        const QString string = QString("String %1: ").arg(s + 1);
        const int octave = Octaves[s]->value();
        if (octave < LowestOctave || octave > HighestOctave)
            return string
                + QString("octave %1 is not one of %2 to %3")
                      .arg(octave)
                      .arg(LowestOctave)
                      .arg(HighestOctave);
        // Tested only once the octave is valid: octave 9 with index 8 gives 10 * 12 + 8 = 128,
        // above 127, while index 7 gives exactly 127.
        if ((octave + 1) * NotesInOctave + Notes[s]->currentIndex() > HighestNote)
            return string
                + QString("%1%2 lies above %3, the highest note")
                      .arg(Notes[s]->currentText())
                      .arg(octave)
                      .arg(QString::fromStdString(NoteName(HighestNote, true)));
    }
    return {};
}

void TTuningDialog::accept()
{
    // Refused is checked again here, not only through OK's enabled state, so a call to accept with
    // refused strings leaves the dialog open.
    if (Refused().isEmpty())
        QDialog::accept();
}

void TTuningDialog::FollowStrings()
{
    if (Filling)
        return;
    const QString refused = Refused();
    Refusal->setText(refused);
    Refusal->setVisible(!refused.isEmpty());
    Ok->setEnabled(refused.isEmpty());
    // Compared through the clamped tuning; when no common tuning matches, index ends at
    // common.size(), the Other item.
    const TTuning tuning = Tuning();
    const auto common = CommonTunings();
    size_t index = 0;
    while (index < common.size() && common[index].Notes != tuning)
        ++index;
    Common->setCurrentIndex(static_cast<int>(index));
}

TTuning TTuningDialog::Tuning() const
{
    TTuning tuning {};
    for (size_t s = 0; s < Notes.size(); ++s) {
        const int note = (Octaves[s]->value() + 1) * NotesInOctave + Notes[s]->currentIndex();
        // Clamped so a refused string still gives a note in 0 to 127: octave -99 gives 0.
        tuning[s] = static_cast<uint8_t>(std::clamp(note, 0, HighestNote));
    }
    return tuning;
}

uint8_t TTuningDialog::Capo() const
{
    return static_cast<uint8_t>(CapoBox->value());
}
