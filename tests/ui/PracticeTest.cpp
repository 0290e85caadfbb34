#include "BoardGeometry.h"
#include "FakeMidiService.h"
#include "Main.h"
#include "UiTest.h"

#include <QMenuBar>
#include <QWheelEvent>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Speed, loop, placing the cursor by hand and the transport keys.
class PracticeTest : public TWindowTest
{
    Q_OBJECT

    void ClickBoard(int x, int y = 260)
    {
        QTest::mouseClick(Form->Surface(), Qt::LeftButton, {}, QPoint(x, y));
    }

    void Wheel(QPoint point, int notches)
    {
        const QPoint delta(0, -120 * notches);
        QWheelEvent event(point, Form->Surface()->mapToGlobal(point), {}, delta, Qt::NoButton, {},
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(Form->Surface(), &event);
    }

    void Press(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // Presses with Shift at one x of the board, away from the labels, moves the pointer to each
    // x of path in turn, and releases at the last.
    void ShiftDrag(int from, const std::vector<int>& path, int y = 260)
    {
        QTest::mousePress(Form->Surface(), Qt::LeftButton, Qt::ShiftModifier, QPoint(from, y));
        for (int x : path)
            QTest::mouseMove(Form->Surface(), QPoint(x, y));
        QTest::mouseRelease(
            Form->Surface(), Qt::LeftButton, Qt::ShiftModifier, QPoint(path.back(), y));
    }

    // A double click on the board as Qt delivers it: a click, then the double click in place of
    // the second press, then its release.
    void DoubleClickBoard(int x, int y = 260)
    {
        ClickBoard(x, y);
        QTest::mouseDClick(Form->Surface(), Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseRelease(Form->Surface(), Qt::LeftButton, {}, QPoint(x, y));
    }

    // The board positions of marks A and B as "A..B", a mark out of sight as "-".
    QString Marks() const
    {
        const auto text = [](std::optional<int32_t> position) {
            return position ? QString::number(*position) : QString("-");
        };
        return text(MarkPosition(Form->shpLoopA)) + ".." + text(MarkPosition(Form->shpLoopB));
    }

    void SetUp() override
    {
        ActivateWindow();
        Service->Calls.clear();
    }

    // Every label stands at its entry's position less the scroll position, as does mark A when
    // it is set at markA.
    void VerifyBoardInStep(
        const std::vector<int32_t>& positions, std::optional<int32_t> markA = std::nullopt)
    {
        std::vector<int> expected;
        for (int32_t p : positions)
            expected.push_back(p - Form->ScrollBar->Position());
        QCOMPARE(LabelLefts(*Form), expected);
        QCOMPARE(Form->Line->Left() + Form->ScrollBar->Position(), Form->Guitar->FPosition);
        if (markA)
            QCOMPARE(Form->shpLoopA->Left() + 1, *markA - Form->ScrollBar->Position());
    }

    // The board position a loop mark stands at, or none while it is out of sight.
    std::optional<int32_t> MarkPosition(const TShape* mark) const
    {
        if (mark->Left() == ParkedLeft)
            return std::nullopt;
        return mark->Left() + 1 + Form->ScrollBar->Position();
    }

    // (tick, key) of every click the metronome or the count-in struck, on channel 10.
    std::vector<std::pair<int, int>> Clicks() const
    {
        std::vector<std::pair<int, int>> clicks;
        for (const auto& [tick, messages] : NotesByTick)
            for (const uint32_t packed : messages) {
                const TShortMsg message = UnpackShortMsg(packed);
                if (message.Kind() == MidiNoteOn && message.Channel() == 9)
                    clicks.emplace_back(tick, message.Data1);
            }
        return clicks;
    }

private slots:
    void bottomRowControls()
    {
        const std::pair<QWidget*, QRect> layout[] = { { Form->lblSpeed, QRect(256, 453, 38, 13) },
            { Form->spnSpeed, QRect(296, 450, 64, 21) },
            { Form->btnLoopA, QRect(368, 448, 28, 25) },
            { Form->btnLoopB, QRect(400, 448, 28, 25) }, { Form->chkLoop, QRect(436, 452, 56, 17) },
            { Form->lblTime, QRect(500, 453, 120, 13) },
            { Form->btnTuning, QRect(620, 448, 104, 25) } };
        for (const auto& [widget, geometry] : layout)
            QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(Form->lblSpeed->text(), QString("Speed"));
        QCOMPARE(Form->btnLoopA->text(), QString("A"));
        QCOMPARE(Form->btnLoopB->text(), QString("B"));
        QCOMPARE(Form->chkLoop->text(), QString("Loop"));
        QVERIFY(!Form->chkLoop->isChecked());
        QCOMPARE(Form->spnSpeed->text(), QString("100 %"));
        QCOMPARE(Form->spnSpeed->minimum(), 25);
        QCOMPARE(Form->spnSpeed->maximum(), 200);
        QCOMPARE(Form->spnSpeed->singleStep(), 5);
        // No song yet: the range of 100 plays in 900 ticks.
        QCOMPARE(Form->lblTime->text(), QString("0:00.0 / 0:14.0"));
        // The window's only labels are still the fret labels.
        QVERIFY(FretLabels(*Form).empty());
    }

    void speedBoxAndTheTimersRate()
    {
        // Ctrl+=, Ctrl++ and Ctrl+- zoom the board now; the Speed box steps by its own keys.
        const struct
        {
            Qt::Key Key;
            int Speed;
        } steps[] = { { Qt::Key_Down, 95 }, { Qt::Key_Up, 100 }, { Qt::Key_Up, 105 } };
        for (const auto& step : steps) {
            QTest::keyClick(Form->spnSpeed, step.Key);
            QCOMPARE(Form->spnSpeed->value(), step.Speed);
            QCOMPARE(Form->Timer.Speed(), step.Speed);
        }
        for (int i = 0; i < 25; ++i)
            QTest::keyClick(Form->spnSpeed, Qt::Key_Up);
        QCOMPARE(Form->spnSpeed->value(), 200);
        QCOMPARE(Form->Timer.PeriodNs(), 7'812'500);
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(Form->spnSpeed, Qt::Key_Down);
        QCOMPARE(Form->spnSpeed->value(), 25);
        QCOMPARE(Form->Timer.PeriodNs(), 62'500'000);
        Form->spnSpeed->setValue(100);
        QCOMPARE(Form->Timer.PeriodNs(), 15'625'000);
    }

    void timeAtTheCurrentSpeed()
    {
        LaySong(*Form, { { 10, 1, 0 } }, 5600);
        Form->ScrollBar->SetPosition(600);
        ClickBoard(200);
        QCOMPARE(Form->Guitar->FPosition, 800);
        QCOMPARE(Form->lblTime->text(), QString("0:12.5 / 1:40.0"));
        Form->spnSpeed->setValue(50);
        QCOMPARE(Form->lblTime->text(), QString("0:25.0 / 3:20.0"));
        Form->btnPlayClick();
        const int64_t start = Clock.Now;
        Tick(32);
        QCOMPARE(Clock.Now - start, int64_t { 1'000'000'000 }); // a second at half speed
        QCOMPARE(Form->lblTime->text(), QString("0:26.0 / 3:20.0"));
    }

    void speedChangeWhilePlayingLosesAndRepeatsNoPosition()
    {
        LaySong(*Form, {}, 0);
        std::vector<int32_t> positions;
        const auto tick = Form->Timer.OnTimer;
        Form->Timer.OnTimer = [&] {
            tick();
            positions.push_back(Form->Guitar->FPosition);
        };
        Press(Form->btnPlay);
        Tick(10);
        // Between ticks and from within one: each new rate runs from the last tick's deadline.
        Form->spnSpeed->setValue(200);
        int64_t from = Clock.Now;
        Tick(20);
        QCOMPARE(Clock.Now - from, int64_t { 20 * 7'812'500 });
        Form->Timer.OnTimer = [&] {
            tick();
            positions.push_back(Form->Guitar->FPosition);
            if (positions.size() == 31)
                Form->spnSpeed->setValue(25);
        };
        from = Clock.Now;
        Tick(3);
        QCOMPARE(Clock.Now - from, int64_t { 7'812'500 + 2 * 62'500'000 });
        Press(Form->btnStop);
        QCOMPARE(positions.size(), size_t { 33 });
        for (size_t i = 0; i < positions.size(); ++i)
            QCOMPARE(positions[i], static_cast<int32_t>(i + 1));
        QCOMPARE(Form->Line->Left(), Form->Guitar->FPosition);
    }

    void abLoopTwoTurns()
    {
        const std::vector<int32_t> positions { 61, 100, 899, 900, 1200 };
        LaySong(*Form,
            { { 61, 1, 1 }, { 100, 2, 2 }, { 899, 3, 3 }, { 900, 4, 4 }, { 1200, 5, 5 } }, 1000);
        // A at 60 by a click; B at 900 after eleven notches of the wheel and a click.
        ClickBoard(60);
        Press(Form->btnLoopA);
        Wheel(QPoint(400, 300), 11);
        QCOMPARE(Form->ScrollBar->Position(), 704);
        ClickBoard(196);
        Press(Form->btnLoopB);
        QCOMPARE(MarkPosition(Form->shpLoopA), std::optional<int32_t> { 60 });
        QCOMPARE(MarkPosition(Form->shpLoopB), std::optional<int32_t> { 900 });
        VerifyBoardInStep(positions, 60);
        QCOMPARE(Form->shpLoopB->Left() + 1, 900 - 704);
        Press(Form->chkLoop);
        QVERIFY(Form->chkLoop->isChecked());
        Press(Form->btnReset); // keeps the markers
        // Played from outside the loop, playback starts at A.
        Form->btnPlayClick();
        QCOMPARE(Form->Guitar->FPosition, 60);
        QCOMPARE(Form->Line->Left(), 60);
        Tick(840);
        QCOMPARE(Form->Guitar->FPosition, 60);
        QCOMPARE(Form->Line->Left(), 60);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        VerifyBoardInStep(positions, 60);
        Tick(2 * 840 + 1);
        const std::vector<std::pair<int, int32_t>> expected { { 1, 61 }, { 40, 100 }, { 839, 899 },
            { 840, 900 }, { 841, 61 }, { 880, 100 }, { 1679, 899 }, { 1680, 900 }, { 1681, 61 },
            { 1720, 100 }, { 2519, 899 }, { 2520, 900 }, { 2521, 61 } };
        QCOMPARE(Sounded, expected);
        QVERIFY(!Form->ScrollBar->OnChange); // still playing
        // Cleared, the loop no longer holds playback: it runs on past B to the end.
        Press(Form->chkLoop);
        Tick(1800 - 61);
        QCOMPARE(Sounded.back(), (std::pair<int, int32_t> { 2521 + 1139, 1200 }));
        QCOMPARE(Form->Line->Left(), 800);
        QVERIFY(Form->ScrollBar->OnChange); // ended
    }

    void wholeSongLoopStartsAgainWithoutAPause()
    {
        LaySong(*Form, { { 1, 2, 0 }, { 5, 1, 0 }, { 820, 2, 1 } }, 30);
        Form->chkLoop->setChecked(true);
        Press(Form->btnPlay);
        Tick(2 * 830 + 5);
        const std::vector<std::pair<int, int32_t>> expected { { 1, 1 }, { 5, 5 }, { 820, 820 },
            { 831, 1 }, { 835, 5 }, { 1650, 820 }, { 1661, 1 }, { 1665, 5 } };
        QCOMPARE(Sounded, expected);
        QCOMPARE(Form->Line->Left(), 5);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        QCOMPARE(LabelLefts(*Form), (std::vector<int> { 5, 1, 820 }));
    }

    void markersSwapStayThroughResetAndGoWithANewSong()
    {
        LaySong(*Form, {}, 0);
        ClickBoard(300);
        Press(Form->btnLoopA);
        ClickBoard(100);
        Press(Form->btnLoopB);
        QCOMPARE(MarkPosition(Form->shpLoopA), std::optional<int32_t> { 100 });
        QCOMPARE(MarkPosition(Form->shpLoopB), std::optional<int32_t> { 300 });
        ClickBoard(200);
        Press(Form->btnLoopB); // a marker's button again moves it
        QCOMPARE(MarkPosition(Form->shpLoopB), std::optional<int32_t> { 200 });
        QCOMPARE(Form->shpLoopB->BoundsRect(), QRect(199, 249, 3, 9));
        QTest::keyClick(Form->btnPlay, Qt::Key_Home);
        QCOMPARE(MarkPosition(Form->shpLoopA), std::optional<int32_t> { 100 });
        Press(Form->btnLoad);
        QVERIFY(Form->shpLoopA->Left() < 0 && Form->shpLoopB->Left() < 0);
    }

    void clickAndWheelAtRestAndPaused()
    {
        LaySong(*Form, { { 100, 1, 0 }, { 500, 3, 2 } }, 400);
        Wheel(QPoint(400, 300), 2);
        QCOMPARE(Form->ScrollBar->Position(), 128);
        Wheel(QPoint(400, 300), -1);
        QCOMPARE(Form->ScrollBar->Position(), 64);
        Wheel(QPoint(400, 460), 1); // below the board
        QCOMPARE(Form->ScrollBar->Position(), 64);
        VerifyBoardInStep({ 100, 500 });
        ClickBoard(300);
        QCOMPARE(Form->Line->Left(), 300);
        QCOMPARE(Form->Guitar->FPosition, 364);
        ClickBoard(40, 280); // on the label at 100: no move of the cursor
        QCOMPARE(Form->Guitar->FPosition, 364);
        QTest::mouseClick(Form->Surface(), Qt::RightButton, {}, QPoint(250, 260));
        QCOMPARE(Form->Guitar->FPosition, 364);

        Press(Form->btnPlay);
        Form->Timer.SetEnabled(true);
        ClickBoard(50); // playing: no move
        QCOMPARE(Form->Line->Left(), 300);
        Press(Form->btnStop);
        ClickBoard(420);
        Wheel(QPoint(400, 300), 3); // paused: the board stays
        QCOMPARE(Form->ScrollBar->Position(), 64);
        QCOMPARE(Form->Guitar->FPosition, 484);
        Form->btnPlayClick();
        Tick(16);
        QCOMPARE(Sounded, (std::vector<std::pair<int, int32_t>> { { 16, 500 } }));
    }

    void shiftDragMarksTheBarsNearestItsEnds()
    {
        LaySong(*Form, { { 150, 1, 0 }, { 700, 2, 2 } }, 400);
        SetBars(*Form, { 100, 300, 500, 700, 900 });
        Form->ScrollBar->SetPosition(100);
        // Right to left: the marks follow the pointer, then the release ticks Loop.
        QTest::mousePress(Form->Surface(), Qt::LeftButton, Qt::ShiftModifier, QPoint(480, 260));
        QCOMPARE(Form->Guitar->FPosition, 580); // the press placed the cursor as a plain one does
        QTest::mouseMove(Form->Surface(), QPoint(250, 260));
        QCOMPARE(Marks(), QString("300..500"));
        QVERIFY(!Form->chkLoop->isChecked());
        QTest::mouseMove(Form->Surface(), QPoint(-40, 300)); // past the board's left end
        QTest::mouseRelease(Form->Surface(), Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 300));
        QCOMPARE(Marks(), QString("100..500"));
        QVERIFY(Form->chkLoop->isChecked());
        QCOMPARE(Form->Guitar->FPosition, 580);

        // A drag whose release went astray leaves the marks as they were.
        QTest::mousePress(Form->Surface(), Qt::LeftButton, Qt::ShiftModifier, QPoint(600, 260));
        QTest::mouseMove(Form->Surface(), QPoint(780, 260));
        QCOMPARE(Marks(), QString("700..900"));
        QTest::mousePress(Form->Surface(), Qt::LeftButton, {}, QPoint(650, 260));
        QTest::mouseRelease(Form->Surface(), Qt::LeftButton, {}, QPoint(650, 260));
        QCOMPARE(Marks(), QString("100..500"));
        QCOMPARE(Form->Guitar->FPosition, 750);

        // Both ends nearest one bar line: the marks stay, shown so while the pointer is there.
        Form->chkLoop->setChecked(false);
        QTest::mousePress(Form->Surface(), Qt::LeftButton, Qt::ShiftModifier, QPoint(290, 260));
        QTest::mouseMove(Form->Surface(), QPoint(520, 260));
        QCOMPARE(Marks(), QString("300..700"));
        QTest::mouseMove(Form->Surface(), QPoint(250, 260));
        QCOMPARE(Marks(), QString("100..500"));
        QTest::mouseRelease(Form->Surface(), Qt::LeftButton, Qt::ShiftModifier, QPoint(250, 260));
        QCOMPARE(Marks(), QString("100..500"));
        QVERIFY(!Form->chkLoop->isChecked());
    }

    void shiftDragWithoutBarsMarksThePointsAndAPlainDragMarksNothing()
    {
        LaySong(*Form, {}, 400);
        Form->ScrollBar->SetPosition(50);
        ShiftDrag(600, { 400, 250 });
        QCOMPARE(Marks(), QString("300..650"));
        QVERIFY(Form->chkLoop->isChecked());

        Form->chkLoop->setChecked(false);
        ShiftDrag(400, { 400 }); // no move: a plain press
        QCOMPARE(Marks(), QString("300..650"));
        QVERIFY(!Form->chkLoop->isChecked());
        QCOMPARE(Form->Guitar->FPosition, 450);
        QCOMPARE(Form->Line->Left(), 400);

        QTest::mousePress(Form->Surface(), Qt::LeftButton, {}, QPoint(100, 260));
        QTest::mouseMove(Form->Surface(), QPoint(500, 260));
        QTest::mouseRelease(Form->Surface(), Qt::LeftButton, {}, QPoint(500, 260));
        QCOMPARE(Marks(), QString("300..650"));
        QVERIFY(!Form->chkLoop->isChecked());
        QCOMPARE(Form->Guitar->FPosition, 150);
    }

    void doubleClickMarksTheBarUnderThePointer()
    {
        LaySong(*Form, { { 150, 1, 0 } }, 200); // playback from the start ends at 1000
        const struct
        {
            std::vector<int32_t> Bars;
            int X;
            int32_t A;
            int32_t B;
        } cases[] = {
            { { 100, 300, 500 }, 200, 100, 300 },
            { { 100, 300, 500 }, 300, 300, 500 }, // on a bar line: the bar it starts
            { { 100, 300, 500 }, 50, 0, 100 }, // before the first: from the start
            { { 100, 300, 500 }, 600, 500, 1000 }, // after the last: to the end
            { { 100, 300, 500 }, 200, 100, 300 },
            { {}, 250, 250, 300 }, // without bar lines: A there, B after it stays
            { {}, 350, 350, 1000 }, // and one before it goes to the end
        };
        for (const auto& c : cases) {
            SetBars(*Form, c.Bars);
            Form->chkLoop->setChecked(false);
            DoubleClickBoard(c.X);
            QCOMPARE(Marks(), QString("%1..%2").arg(c.A).arg(c.B));
            QVERIFY(Form->chkLoop->isChecked());
            QCOMPARE(Form->Guitar->FPosition, c.X);
        }
        // On a label the double click is the label's: no marks, no cursor, the label stays.
        SetBars(*Form, { 100, 300, 500 });
        QTest::mouseDClick(Form->Surface(), Qt::LeftButton, {}, QPoint(160, 282));
        QTest::mouseRelease(Form->Surface(), Qt::LeftButton, {}, QPoint(160, 282));
        QCOMPARE(Marks(), QString("350..1000"));
        QCOMPARE(Form->Guitar->FPosition, 350);
        QCOMPARE(Board(), (std::map<std::pair<int, int>, QString> { { { 150, 278 }, "0" } }));
    }

    void playLoopsInTheBarMarkedByADoubleClick()
    {
        LaySong(*Form, { { 120, 1, 0 }, { 300, 2, 0 }, { 320, 3, 0 } }, 0);
        SetBars(*Form, { 100, 300, 500 });
        DoubleClickBoard(200);
        ClickBoard(400);
        Form->btnPlayClick(); // from outside the bar: at A
        QCOMPARE(Form->Guitar->FPosition, 100);
        Tick(400);
        const std::vector<std::pair<int, int32_t>> expected { { 20, 120 }, { 200, 300 },
            { 220, 120 }, { 400, 300 } };
        QCOMPARE(Sounded, expected);
    }

    void metronomeKeyAndCountIn()
    {
        // The Practice menu stands between View and Song, its three items checkable.
        const QList<QAction*> menus = Form->menuBar()->actions();
        const qsizetype practice = menus.indexOf(Form->mnuPractice->menuAction());
        QCOMPARE(Form->mnuPractice->title(), QString("&Practice"));
        QCOMPARE(menus.at(practice - 1), Form->mnuView->menuAction());
        QCOMPARE(menus.at(practice + 1), Form->mnuSong->menuAction());
        const QList<QAction*> items { Form->mnuMetronome, Form->mnuCountIn,
            Form->mnuCountEveryPass };
        QCOMPARE(Form->mnuPractice->actions(), items);
        const QStringList captions { "&Metronome", "&Count-in", "Count in before &every pass" };
        for (qsizetype i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i]->text(), captions[i]);
            QVERIFY(items[i]->isCheckable());
            QVERIFY(!items[i]->isChecked());
        }
        QCOMPARE(Form->mnuMetronome->shortcut(), QKeySequence(Qt::Key_M));
        LaySong(*Form, { { 33, 1, 0 } }, 0);
        QTest::keyClick(Form->btnPlay, Qt::Key_M);
        QVERIFY(Form->mnuMetronome->isChecked());
        Form->mnuCountIn->trigger();
        Press(Form->btnPlay);
        // A bar of 4/4 while the cursor waits, then a click on every beat of the song.
        Tick(128);
        QCOMPARE(Form->Guitar->FPosition, 0);
        Tick(160);
        QCOMPARE(Form->Guitar->FPosition, 160);
        std::vector<std::pair<int, int>> expected { { 1, 76 }, { 33, 77 }, { 65, 77 }, { 97, 77 },
            { 160, 77 }, { 192, 77 }, { 224, 77 }, { 256, 76 }, { 288, 77 } };
        QCOMPARE(Clicks(), expected);
        QCOMPARE(NotesByTick[161],
            std::vector<uint32_t> { PackShortMsg(MidiNoteOn | GuitarChannel, 64, GuitarVelocity) });
        // M again: the song plays on without clicks.
        QTest::keyClick(Form->btnPlay, Qt::Key_M);
        QVERIFY(!Form->mnuMetronome->isChecked());
        Tick(64);
        QCOMPARE(Clicks(), expected);
        // Paused, Play counts in again from where the cursor stands.
        Press(Form->btnStop);
        Press(Form->btnPlay);
        Tick(33);
        expected.insert(expected.end(), { { 353, 76 }, { 385, 77 } });
        QCOMPARE(Clicks(), expected);
        QCOMPARE(Form->Guitar->FPosition, 224);
    }

    void countInBeforeEveryLoopPass()
    {
        LaySong(*Form, { { 8, 1, 0 } }, 0);
        Press(Form->btnLoopA);
        ClickBoard(64);
        Press(Form->btnLoopB);
        Press(Form->chkLoop);
        Form->mnuCountIn->trigger();
        Press(Form->btnPlay);
        // The first pass waits a bar; without "every pass" the next passes follow at once.
        Tick(128 + 2 * 64);
        std::vector<std::pair<int, int32_t>> notes;
        for (const auto& [tick, position] : Sounded)
            if (position == 8)
                notes.emplace_back(tick, position);
        QCOMPARE(notes, (std::vector<std::pair<int, int32_t>> { { 136, 8 }, { 200, 8 } }));
        Form->mnuCountEveryPass->trigger();
        Tick(64 + 128 + 8);
        const std::vector<std::pair<int, int>> clicks { { 1, 76 }, { 33, 77 }, { 65, 77 },
            { 97, 77 }, { 321, 76 }, { 353, 77 }, { 385, 77 }, { 417, 77 } };
        QCOMPARE(Clicks(), clicks);
        QCOMPARE(Sounded.back(), (std::pair<int, int32_t> { 456, 8 }));
    }

    void spaceAndHome()
    {
        LaySong(*Form, {}, 0);
        Form->btnLoopA->setFocus();
        QTest::keyClick(Form->btnLoopA, Qt::Key_Space);
        QVERIFY(Form->Timer.Enabled());
        QCOMPARE(Form->shpLoopA->Left(), ParkedLeft); // the focused button was not pressed
        QTest::keyClick(Form->btnLoopA, Qt::Key_Space);
        QVERIFY(!Form->Timer.Enabled());
        ClickBoard(120);
        Form->chkLoop->setFocus();
        QTest::keyClick(Form->chkLoop, Qt::Key_Home);
        QCOMPARE(Form->Guitar->FPosition, 0);
        QVERIFY(!Form->chkLoop->isChecked());

        // In a text box the keys are the text box's.
        ClickBoard(120);
        Form->edtInput->setFocus();
        QTest::keyClick(Form->edtInput, Qt::Key_Space);
        QTest::keyClick(Form->edtInput, Qt::Key_Home);
        QVERIFY(!Form->Timer.Enabled());
        QCOMPARE(Form->Guitar->FPosition, 120);
        QVERIFY(Form->edtInput->toPlainText().startsWith(" Instructions"));
    }
};

STRUMLET_TEST_MAIN(PracticeTest)
#include "PracticeTest.moc"
