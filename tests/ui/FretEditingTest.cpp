#include "FakeMidiService.h"
#include "Main.h"
#include "UiTest.h"

#include <memory>
#include <stdexcept>

class FretEditingTest : public TWindowTest
{
    Q_OBJECT

    void SetUp() override
    {
        ActivateWindow();
        LaySong(*Form, { { 56, 3, 5 }, { 200, 3, 12 }, { 120, 1, 0 } }, 400);
    }

    int EntryCount() const { return static_cast<int>(FretEntries(Form->Song().Strings).size()); }

    // Click into the fret box, type, and leave it with Tab.
    void TypeIntoFretBox(const QString& text)
    {
        // A message box may have taken the activation; the user clicks back into the window.
        QApplication::setActiveWindow(Form.get());
        QTest::mouseClick(Form->edtFret, Qt::LeftButton);
        QVERIFY(Form->edtFret->hasFocus());
        QTest::keyClick(Form->edtFret, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Form->edtFret, text);
        QTest::keyClick(Form->edtFret, Qt::Key_Tab);
    }

private slots:
    void stringBands_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("stringNo");
        const int table[][2] = { { -500, 1 }, { 284, 1 }, { 285, 2 }, { 314, 2 }, { 315, 3 },
            { 339, 3 }, { 340, 4 }, { 359, 4 }, { 360, 5 }, { 379, 5 }, { 380, 6 }, { 900, 6 } };
        for (const auto& row : table)
            QTest::addRow("%d", row[0]) << row[0] << row[1];
    }

    void stringBands()
    {
        QFETCH(int, top);
        QFETCH(int, stringNo);
        QCOMPARE(int { StringBand(top) }, stringNo);
    }

    void dragToAnotherStringAndPlace()
    {
        TLabel* label = LabelAt(56, 326);
        QVERIFY(label);
        // The label's point (15, 5) comes under the pointer: Left 200, Top 300, string 2.
        Drag(label, QPoint(15, 5), QPoint(215, 305));
        QCOMPARE(label->BoundsRect(), QRect(200, 300, 30, 13));
        QCOMPARE(label->Caption(), QString("5"));
        QCOMPARE(FretAt(3, 56), QString());
        QCOMPARE(FretAt(2, 200), QString("5"));
        QCOMPARE(EntryCount(), 3);
        QVERIFY(!Form->Dragging);
        QCOMPARE(int { Form->DownString }, 3);
        QCOMPARE(int { Form->UpString }, 2);

        // Dropped between the bars, it is found again by the same bands.
        Drag(label, QPoint(15, 5), QPoint(415, 345)); // Top 340: string 4
        QCOMPARE(FretAt(4, 400), QString("5"));
        QCOMPARE(FretAt(2, 200), QString());
    }

    void plainClicksPutTheEntryBack()
    {
        TLabel* label = LabelAt(56, 326);
        // The slightest move brings the grip point (15, 5) under the pointer.
        Drag(label, QPoint(4, 4), QPoint(61, 330));
        QCOMPARE(label->BoundsRect().topLeft(), QPoint(46, 325));
        QCOMPARE(FretAt(3, 46), QString("5"));
        QCOMPARE(EntryCount(), 3);

        // A middle click neither drags nor opens the box, but re-adds the entry.
        Form->Dragging = true;
        QTest::mouseClick(Form->Surface(), Qt::MiddleButton, {}, label->BoundsRect().center());
        QVERIFY(!Form->Dragging);
        QCOMPARE(label->BoundsRect().topLeft(), QPoint(46, 325));
        QCOMPARE(FretAt(3, 46), QString("5"));
        QCOMPARE(Form->edtFret->x(), -100);
    }

    void pressAndReleaseOnAScrolledBoard()
    {
        Form->ScrollBar->setValue(40);
        TLabel* label = LabelAt(16, 326);
        QVERIFY(label);
        QTest::mouseClick(
            Form->Surface(), Qt::LeftButton, {}, QPoint(31, 331)); // grip point: no jump
        QCOMPARE(Form->DownIndex, Form->Song().FindFret(3, 56));
        QCOMPARE(label->Left(), 16);
        QCOMPARE(FretAt(3, 56), QString("5"));
        QCOMPARE(EntryCount(), 3);
    }

    void rightClickThenTypeAndTabAway()
    {
        TLabel* label = LabelAt(56, 326);
        RightClick(label);
        QCOMPARE(Form->edtFret->geometry(), QRect(56, 326, 30, 13));
        QCOMPARE(Form->edtFret->text(), QString("5"));
        QCOMPARE(Form->edtFret->selectedText(), QString("5"));
        QVERIFY(Form->edtFret->hasFocus());
        QCOMPARE(Form->EditLabelIndex, label->ComponentIndex());
        QCOMPARE(FretAt(3, 56), QString("5"));

        TypeIntoFretBox("07");
        QCOMPARE(label->Caption(), QString("07"));
        QCOMPARE(FretAt(3, 56), QString("7"));
        QCOMPARE(Form->edtFret->x(), -100);
        QVERIFY(Form->btnReset->hasFocus());
    }

    void badTextKeepsTheBoxOpen()
    {
        TLabel* label = LabelAt(56, 326);
        RightClick(label);
        TBoxWatcher watcher;
        TypeIntoFretBox("q");
        QCOMPARE(watcher.Boxes.size(), size_t { 1 });
        QCOMPARE(watcher.Boxes[0].Text, QString("'q' is not a valid integer value."));
        QCOMPARE(label->Caption(), QString("5"));
        QCOMPARE(FretAt(3, 56), QString("5"));
        QCOMPARE(Form->edtFret->geometry().topLeft(), QPoint(56, 326));
        QCOMPARE(Form->edtFret->text(), QString("q"));

        TypeIntoFretBox("9"); // the next exit tries again
        QCOMPARE(label->Caption(), QString("9"));
        QCOMPARE(FretAt(3, 56), QString("9"));
    }

    void aDuplicateDropLosesNothing()
    {
        TLabel* label = LabelAt(56, 326);
        TBoxWatcher watcher;
        Drag(label, QPoint(15, 5), QPoint(215, 331)); // onto the entry at 200
        QCOMPARE(watcher.Boxes.size(), size_t { 1 });
        QCOMPARE(watcher.Boxes[0].Text, QString("String list does not allow duplicates."));
        QCOMPARE(label->BoundsRect().topLeft(), QPoint(56, 326));
        QCOMPARE(FretAt(3, 56), QString("5"));
        QCOMPARE(FretAt(3, 200), QString("12"));
        QCOMPARE(EntryCount(), 3);
        QVERIFY(!Form->Dragging);
    }

    void aReleaseThatGoesAstrayEndsTheDrag_data()
    {
        QTest::addColumn<bool>("box");
        QTest::newRow("an error box takes the release") << true;
        QTest::newRow("another window takes it") << false;
    }

    // The release of a drag lands elsewhere: the dragged label goes back, the song keeps it where
    // it was, and the next drag moves the label pressed.
    void aReleaseThatGoesAstrayEndsTheDrag()
    {
        QFETCH(bool, box);
        TLabel* first = LabelAt(56, 326);
        TLabel* second = LabelAt(200, 326);
        QVERIFY(first && second);
        TBoxWatcher watcher;
        QTest::mousePress(
            Form->Surface(), Qt::LeftButton, {}, first->BoundsRect().topLeft() + QPoint(15, 5));
        QTest::mouseMove(Form->Surface(), QPoint(115, 305));
        QCOMPARE(first->BoundsRect().topLeft(), QPoint(100, 300));
        if (box) {
            // As a failing play tick shows it; the user lets go over the box, then answers it.
            watcher.Answer = [](QMessageBox& shown) {
                QTest::mouseRelease(&shown, Qt::LeftButton);
                shown.accept();
            };
            Application().Dispatch([] { throw std::runtime_error("No sound"); });
            QCOMPARE(watcher.Boxes.size(), size_t { 1 });
        } else {
            QWidget other;
            other.resize(100, 100);
            other.show();
            QApplication::setActiveWindow(&other);
            QTest::mouseRelease(&other, Qt::LeftButton);
            QApplication::setActiveWindow(Form.get());
        }
        QCOMPARE(first->BoundsRect().topLeft(), QPoint(56, 326));
        QVERIFY(!Form->Dragging);

        Drag(second, QPoint(15, 5), QPoint(415, 345)); // Top 340: string 4
        QCOMPARE(watcher.Boxes.size(), size_t { box ? 1U : 0U });
        QCOMPARE(first->BoundsRect().topLeft(), QPoint(56, 326));
        QCOMPARE(second->BoundsRect().topLeft(), QPoint(400, 340));
        QCOMPARE(FretAt(3, 56), QString("5"));
        QCOMPARE(FretAt(3, 200), QString());
        QCOMPARE(FretAt(4, 400), QString("12"));
        QCOMPARE(EntryCount(), 3);
    }

    void aDropLeftOfTheBoardStartGoesBack()
    {
        TLabel* label = LabelAt(56, 326);
        TBoxWatcher watcher;
        Drag(label, QPoint(15, 5), QPoint(5, 400)); // Left -10, string 6
        QVERIFY(watcher.Boxes.empty());
        QCOMPARE(label->BoundsRect().topLeft(), QPoint(56, 326));
        QCOMPARE(FretAt(3, 56), QString("5"));
        QCOMPARE(Form->Song().FretCount(6), 0);

        // On a scrolled board a Left below 0 is still a position of the song.
        Form->ScrollBar->setValue(40);
        Drag(label, QPoint(15, 5), QPoint(5, 331)); // Left -10, position 30
        QCOMPARE(FretAt(3, 30), QString("5"));
    }

    void theCommitBelongsToTheLabelTheBoxWasOpenedOver()
    {
        TLabel* first = LabelAt(56, 326);
        TLabel* other = LabelAt(120, 278);
        RightClick(first);
        QTest::mouseClick(
            Form->Surface(), Qt::LeftButton, {}, QPoint(135, 283)); // press another label
        TypeIntoFretBox("9");
        QCOMPARE(first->Caption(), QString("9"));
        QCOMPARE(FretAt(3, 56), QString("9"));
        QCOMPARE(other->Caption(), QString("0"));
        QCOMPARE(FretAt(1, 120), QString("0"));

        // After the board was laid out anew, the box is just parked.
        RightClick(LabelAt(200, 326));
        Form->ClearBoard();
        Form->ArrangeSong([](TSong& song) { song.AddFret(200, 3, 1, false); });
        Form->ShowFrets();
        TBoxWatcher watcher;
        TypeIntoFretBox("4");
        QVERIFY(watcher.Boxes.empty());
        QCOMPARE(FretAt(3, 200), QString("1"));
        QCOMPARE(LabelAt(200, 326)->Caption(), QString("1"));
        QCOMPARE(Form->edtFret->x(), -100);
    }

    void marksShowTravelWithADragAndChangeInTheBox()
    {
        QTest::mouseClick(Form->chkSmart, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseClick(Form->chkRhythm, Qt::LeftButton, {}, QPoint(8, 8));
        Form->edtInput->setPlainText(
            "e|-5b7---|\nB|-------|\nG|-------|\nD|-------|\nA|-------|\nE|-x-----|\n");
        QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
        TLabel* bend = LabelAt(16, 278);
        QVERIFY(bend);
        QCOMPARE(bend->Caption(), QString("5b7"));
        QCOMPARE(LabelAt(16, 398)->Caption(), QString("x"));
        // Dragged to string 2, the note keeps its bend.
        Drag(bend, QPoint(15, 5), QPoint(15 + 100, 302 + 5));
        QCOMPARE(Form->Song().GetFretText(2, Form->Song().FindFret(2, 100)), std::string("5b7"));
        // The box shows the marks and takes new ones; a plain number drops them.
        RightClick(LabelAt(100, 302));
        QCOMPARE(Form->edtFret->text(), QString("5b7"));
        TypeIntoFretBox("5h");
        QCOMPARE(Form->Song().GetFretText(2, Form->Song().FindFret(2, 100)), std::string("5h"));
        RightClick(LabelAt(100, 302));
        TypeIntoFretBox("6");
        const int index = Form->Song().FindFret(2, 100);
        QVERIFY(Form->Song().GetMarks(2, index).Empty());
        // Undo brings the marks back with the number.
        QTest::keyClick(Form.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Form->Song().GetFretText(2, Form->Song().FindFret(2, 100)), std::string("5h"));
    }

    void aCommitWithoutAnOpenBoxDoesNothing()
    {
        TBoxWatcher watcher;
        // Tab never stops at the parked box; whatever puts the focus there commits nothing.
        Form->btnStop->setFocus();
        QTest::keyClick(Form->btnStop, Qt::Key_Tab);
        QVERIFY(Form->btnReset->hasFocus());
        Form->edtFret->setFocus();
        QVERIFY(Form->edtFret->hasFocus());
        QTest::keyClicks(Form->edtFret, "3");
        QTest::keyClick(Form->edtFret, Qt::Key_Tab);
        QVERIFY(watcher.Boxes.empty());
        QCOMPARE(Form->edtFret->x(), -100);
        QCOMPARE(FretAt(3, 56), QString("5"));
        QCOMPARE(FretAt(1, 120), QString("0"));
    }
};

STRUMLET_TEST_MAIN(FretEditingTest)
#include "FretEditingTest.moc"
