/*
 * Keeps the six string-name boxes and the summary button in step with the document's tuning and
 * capo. It also turns a typed note name, or the dialog's choice, into a tuning change on the
 * document. Show repaints everything from the document and runs after every typed name, whether
 * the name was refused or applied.
 */
#include "TuningControls.h"

#include "Errors.h"
#include "SongDocument.h"
#include "TuningDialog.h"

TTuningControls::TTuningControls(
    QWidget& window, const std::array<TEdit*, 6>& names, TButton& summary, TSongDocument& document)
    : Window(window)
    , Names(names)
    , Summary(summary)
    , Document(document)
{ }

void TTuningControls::Show()
{
    const TTuning& tuning = Document.Tuning();
    // String numbers run from 1 to 6 and index the boxes and the tuning from 0; StringName and the
    // tool tip take the 1-based number.
    for (uint16_t s = 1; s <= Names.size(); ++s) {
        TEdit* box = Names[s - 1u];
        box->setText(QString::fromStdString(StringName(tuning, s)));
        box->setToolTip(QString("String %1: %2")
                            .arg(s)
                            .arg(QString::fromStdString(NoteName(tuning[s - 1u], true))));
        // Scrolls each box back to the start of its text.
        box->setCursorPosition(0);
    }
    Summary.setText(TuningSummary(tuning, Document.Capo()));
}

void TTuningControls::NameExit(uint16_t stringNo)
{
    TEdit* box = Names[stringNo - 1u];
    const std::string typed = box->text().trimmed().toStdString();
    const std::optional<TNoteName> name = ParseNoteName(typed);
    const std::optional<uint8_t> note = name ? NoteOnString(*name, stringNo) : std::nullopt;
    // Show runs before the throw so the box drops the refused text and shows the string's note
    // again.
    if (!note) {
        Show();
        throw Exception("'" + typed
            + "' is not a note name: type a letter A to G, then # or b and an octave if you like "
              "(F#, Eb3)");
    }
    TTuning tuning = Document.Tuning();
    tuning[stringNo - 1u] = *note;
    Document.ChangeTuning(tuning, Document.Capo());
    Show();
}

bool TTuningControls::NameKeyDown(uint16_t stringNo, int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        NameExit(stringNo);
        return true;
    }
    if (key == Qt::Key_Escape) {
        Show();
        return true;
    }
    return false;
}

void TTuningControls::ChooseInDialog()
{
    TTuningDialog dialog(&Window, Document.Tuning(), Document.Capo());
    // Cancel changes nothing, and OK with the same tuning and capo makes no undo step, because
    // ChangeTuning ignores it.
    if (dialog.exec() == QDialog::Accepted)
        Document.ChangeTuning(dialog.Tuning(), dialog.Capo());
}
