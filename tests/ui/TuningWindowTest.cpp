/*
 * UI tests of the tuning and capo on the main window. They cover the six string-name boxes, the
 * short text on the tuning button, the Tuning and Capo dialog, undo, save and open, and the MIDI
 * keys sent during playback. Playback is stepped by hand: the timer is disabled and ticked a fixed
 * number of times, and note-on messages are picked from the fake service's log. The modal dialog
 * is answered by a 5 ms QTimer. It fires inside the dialog's own event loop while the click that
 * opened it has not yet returned, which is why answered can be checked straight after that click.
 */
#include "FakeMidiService.h"
#include "Main.h"
#include "TuningDialog.h"
#include "UiTest.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <vector>

// A drop-D tab with a capo: the open low string and fret 8 on it.
const char* const DropDTab = "Tuning: D A D G B E\n"
                             "Capo 2\n"
                             "\n"
                             "e|-------|\n"
                             "B|-------|\n"
                             "G|-------|\n"
                             "D|-------|\n"
                             "A|-------|\n"
                             "D|-0---8-|\n";

// The tuning and capo in the window: the string names beside the board, the short text on the
// bottom row, the dialog, undo, and the pitches that sound.
class TuningWindowTest : public TWindowTest
{
    Q_OBJECT

    void SmartLoad(const char* text)
    {
        // This click ticks Smart reading only if the box starts unchecked, as it does in a new
        // window.
        QTest::mouseClick(Form->chkSmart, Qt::LeftButton, {}, QPoint(8, 8));
        // A column each: the notes sound at the times the checks wait for.
        Form->chkRhythm->setChecked(false);
        Form->edtInput->setPlainText(text);
        QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
    }

    QStringList Names() const
    {
        QStringList names;
        // Edit1 is string 1 (high) and Edit6 string 6 (low), so Names() lists the strings from
        // high to low, and Tuning[n - 1] belongs to Editn.
        for (const TEdit* edit :
            { Form->Edit1, Form->Edit2, Form->Edit3, Form->Edit4, Form->Edit5, Form->Edit6 })
            names << edit->text();
        return names;
    }

    // The keys of the notes that sound while playback runs over the first positions.
    std::vector<int> KeysPlayed(int ticks)
    {
        // Earlier calls are cleared, so only this playback's messages are counted.
        Service->Calls.clear();
        Form->btnPlayClick();
        // With the timer off, only the Tick calls below move playback, one step each.
        Form->Timer.SetEnabled(false);
        for (int i = 0; i < ticks; ++i)
            Form->Timer.Tick();
        std::vector<int> keys;
        // A note-on has 0x9 in the high nibble of its status byte, the lowest byte. Its key is
        // bits 8 to 14.
        for (uint32_t message : Service->Messages())
            if ((message & 0xF0) == 0x90)
                keys.push_back(static_cast<int>((message >> 8) & 0x7F));
        return keys;
    }

    void TypeName(TEdit* box, const QString& name)
    {
        box->setFocus();
        // Selecting all first means the typed name replaces the old one; Return then commits it.
        box->selectAll();
        QTest::keyClicks(box, name);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Types octaves and a note in the open dialog through its keys, then closes it with Enter.
    static void TypeIntoDialog(TTuningDialog* dialog)
    {
        // Refusal is the label where the dialog gives the reason it will not accept.
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QLabel* refusal = dialog->findChild<QLabel*>("Refusal");
        QVERIFY(refusal);
        const auto octave = [dialog](const QString& string) {
            // Each octave spin box is found by its accessible name, such as "String 6 (low)
            // octave".
            for (QSpinBox* box : dialog->findChildren<QSpinBox*>())
                if (box->accessibleName() == string + " octave")
                    return box;
            return static_cast<QSpinBox*>(nullptr);
        };
        QSpinBox* low = octave("String 6 (low)");
        QSpinBox* high = octave("String 1 (high)");
        QVERIFY(low && high);
        const auto type = [](QWidget* box, const QString& text) {
            box->setFocus();
            // Ctrl+A selects the spin box's whole text, so the keys typed next replace it.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, text);
        };
        // An octave the box does not offer stays as typed, and OK waits for one it does.
        for (const QString typed : { "-5", "12", "-1", "10" }) {
            type(low, typed);
            QCOMPARE(low->text(), typed);
            QVERIFY(!ok->isEnabled());
            QCOMPARE(refusal->text(), "String 6: octave " + typed + " is not one of 0 to 9");
            QTest::keyClick(low, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
        }
        type(low, "1");
        QVERIFY(ok->isEnabled());
        QCOMPARE(refusal->text(), QString());
        // B9 lies above G9, the highest note there is.
        QComboBox* highNote = dialog->findChildren<QComboBox*>().at(1);
        highNote->setFocus();
        QTest::keyClick(highNote, Qt::Key_B);
        QCOMPARE(highNote->currentText(), QString("B"));
        type(high, "9");
        QVERIFY(!ok->isEnabled());
        // G9 is MIDI key 127, the highest there is; B9 would be 131.
        QCOMPARE(refusal->text(), QString("String 1: B9 lies above G9, the highest note"));
        QTest::keyClick(high, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        // B8 is key 119, within range, so OK is enabled again and Return accepts the dialog.
        type(high, "8");
        QVERIFY(ok->isEnabled());
        QTest::keyClick(high, Qt::Key_Return);
    }

    // An active window is needed for typing into the boxes and for the Ctrl+Z shortcut.
    void SetUp() override { ActivateWindow(); }

private slots:
    void standardAtStart()
    {
        QCOMPARE(Names(), (QStringList { "E", "B", "G", "D", "A", "E" }));
        QCOMPARE(Form->btnTuning->text(), QString("Standard"));
        QCOMPARE(Form->mnuSong->title(), QString("&Song"));
        QCOMPARE(Form->mnuTuning->text(), QString("Tuning and Capo..."));
        QCOMPARE(Form->mnuTuning->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    }

    void smartLoadTakesTheTuningAndCapoAndTheyAreHeard()
    {
        SmartLoad(DropDTab);
        QCOMPARE(Names(), (QStringList { "E", "B", "G", "D", "A", "D" }));
        QCOMPARE(Form->btnTuning->text(), QString("Drop D, capo 2"));
        QVERIFY(Form->lblReadNote->text().contains("tuning D A D G B E (drop D), capo 2"));
        // D2 (38) and fret 8 (B-flat 2, 46), both two semitones up for the capo.
        QCOMPARE(KeysPlayed(6 * 8 + 1), (std::vector<int> { 40, 48 }));
        // Undoing the Load brings back standard tuning.
        QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Form->btnTuning->text(), QString("Standard"));
    }

    void plainLoadKeepsStandardTuning()
    {
        // Without Smart reading, the Tuning and Capo lines are not taken up.
        Form->edtInput->setPlainText(DropDTab);
        QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
        QCOMPARE(Form->btnTuning->text(), QString("Standard"));
    }

    void aTypedNameRetunesTheStringAsAStepToUndo()
    {
        SmartLoad("e|-----|\nB|-----|\nG|-----|\nD|-----|\nA|-----|\nE|-0---|\n");
        QVERIFY(UndoSteps()->IsClean());
        // A lower-case name is accepted, is shown in capitals, and sets string 6 to 38, which is
        // D2.
        TypeName(Form->Edit6, "d");
        QCOMPARE(Form->Song().Tuning[5], uint8_t { 38 });
        QCOMPARE(Form->Edit6->text(), QString("D"));
        QCOMPARE(Form->btnTuning->text(), QString("Drop D"));
        QCOMPARE(Form->mnuUndo->text(), QString("&Undo Change Tuning"));
        QVERIFY(!UndoSteps()->IsClean());
        // Sixteen ticks reach x = 16, the open string's column, which now sounds key 38.
        QCOMPARE(KeysPlayed(2 * 8), (std::vector<int> { 38 }));
        // The next notes sound the new pitch while playing.
        TypeName(Form->Edit6, "C2");
        QCOMPARE(Form->Song().Tuning[5], uint8_t { 36 });
        Form->mnuUndo->trigger();
        // Two undos take back both renamings, C2 (36) and then D, back to E2 (40) and an undo
        // stack with no changes.
        Form->mnuUndo->trigger();
        QCOMPARE(Form->Edit6->text(), QString("E"));
        QCOMPARE(Form->Song().Tuning[5], uint8_t { 40 });
        QVERIFY(UndoSteps()->IsClean());
    }

    void aNameThatIsNoNoteIsRefusedAndTheBoxRestored()
    {
        TBoxWatcher boxes;
        // The refused name leaves a message box, the old name G, the standard tuning and no undo
        // step.
        TypeName(Form->Edit3, "X");
        QTRY_COMPARE(boxes.Boxes.size(), size_t { 1 });
        QVERIFY(boxes.Boxes[0].Text.startsWith("'X' is not a note name"));
        QCOMPARE(Form->Edit3->text(), QString("G"));
        QCOMPARE(Form->Song().Tuning, StandardTuning);
        QVERIFY(UndoSteps()->IsClean());
    }

    void theDialogSetsTuningAndCapo()
    {
        // Answers the dialog when it opens: lute tuning from the list, capo 3.
        QTimer answer;
        answer.setInterval(5);
        bool answered = false;
        // The timer keeps firing, so answered stops it from handling the dialog a second time.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<TTuningDialog*>(QApplication::activeModalWidget());
            if (!dialog || answered)
                return;
            answered = true;
            auto* list = dialog->findChildren<QComboBox*>().front();
            QCOMPARE(list->currentText(), QString("Standard"));
            list->setCurrentIndex(list->findText("Lute (E A D F# B E)"));
            // setCurrentIndex does not emit activated, the signal of a user's choice, so it is
            // emitted here for the dialog to apply the preset.
            emit list->activated(list->currentIndex());
            // The last spin box is taken as the capo.
            auto* capo = dialog->findChildren<QSpinBox*>().back();
            capo->setValue(3);
            dialog->accept();
        });
        answer.start();
        QTest::mouseClick(Form->btnTuning, Qt::LeftButton);
        QVERIFY(answered);
        // The lute preset E A D F# B E gives these keys from string 1 down; string 3 is F#4, key
        // 54, which is why Edit3 shows F#.
        QCOMPARE(Form->Song().Tuning, (TTuning { 64, 59, 54, 50, 45, 40 }));
        QCOMPARE(Form->Song().Capo, uint8_t { 3 });
        QCOMPARE(Form->Edit3->text(), QString("F#"));
        QCOMPARE(Form->btnTuning->text(), QString("Lute, capo 3"));
        QCOMPARE(Form->mnuUndo->text(), QString("&Undo Change Tuning"));
    }

    void theDialogTakesOnlyOctavesItOffersAndNotesThatCanSound()
    {
        bool answered = false;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<TTuningDialog*>(QApplication::activeModalWidget());
            if (!dialog || answered)
                return;
            answered = true;
            TypeIntoDialog(dialog);
            // A failed check leaves the dialog open: close it, so the test goes on.
            if (dialog->isVisible())
                dialog->reject();
        });
        answer.start();
        QTest::mouseClick(Form->btnTuning, Qt::LeftButton);
        QVERIFY(answered);
        // B8 and E1.
        QCOMPARE(Form->Song().Tuning, (TTuning { 119, 59, 55, 50, 45, 28 }));
    }

    void tuningAndCapoGoThroughSaveAndOpen()
    {
        SmartLoad(DropDTab);
        const QString path = PathOf("drop.slt");
        // The save dialog is answered with this path, and so is the open dialog later on.
        AnswerDialogWith(path);
        Form->mnuSave->trigger();
        Form->edtInput->setPlainText(
            "e|--3--|\nB|-----|\nG|-----|\nD|-----|\nA|-----|\nE|-----|\n");
        // A plain Load of other text brings back standard tuning, so the reopened file must be
        // what restores drop D and capo 2.
        QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
        QCOMPARE(Form->btnTuning->text(), QString("Standard"));
        AnswerDialogWith(path);
        Form->mnuOpen->trigger();
        QCOMPARE(Form->btnTuning->text(), QString("Drop D, capo 2"));
        QCOMPARE(Names(), (QStringList { "E", "B", "G", "D", "A", "D" }));
    }
};

STRUMLET_TEST_MAIN(TuningWindowTest)
#include "TuningWindowTest.moc"
