/*
 * Checks how the main window plays a laid-out song, with the test clock and fake MIDI service
 * standing in for real time and output. Each slot lays a song, drives playback by clicking the
 * transport buttons and stepping the timer one tick at a time, then reads back the cursor line,
 * the scroll bar, the label positions and the notes recorded by tick. The cursor moves one pixel
 * per tick until it reaches 200; from there the board scrolls under it until its range is used up,
 * and then the line runs on to 800.
 */
#include "FakeMidiService.h"
#include "Main.h"
#include "UiTest.h"

#include <map>
#include <memory>

class PlaybackTest : public TWindowTest
{
    Q_OBJECT

    void TickToTheEnd(int limit = 5000)
    {
        while (Form->Timer.Enabled() && limit-- > 0)
            Tick();
    }

    void ClickPlay() { QTest::mouseClick(Form->btnPlay, Qt::LeftButton); }

    // Clearing the recorded calls before each slot means every check on sent messages sees only
    // that slot's playback.
    void SetUp() override { Service->Calls.clear(); }

private slots:
    void songThatNeverScrolls()
    {
        LaySong(*Form, { { 8, 1, 0 } }, 0);
        ClickPlay();
        QVERIFY(Form->Timer.Enabled());
        QVERIFY(!Form->ScrollBar->OnChange);
        TickToTheEnd();
        QCOMPARE(Ticks, 800);
        QCOMPARE(Form->Line->Left(), 800);
        // With no scroll range the play position equals the line's pixel position at the end: 800.
        QCOMPARE(Form->Guitar->FPosition, 800);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        QCOMPARE(LabelLefts(*Form), std::vector<int> { 8 });
        QVERIFY(Form->ScrollBar->OnChange);
        QVERIFY(Form->ScrollBar->isEnabled());
        QCOMPARE(Form->LastScrollPos, 0);
    }

    void songThatScrolls()
    {
        // A range of 250 gives 200 ticks of line movement, then 250 of scrolling with the line
        // held at 200, then 600 more to 800, which is 1050 ticks in all. The labels end up at 1000
        // − 250 = 750 and 300 − 250 = 50.
        LaySong(*Form, { { 1000, 2, 5 }, { 300, 6, 0 } }, 250);
        ClickPlay();
        Tick(200);
        QCOMPARE(Form->Line->Left(), 200);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        Tick(250);
        QCOMPARE(Form->Line->Left(), 200);
        QCOMPARE(Form->ScrollBar->Position(), 250);
        QCOMPARE(LabelLefts(*Form), (std::vector<int> { 750, 50 }));
        TickToTheEnd();
        QCOMPARE(Ticks, 200 + 250 + 600);
        QCOMPARE(Form->Guitar->FPosition, 1050);
        QCOMPARE(Form->ScrollBar->Position(), 250);
        QCOMPARE(Form->LastScrollPos, 250);
        // Each note sounded on the tick the cursor reached its label.
        QCOMPARE(NotesByTick[300], std::vector<uint32_t> { 0x0078289A });
        QCOMPARE(NotesByTick[1000], std::vector<uint32_t> { 0x0078409A });
        QCOMPARE(NotesByTick.size(), size_t { 2 });

        // After the end the bar moves the labels again, from where the playback left them.
        Form->ScrollBar->setValue(0);
        QCOMPARE(LabelLefts(*Form), (std::vector<int> { 1000, 300 }));
    }

    // The song's tempo sets the timer's rate, exactly and changing where the tempo changes, and
    // the time beside the board is real time through the tempos.
    void theTimerFollowsTheSongsTempo()
    {
        LaySong(*Form, { { 8, 1, 0 } }, 0);
        Form->ArrangeSong([](TSong& song) { song.Time = { { { 0, 90 }, { 64, 240 } }, {} }; });
        Form->spnSpeed->setValue(75);
        // 64 pixels at 90 take 4/3 s, 736 at 240 5.75 s; at 75 % 16/9 s and 9.44 s in all.
        QCOMPARE(Form->lblTime->text(), QString("0:00.0 / 0:09.4"));
        ClickPlay();
        QCOMPARE(Form->Timer.PeriodNs(), 27'777'777); // 36 pixels a second: 90 at 75 %
        const int64_t start = Clock.Now;
        Tick(64);
        // The elapsed time is 64/36 s to the nanosecond, not 64 times the truncated period, which
        // would be 1,777,777,728.
        QCOMPARE(Clock.Now - start, int64_t { 1'777'777'777 });
        QCOMPARE(Form->lblTime->text(), QString("0:01.7 / 0:09.4"));
        QCOMPARE(Form->Timer.PeriodNs(), 10'416'666); // 96 pixels a second: 240 at 75 %
        Form->spnSpeed->setValue(100);
        // At 100 % the rate of 240 gives 128 pixels a second, and 1e9 / 128 = 7,812,500 ns.
        QCOMPARE(Form->Timer.PeriodNs(), 7'812'500);
        TickToTheEnd();
        QCOMPARE(Form->Guitar->FPosition, 800);
    }

    void boardBeforeAnyLoadHoldsTheLineForItsRange()
    {
        // With no song loaded the board's scroll range is 100: the line stops at 200, the board
        // scrolls 100, and the line runs on to 800, which is 900 ticks.
        ClickPlay();
        Tick(300);
        QCOMPARE(Form->Line->Left(), 200);
        QCOMPARE(Form->ScrollBar->Position(), 100);
        TickToTheEnd();
        QCOMPARE(Ticks, 900);
        // A board with no entries sends no MIDI messages at all.
        QVERIFY(Service->Messages().empty());
    }

    void notesAtOnePositionSoundTopStringFirst()
    {
        LaySong(*Form, { { 40, 5, 2 }, { 40, 2, 1 }, { 0, 1, 3 } }, 0);
        ClickPlay();
        TickToTheEnd();
        QCOMPARE(NotesByTick[40], (std::vector<uint32_t> { 0x00783C9A, 0x00782F9A }));
        // The entry at 0 never sounds: the position moves before the lookup.
        QCOMPARE(NotesByTick.size(), size_t { 1 });
    }

    void pauseAndPlayGoOnWhereTheyStopped()
    {
        // Stop pauses at position 60 and keeps the scroll bar detached. Play resumes from that
        // same position, so the note at 100 sounds 40 ticks later.
        LaySong(*Form, { { 100, 3, 0 } }, 0);
        ClickPlay();
        Tick(60);
        QTest::mouseClick(Form->btnStop, Qt::LeftButton);
        QVERIFY(!Form->Timer.Enabled());
        QCOMPARE(Form->LastScrollPos, 0);
        QVERIFY(!Form->ScrollBar->OnChange);
        QCOMPARE(Form->Guitar->FPosition, 60);
        ClickPlay();
        ClickPlay(); // Play while playing changes nothing
        QCOMPARE(Form->Line->Left(), 60);
        QCOMPARE(Form->Guitar->FPosition, 60);
        Tick(40);
        QCOMPARE(NotesByTick[100], std::vector<uint32_t> { 0x0078379A });
    }

    void resetDuringAScrolledPlaybackPutsEveryLabelHome()
    {
        LaySong(*Form, { { 1000, 2, 5 }, { 300, 6, 0 } }, 250);
        // Reset is pressed before playing, so the scroll value of 20 set by hand does not show in
        // the 150 checked later.
        Form->ScrollBar->setValue(20);
        QTest::mouseClick(Form->btnReset, Qt::LeftButton);
        ClickPlay();
        Tick(300); // 100 pixels scrolled by the playback
        QTest::mouseClick(Form->btnStop, Qt::LeftButton);
        ClickPlay();
        Tick(50); // and 50 more since the last pause
        QCOMPARE(Form->ScrollBar->Position(), 150);
        QTest::mouseClick(Form->btnReset, Qt::LeftButton);
        QCOMPARE(LabelLefts(*Form), (std::vector<int> { 1000, 300 }));
        QCOMPARE(Form->ScrollBar->Position(), 0);
        QCOMPARE(Form->LastScrollPos, 0);
        QCOMPARE(Form->Guitar->FPosition, 0);
        QCOMPARE(Form->Line->Left(), 0);
        QVERIFY(Form->ScrollBar->OnChange);
    }

    void scrollingByHandMovesThePlayPositionWithTheBoard()
    {
        LaySong(*Form, { { 100, 1, 0 }, { 500, 1, 2 } }, 400);
        Form->ScrollBar->setValue(40);
        // Scrolling by hand by 40 moves the play position to 40 and puts the labels at 60 and 460.
        // The line then needs 60 ticks to reach the label for 100, before the board itself
        // scrolls.
        QCOMPARE(Form->Guitar->FPosition, 40);
        ClickPlay();
        Tick(60);
        // The line reaches the label at Left 60 on the tick its note sounds.
        QCOMPARE(Form->Line->Left(), 60);
        QCOMPARE(NotesByTick[60], std::vector<uint32_t> { 0x0078409A });
        QCOMPARE(LabelLefts(*Form), (std::vector<int> { 60, 460 }));
    }

    void theUserCannotScrollWhilePlayingOrPaused()
    {
        // The scroll bar stays disabled both while playing and while paused, so the key presses
        // leave the position at 0. Only Reset enables it again.
        LaySong(*Form, { { 100, 1, 0 } }, 400);
        ClickPlay();
        Tick(10);
        QVERIFY(!Form->ScrollBar->isEnabled());
        QTest::keyClick(Form->ScrollBar, Qt::Key_Right);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        QTest::mouseClick(Form->btnStop, Qt::LeftButton);
        QVERIFY(!Form->ScrollBar->isEnabled());
        QTest::keyClick(Form->ScrollBar, Qt::Key_Right);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        QCOMPARE(LabelLefts(*Form), std::vector<int> { 100 });
        QTest::mouseClick(Form->btnReset, Qt::LeftButton);
        QVERIFY(Form->ScrollBar->isEnabled());
    }

    void aRefusedNotePausesThenShowsOneBox()
    {
        LaySong(*Form, { { 5, 1, 0 }, { 6, 1, 0 } }, 0);
        // Every note sent is refused. At the first note, on tick 5, playback stops before the
        // entry at 6 is reached, and exactly one message box is shown.
        Service->ShortMsgResult = mrNotReady;
        TBoxWatcher watcher;
        ClickPlay();
        Tick(5);
        QCOMPARE(watcher.Boxes.size(), size_t { 1 });
        QCOMPARE(watcher.Boxes[0].Text, QString("The MIDI output device is not ready."));
        QVERIFY(!Form->Timer.Enabled());
        QCOMPARE(Form->Guitar->FPosition, 5);
        // Nothing the pause left waiting starts the timer again or shows another box.
        RunPendingEvents();
        // WakeNext returning false shows that no timer deadline is still pending after the pause.
        QVERIFY(!Clock.WakeNext());
        QVERIFY(!Form->Timer.Enabled());
        QCOMPARE(watcher.Boxes.size(), size_t { 1 });
        QCOMPARE(Form->Guitar->FPosition, 5);
    }

    void playAfterTheEndStartsAgain()
    {
        // After the end Play restarts from 0. The ticks counted so far are 800, so the note at 10
        // is recorded at tick 810.
        LaySong(*Form, { { 10, 4, 1 } }, 0);
        ClickPlay();
        TickToTheEnd();
        ClickPlay();
        QCOMPARE(Form->Line->Left(), 0);
        QCOMPARE(Form->Guitar->FPosition, 0);
        Tick(10);
        QCOMPARE(NotesByTick[810], std::vector<uint32_t> { 0x0078339A });
    }
};

STRUMLET_TEST_MAIN(PlaybackTest)
#include "PlaybackTest.moc"
