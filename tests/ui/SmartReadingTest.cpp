/*
 * UI tests of the Smart reading, Repeats and Rhythm check boxes on the main window. Each slot
 * works the form through its own controls: it clicks boxes, puts text into the input box and
 * presses Load, then checks the frets on the board, the song's length, bars and tempo, and the
 * note label. Board() maps a pair of coordinates to the fret text drawn there. The boxes are
 * always set before Load is pressed, because the board each Load builds depends on their state at
 * that moment.
 */
#include "FakeMidiService.h"
#include "Main.h"
#include "UiTest.h"

#include <QTextBlock>
#include <QToolTip>
#include <QWidget>

#include <map>
#include <memory>

// A web tab: a heading holding "--" and a triplet bracket above a staff with names and bars.
const char* const WebTab = "Intro -- 2x\n"
                           "    |-3-|\n"
                           "e|-0---|\n"
                           "B|---1-|\n"
                           "G|-----|\n"
                           "D|-----|\n"
                           "A|-----|\n"
                           "E|-3---|\n";

class SmartReadingTest : public TWindowTest
{
    Q_OBJECT

    void ClickSmartReading()
    {
        // The click lands at (8, 8), on the indicator near the box's left edge, rather than at the
        // widget's centre.
        QTest::mouseClick(Form->chkSmart, Qt::LeftButton, {}, QPoint(8, 8));
    }

    void ClickRhythm() { QTest::mouseClick(Form->chkRhythm, Qt::LeftButton, {}, QPoint(8, 8)); }

    // Setting the text alone reads nothing; only the click on Load turns the input into frets on
    // the board.
    void Load(const char* text)
    {
        Form->edtInput->setPlainText(text);
        QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
    }

private slots:
    void theBoxSitsBesideLoadUncheckedAndTheNoteInFreeSpace()
    {
        QCOMPARE(Form->chkSmart->text(), QString("Smart reading"));
        // The exact geometry is checked, so moving the box in the form's layout fails this line.
        QCOMPARE(Form->chkSmart->geometry(), QRect(96, 220, 120, 17));
        QVERIFY(!Form->chkSmart->isChecked());
        QCOMPARE(Form->chkRepeats->text(), QString("Repeats"));
        QVERIFY(Form->chkRepeats->isChecked());
        QCOMPARE(Form->chkRhythm->text(), QString("Rhythm"));
        QVERIFY(Form->chkRhythm->isChecked());
        // The boxes stand in a row, alike but for their widths.
        QCOMPARE(Form->chkRhythm->y(), Form->chkRepeats->y());
        QCOMPARE(Form->chkRhythm->height(), Form->chkRepeats->height());
        // QRect::right() is the last pixel inside the rectangle, so Rhythm must start past it with
        // no overlap.
        QVERIFY(Form->chkRhythm->x() > Form->chkRepeats->geometry().right());
        // Tab goes from Load to the boxes and on to Play.
        ActivateWindow();
        Form->btnLoad->setFocus();
        QTest::keyClick(Form->btnLoad, Qt::Key_Tab);
        QVERIFY(Form->chkSmart->hasFocus());
        QTest::keyClick(Form->chkSmart, Qt::Key_Tab);
        QVERIFY(Form->chkRepeats->hasFocus());
        QTest::keyClick(Form->chkRepeats, Qt::Key_Tab);
        QVERIFY(Form->chkRhythm->hasFocus());
        QTest::keyClick(Form->chkRhythm, Qt::Key_Tab);
        QVERIFY(Form->btnPlay->hasFocus());
        // The note overlaps no other control of the window and no part of the board.
        const QRect note = Form->lblReadNote->geometry();
        // Shape1 gives its bounds as left, top, width and height, so a QRect is built from them
        // for the overlap check.
        QVERIFY(!note.intersects(QRect(Form->Shape1->Left(), Form->Shape1->Top(),
            Form->Shape1->Width(), Form->Shape1->Height())));
        // Only direct, visible children of the surface are compared; QVERIFY2 names the
        // overlapping widget when it fails.
        for (QWidget* widget : Form->Surface()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (widget != Form->lblReadNote && widget->isVisible())
                QVERIFY2(!widget->geometry().intersects(note), qPrintable(widget->objectName()));
    }

    void clickedTheBoxMakesLoadReadSmartly()
    {
        ClickSmartReading();
        QVERIFY(Form->chkSmart->isChecked());
        // Rhythm starts ticked, so this click unticks it and each text column becomes one step on
        // the board.
        ClickRhythm();
        Load(WebTab);
        // Strings 1, 2 and 6; the names and the bars take no time.
        const std::map<std::pair<int, int>, QString> expected
            = { { { 16, 278 }, "0" }, { { 32, 302 }, "1" }, { { 16, 398 }, "3" } };
        // With the names and bars dropped, x is 8 + 8 per column and y is 278 + 24 per string. For
        // example, the 1 in column 3 of the B line gives (32, 302), and the 3 on string 6 gives y
        // = 278 + 5 × 24 = 398.
        QCOMPARE(Board(), expected);
        QCOMPARE(Form->Song().TotalLength, 6);
        QCOMPARE(Form->ScrollBar->Max(), 0);
        QCOMPARE(Form->LastScrollPos, 0);
        QCOMPARE(Form->lblReadNote->text(), QString("Read 3 frets in 1 staff"));
        QVERIFY(Form->StatusBar1->currentMessage().isEmpty());
    }

    void uncheckedLoadReadsAsBeforeAndSuggestsSmartReading()
    {
        // Two clicks show that the box toggles back off; the state checked next is the unchecked
        // one.
        ClickSmartReading();
        ClickSmartReading();
        QVERIFY(!Form->chkSmart->isChecked());
        Load(WebTab);
        // The heading takes string 1, so every line after it slips one string.
        const std::map<std::pair<int, int>, QString> expected = { { { 72, 278 }, "2" },
            { { 24, 302 }, "0" }, { { 40, 326 }, "1" }, { { 112, 278 }, "3" } };
        // The e line's fret lands on row 302, the row of string 2, and B's lands on 326. The song
        // length of 11 is longer than the 6 that Smart reading gives.
        QCOMPARE(Board(), expected);
        QCOMPARE(Form->Song().TotalLength, 11);
        QCOMPARE(Form->lblReadNote->text(),
            QString("Read 4 frets in 1 staff; this tab may be misread: try Smart reading"));
    }

    void theStartUpTextReadsPlainlyWithoutAHint()
    {
        // With no text set, Load reads whatever the input box already holds. This read adds no
        // hint to the note.
        QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
        QCOMPARE(Form->lblReadNote->text(), QString("Read 22 frets in 1 staff"));
    }

    void aBlockThatIsNoStaffIsNamedInTheNote()
    {
        ClickSmartReading();
        // The first block has only five string lines, so it is skipped as a whole. Of the second
        // block only the 2 is read, which is why the board holds one fret.
        Load("e|-1-|\nB|-1-|\nG|-1-|\nD|-1-|\nA|-1-|\n\nChorus\ne|-2-|\nB|---|\nG|---|\n"
             "D|---|\nA|---|\nE|---|\n");
        QCOMPARE(Board().size(), size_t { 1 });
        QCOMPARE(Form->lblReadNote->text(),
            QString("Read 1 fret in 1 staff; rhythm estimated from the spacing; skipped line 1: 5 "
                    "string lines"));
    }

    void repeatsAreWrittenOutUnlessUnchecked()
    {
        ClickSmartReading();
        ClickRhythm();
        const char* riff = "e|-1-|x3\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n";
        // The x3 after the e line's closing bar makes the read write the one-bar staff out three
        // times, so three frets appear.
        Load(riff);
        QCOMPARE(Board().size(), size_t { 3 });
        QVERIFY(
            Form->lblReadNote->text().endsWith("repeats written out: 1 section, 3 staffs in all"));
        // Unticking Repeats before the same Load leaves a single staff, and the note no longer
        // mentions repeats.
        QTest::mouseClick(Form->chkRepeats, Qt::LeftButton, {}, QPoint(8, 8));
        Load(riff);
        QCOMPARE(Board().size(), size_t { 1 });
        QCOMPARE(Form->lblReadNote->text(), QString("Read 1 fret in 1 staff"));
    }

    void rhythmPlacesNotesAtTheirTimesUnlessUnchecked()
    {
        ClickSmartReading();
        // A beat row: quarter, two eighths, a quarter.
        const char* tab = "Tempo: 90\n"
                          "   |   |   |   |\n"
                          "e|-0---0-0-0-----|\n"
                          "B|---------------|\n"
                          "G|---------------|\n"
                          "D|---------------|\n"
                          "A|---------------|\n"
                          "E|---------------|\n";
        Load(tab);
        std::map<std::pair<int, int>, QString> expected = { { { 8, 278 }, "0" },
            { { 40, 278 }, "0" }, { { 56, 278 }, "0" }, { { 72, 278 }, "0" } };
        // Timed from the beat row, a quarter spans 32 pixels and an eighth 16, so the frets fall
        // at 8, 40, 56 and 72. The bar from 8 to 136 holds four quarters.
        QCOMPARE(Board(), expected);
        QCOMPARE(Form->Song().Bars, (std::vector<int32_t> { 8, 136 }));
        QCOMPARE(Form->Song().Time.TempoAt(0), 90);
        QVERIFY(Form->lblReadNote->text().endsWith("; rhythm from the beat row"));
        // Unticked: a column each, the tempo the default, as before.
        ClickRhythm();
        QVERIFY(!Form->chkRhythm->isChecked());
        Load(tab);
        // Without rhythm, x is 8 + 8 × column again: the 0s in columns 1, 5, 7 and 9 give 16, 48,
        // 64 and 80.
        expected = { { { 16, 278 }, "0" }, { { 48, 278 }, "0" }, { { 64, 278 }, "0" },
            { { 80, 278 }, "0" } };
        QCOMPARE(Board(), expected);
        QVERIFY(!Form->Song().Time.HasTime());
        QCOMPARE(Form->lblReadNote->text(), QString("Read 4 frets in 1 staff"));
    }

    void skippedLinesAreMarkedInTheBoxWithTheirReason()
    {
        ClickSmartReading();
        const QString text = "Intro\ne|-1-|\nB|-1-|\nG|-1-|\nD|-1-|\nA|-1-|\n\ne|-2-|\nB|---|\n"
                             "G|---|\nD|---|\nA|---|\nE|---|\n";
        // The UTF-8 buffer lives until the end of this statement, and Load copies it into the
        // input box.
        Load(text.toUtf8().constData());
        // Lines 2 to 6 are marked, with a background; the text is as it was.
        const QList<QTextEdit::ExtraSelection> marks = Form->edtInput->extraSelections();
        QCOMPARE(marks.size(), 1);
        const QTextCursor lines = marks.front().cursor;
        QCOMPARE(Form->edtInput->document()->findBlock(lines.selectionStart()).blockNumber(), 1);
        QCOMPARE(Form->edtInput->document()->findBlock(lines.selectionEnd()).blockNumber(), 5);
        QCOMPARE(Form->edtInput->toPlainText(), text);
        // Over a marked line the tool tip gives the reason.
        QWidget* viewport = Form->edtInput->viewport();
        const QRect line3 = Form->edtInput->cursorRect(
            QTextCursor(Form->edtInput->document()->findBlockByNumber(2)));
        QHelpEvent help(QEvent::ToolTip, line3.center(), viewport->mapToGlobal(line3.center()));
        QApplication::sendEvent(viewport, &help);
        // The tool tip appears asynchronously, so the comparison is retried until it matches.
        QTRY_COMPARE(QToolTip::text(), QString("5 string lines"));
        // A click on the note puts the box's cursor on the first line left out.
        Form->edtInput->moveCursor(QTextCursor::End);
        // The cursor is moved to the end first, so landing on block 1 shows that the click moved
        // it.
        QTest::mouseClick(Form->lblReadNote, Qt::LeftButton);
        QCOMPARE(Form->edtInput->textCursor().blockNumber(), 1);
        // The next Load that skips nothing leaves no marks.
        Load("e|-1-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n");
        QVERIFY(Form->edtInput->extraSelections().isEmpty());
    }
};

STRUMLET_TEST_MAIN(SmartReadingTest)
#include "SmartReadingTest.moc"
