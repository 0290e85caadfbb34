/*
 * Checks that edits are not lost: the fret box a right-click opens over a label, the
 * Save/Discard/Cancel prompt raised by Exit, the close box and Open over a changed song, and undo
 * and redo of moves, edits, Load and Open. SetUp activates the window, lays a three-entry song and
 * writes other.slt for Open to read. Song() turns the store, the labels and the scroll bar into
 * text, so any change shows in one comparison. Keys go through the window handle: shortcuts such
 * as Ctrl+S and Ctrl+Z reach their actions, and what is typed in the fret box is committed before
 * they run.
 */
#include "FakeMidiService.h"
#include "Main.h"
#include "UiTest.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QWindow>

#include <deque>
#include <memory>

class NoLostWorkTest : public TWindowTest
{
    Q_OBJECT

    void SetUp() override
    {
        ActivateWindow();
        // The song holds fret 5 at 56 and fret 12 at 200 on string 3, and fret 0 at 120 on string
        // 1; DragAFret and the right-click tests use the label at 56, 326.
        LaySong(*Form, { { 56, 3, 5 }, { 200, 3, 12 }, { 120, 1, 0 } }, 400);
        // Opening this file leaves fret 1 at 8 on string 1, which the prompt test checks with
        // FretAt(1, 8).
        WriteAll(PathOf("other.slt"), "|8-1:|||||");
    }

    // Every entry of the store, every label and the scroll bar, as text to compare.
    QStringList Song() const
    {
        QStringList seen;
        for (const TFretEntry& entry : FretEntries(Form->Song().Strings))
            seen << QString("string %1: %2-%3")
                        .arg(entry.StringNo)
                        .arg(entry.Position)
                        .arg(entry.Fret);
        for (const TLabel* label : FretLabels(*Form))
            seen << QString("label at %1,%2: %3")
                        .arg(label->Left())
                        .arg(label->Top())
                        .arg(label->Caption());
        // Scroll position and range go last, so a replaced song is caught even when its entries
        // and labels look alike.
        seen << QString("scroll %1 of %2")
                    .arg(Form->ScrollBar->Position())
                    .arg(Form->ScrollBar->Max());
        return seen;
    }

    // Drags the label at 56 on string 3 by its grip point to 200 on string 2.
    void DragAFret()
    {
        TLabel* label = LabelAt(56, 326);
        QVERIFY(label);
        // The grip at (15, 5) inside the label, dropped at (215, 305), asks for a left of 200 and
        // a top near string 2's 302.
        Drag(label, QPoint(15, 5), QPoint(215, 305));
        QCOMPARE(FretAt(2, 200), QString("5"));
    }

    // Keys as the window system delivers them: to the focused control, shortcuts first.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // A box or dialog that was open may have kept the activation offscreen; the user is
        // back in the window.
        QApplication::setActiveWindow(Form.get());
        QTest::keyClick(Form->windowHandle(), key, modifiers);
    }

    void Type(const QString& text)
    {
        // Each character becomes a key click on the window handle, so it reaches whichever control
        // has the focus, here the fret box.
        for (const QChar c : text)
            QTest::keyClick(Form->windowHandle(), c.toLatin1());
    }

    // Removes the '&' mnemonic marks so menu texts compare as shown, such as "Undo Load".
    static QString Shown(const QAction* action) { return action->text().remove('&'); }

private slots:
    void aNumberTypedIntoTheBoxIsSavedByCtrlS()
    {
        Form->btnLoad->setFocus(); // the box takes the focus from whatever had it
        RightClick(LabelAt(56, 326));
        QVERIFY(Form->edtFret->hasFocus());
        // The box opens over the label with its fret selected, so a typed digit replaces it.
        QCOMPARE(Form->edtFret->selectedText(), QString("5"));
        Type("9");
        TFileDialogAnswers dialogs({ PathOf("song") });
        // Ctrl+S first commits the typed 9, so the file holds 56-9 and the label reads 9.
        Key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadAll(PathOf("song.slt")), QByteArray("|120-0:||200-12:56-9:|||"));
        QCOMPARE(LabelAt(56, 326)->Caption(), QString("9"));
        QCOMPARE(Form->edtFret->x(), -100);
        QVERIFY(!Form->edtFret->hasFocus());
        // Saving marks the undo stack clean although an edit was just made.
        QVERIFY(UndoSteps()->IsClean());
    }

    void enterCommitsAndEscapeChangesNothing()
    {
        TLabel* label = LabelAt(56, 326);
        RightClick(label);
        Type("7");
        // Return commits the typed text and parks the box at x -100.
        Key(Qt::Key_Return);
        QCOMPARE(label->Caption(), QString("7"));
        QCOMPARE(FretAt(3, 56), QString("7"));
        QCOMPARE(Form->edtFret->x(), -100);
        QVERIFY(!Form->edtFret->hasFocus());

        RightClick(label);
        Type("3");
        // Escape throws away the typed 3 and parks the box; only the committed edit counts as an
        // undo step.
        Key(Qt::Key_Escape);
        QCOMPARE(label->Caption(), QString("7"));
        QCOMPARE(FretAt(3, 56), QString("7"));
        QCOMPARE(Form->edtFret->x(), -100);
        QVERIFY(!Form->edtFret->hasFocus());
        QCOMPARE(UndoSteps()->Count(), size_t { 1 });

        // A text that is no number keeps the box open over its label.
        TBoxWatcher watcher;
        RightClick(label);
        Type("q");
        // The keypad Enter key also commits; text that is not a number brings one box and leaves
        // the fret at 7.
        Key(Qt::Key_Enter);
        QCOMPARE(watcher.Boxes.size(), size_t { 1 });
        QCOMPARE(watcher.Boxes[0].Text, QString("'q' is not a valid integer value."));
        QCOMPARE(Form->edtFret->geometry().topLeft(), QPoint(56, 326));
        QCOMPARE(FretAt(3, 56), QString("7"));
    }

    void aRightClickOnAnotherLabelKeepsWhatWasTyped()
    {
        TLabel* first = LabelAt(56, 326);
        TLabel* other = LabelAt(120, 278);
        RightClick(first);
        Type("8");
        // The right-click on another label first commits the 8 typed for the first one, then moves
        // the box over the new label with its 0 selected.
        RightClick(other);
        QCOMPARE(first->Caption(), QString("8"));
        QCOMPARE(FretAt(3, 56), QString("8"));
        QCOMPARE(Form->edtFret->geometry().topLeft(), QPoint(120, 278));
        QCOMPARE(Form->edtFret->selectedText(), QString("0"));
        QVERIFY(Form->edtFret->hasFocus());
    }

    void aCommitThatFailsStopsTheCommand()
    {
        DragAFret(); // something to undo
        RightClick(LabelAt(200, 326));
        Type("q");
        TBoxWatcher watcher;
        TFileDialogAnswers dialogs({ PathOf("other.slt") });
        const QStringList song = Song();
        // Each shortcut first tries to commit the q and stops after the box, so three boxes show,
        // no file dialog opens and the song stays as it was.
        for (const Qt::Key key : { Qt::Key_O, Qt::Key_S, Qt::Key_Z })
            Key(key, Qt::ControlModifier);
        QCOMPARE(watcher.Boxes.size(), size_t { 3 });
        QCOMPARE(watcher.Boxes[2].Text, QString("'q' is not a valid integer value."));
        QCOMPARE(dialogs.Shown, 0);
        QCOMPARE(Song(), song);
    }

    void clearBoardParksTheBox()
    {
        RightClick(LabelAt(56, 326));
        Form->ClearBoard();
        // ClearBoard parks the box at x -100 even while it is open over a label.
        QCOMPARE(Form->edtFret->x(), -100);
    }

    void thePromptsThreeAnswers_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        // Every command is paired with each answer; goesOn says whether the command still runs, as
        // it does after Save with a name or after Discard.
        QTest::addColumn<QString>("saveAs"); // empty: the save dialog is cancelled
        QTest::addColumn<bool>("goesOn");
        for (const char* command : { "Exit", "close box", "Open" }) {
            QTest::addRow("%s, Save", command)
                << command << int { QMessageBox::Save } << "saved" << true;
            QTest::addRow("%s, Save cancelled", command)
                << command << int { QMessageBox::Save } << "" << false;
            QTest::addRow("%s, Discard", command)
                << command << int { QMessageBox::Discard } << "" << true;
            QTest::addRow("%s, Cancel", command)
                << command << int { QMessageBox::Cancel } << "" << false;
        }
    }

    void thePromptsThreeAnswers()
    {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, goesOn);
        DragAFret();
        const QStringList changed = Song();

        TBoxWatcher watcher;
        QMessageBox::StandardButtons buttons;
        watcher.Answer = [&](QMessageBox& box) {
            buttons = box.standardButtons();
            box.button(QMessageBox::StandardButton(answer))->click();
        };
        // The file dialog answers are queued in the order asked: a save name only when Save is
        // answered (empty when cancelled), then other.slt for Open's own dialog.
        std::deque<QString> names;
        if (answer == QMessageBox::Save)
            names.push_back(saveAs.isEmpty() ? QString() : PathOf(saveAs));
        names.push_back(PathOf("other.slt"));
        TFileDialogAnswers dialogs(names);

        if (command == "Open") {
            Key(Qt::Key_O, Qt::ControlModifier);
            // Open replaces the song only when the prompt lets it go on; fret 1 at 8 on string 1
            // comes from other.slt.
            QCOMPARE(Song() != changed, goesOn);
            QCOMPARE(FretAt(1, 8), goesOn ? QString("1") : QString());
        } else {
            // Exit ends the event loop it runs in.
            QTimer::singleShot(0, [&] {
                // Runs inside qApp->exec(), because a completed Exit or close ends that loop.
                if (command == "Exit")
                    QTest::mouseClick(Form->btnExit, Qt::LeftButton);
                else
                    Form->windowHandle()->close();
                // A window still shown means the command was cancelled; exit(1) ends the loop so
                // that exec returns 1 rather than waiting.
                if (Form->isVisible())
                    qApp->exit(1);
            });
            QCOMPARE(qApp->exec(), goesOn ? 0 : 1);
            QCOMPARE(Form->isVisible(), !goesOn);
            if (!goesOn)
                QCOMPARE(Song(), changed);
        }
        QCOMPARE(watcher.Boxes.size(), size_t { 1 });
        QCOMPARE(watcher.Boxes[0].Caption, QString("Strumlet 1.0"));
        QCOMPARE(watcher.Boxes[0].Text,
            QString("The song has changes that are not saved. Save them first?"));
        QCOMPARE(buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        // The test expects "(missing)" from ReadAll unless Save was answered with a name and the
        // command went on; the saved file then holds the dragged fret 5 at 200.
        QCOMPARE(ReadAll(PathOf("saved.slt")),
            answer == QMessageBox::Save && goesOn ? QByteArray("|120-0:|200-5:|200-12:|||")
                                                  : QByteArray("(missing)"));
        // The title stays the same in all twelve rows.
        QCOMPARE(Form->windowTitle(), QString("Strumlet 1.0"));
    }

    void undoAndRedo_data()
    {
        QTest::addColumn<QString>("step");
        // Each row's text is the step name that the Undo and Redo menu items show.
        QTest::addRow("drag") << "Move Fret";
        QTest::addRow("edit") << "Edit Fret";
        QTest::addRow("Load") << "Load";
        QTest::addRow("Open") << "Open";
    }

    void undoAndRedo()
    {
        QFETCH(QString, step);
        // Load and Open replace the whole song and leave the stack clean; a move or an edit leaves
        // it changed.
        const bool replaces = step == "Load" || step == "Open";
        QVERIFY(!Form->mnuUndo->isEnabled());
        const QStringList before = Song();
        if (step == "Move Fret") {
            DragAFret();
        } else if (step == "Edit Fret") {
            RightClick(LabelAt(56, 326));
            Type("9");
            Key(Qt::Key_Return);
        } else if (step == "Load") {
            Form->edtInput->setPlainText(
                "e|--3--|\nB|-----|\nG|--0--|\nD|-----|\nA|-----|\nE|-----|");
            QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
        } else {
            TFileDialogAnswers dialogs({ PathOf("other.slt") });
            Key(Qt::Key_O, Qt::ControlModifier);
        }
        const QStringList after = Song();
        QVERIFY(after != before);
        QCOMPARE(UndoSteps()->IsClean(), replaces);
        QCOMPARE(Shown(Form->mnuUndo), "Undo " + step);
        if (replaces) {
            // Undo of a song's replacement stops playback and rewinds.
            QTest::mouseClick(Form->btnPlay, Qt::LeftButton);
            // Five ticks move the play line past 0, so the rewind on undo can be seen.
            Tick(5);
            QVERIFY(Form->Line->Left() > 0);
        }

        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Song(), before);
        QVERIFY(!Form->Timer.Enabled());
        QCOMPARE(Form->Line->Left(), 0);
        QCOMPARE(Shown(Form->mnuRedo), "Redo " + step);
        // Back to the song as it was laid out, or to the one the Load or Open replaced: neither
        // was changed since.
        QVERIFY(UndoSteps()->IsClean());
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Song(), after);
        Key(Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Shift+Z redoes like Ctrl+Y, bringing back the same song and the same clean state.
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Song(), after);
        QCOMPARE(UndoSteps()->IsClean(), replaces);
    }
};

STRUMLET_TEST_MAIN(NoLostWorkTest)
#include "NoLostWorkTest.moc"
