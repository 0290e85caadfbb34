/*
 * Drives the main window against the fake MIDI service. It checks the designed layout of controls,
 * menus, dialogs and start-up text, and what start-up sends to the device and how it copes when
 * the device fails. It also checks how fret labels are laid out, hit, scrolled and cleared, how
 * exceptions become error boxes, and that closing closes the device once. Each test uses the Form
 * and Service of the TWindowTest base. SetUp waits until the window is exposed so that geometry
 * and hit tests see it on screen. Data rows carry actions as TAction values.
 */
#include "Errors.h"
#include "FakeMidiService.h"
#include "Main.h"
#include "UiTest.h"

#include <functional>
#include <memory>
#include <new>

// Something a test row does to the window.
using TAction = std::function<void()>;
// Registers TAction with the meta-type system so data columns can hold it and QFETCH can take it
// back out.
Q_DECLARE_METATYPE(TAction)

class MainWindowTest : public TWindowTest
{
    Q_OBJECT

    void SetUp() override { QVERIFY(QTest::qWaitForWindowExposed(Form.get())); }

    // A board with entries on three strings, laid out as Load and Open do.
    void FillBoard()
    {
        // Each triple is a position, a string number and a fret: { 56, 3, 7 } becomes the label
        // "7" at left 56 on string 3. String 1 gets two entries so the order within one string
        // shows in the label list.
        LaySong(*Form, { { 56, 3, 7 }, { 8, 1, 0 }, { 16, 1, 12 }, { 400, 6, 3 } }, 500);
    }

private slots:
    void windowAndControls()
    {
        QCOMPARE(Form->windowTitle(), QString("Strumlet 1.0"));
        QCOMPARE(Form->Surface()->size(), QSize(811, 497));
        QVERIFY(!(Form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(Form->windowFlags() & Qt::WindowMinimizeButtonHint);
        // Equal minimum and maximum sizes, with no maximize hint, keep the window at one size, so
        // the pixel checks below hold.
        QCOMPARE(Form->minimumSize(), Form->maximumSize());
        QVERIFY(!Form->windowIcon().isNull());

        QCOMPARE(Form->Shape1->BoundsRect(), QRect(8, 248, 793, 193));
        QCOMPARE(Form->Shape1->BrushColor(), QColor(192, 192, 192));
        const TShape* bars[] = { Form->shpString1, Form->shpString2, Form->shpString3,
            Form->shpString4, Form->shpString5, Form->shpString6 };
        for (int s = 0; s < 6; ++s) {
            // Bar s starts at 280 + 24 * s and is 9 high: string 3's bar (s = 2) spans 328 to 336,
            // which the 13-pixel labels at top 326 cover.
            QCOMPARE(bars[s]->BoundsRect(), QRect(8, 280 + 24 * s, 793, 9));
            QCOMPARE(bars[s]->BrushColor(), QColor(220, 220, 255));
            QCOMPARE(bars[s]->PenColor(), QColor(64, 128, 128));
        }
        QCOMPARE(Form->Line->BoundsRect(), QRect(0, 248, 1, 193));
        // The two panels run from -3 to 8 and from 801 to 812, closing off both ends of the
        // 793-pixel-wide bars that start at 8.
        QCOMPARE(Form->Panel1->geometry(), QRect(-3, 248, 11, 193));
        QCOMPARE(Form->Panel2->geometry(), QRect(801, 248, 11, 193));
        QCOMPARE(Form->Edit1->text(), QString("E"));
        QCOMPARE(Form->Edit6->parentWidget(), Form->Panel1);

        QCOMPARE(Form->ScrollBar->geometry(), QRect(336, 230, 465, 17));
        QCOMPARE(Form->ScrollBar->orientation(), Qt::Horizontal);
        QCOMPARE(Form->ScrollBar->minimum(), 0);
        // Before any Load the scroll bar keeps its designed range of 0 to 100; ClearBoard sets Max
        // to 0.
        QCOMPARE(Form->ScrollBar->Max(), 100);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        QVERIFY(Form->ScrollBar->OnChange);

        // The fret box is parked out of sight, still enabled and in the tab order.
        QCOMPARE(Form->edtFret->geometry(), QRect(-100, 224, 30, 13));
        QVERIFY(Form->edtFret->isVisible() && Form->edtFret->isEnabled());
        QCOMPARE(Form->edtFret->palette().color(QPalette::Base), QColor(0, 255, 255));
        QVERIFY(!Form->edtFret->hasFrame());

        const struct
        {
            TButton* Button;
            const char* Caption;
            QRect Geometry;
        } buttons[] = { { Form->btnPlay, "Play", QRect(8, 448, 75, 25) },
            { Form->btnLoad, "Load ", QRect(8, 216, 75, 25) },
            { Form->btnStop, "Pause", QRect(88, 448, 75, 25) },
            { Form->btnReset, "Reset", QRect(168, 448, 75, 25) },
            { Form->btnExit, "Exit", QRect(728, 448, 75, 25) } };
        for (const auto& b : buttons) {
            QCOMPARE(b.Button->text(), QString(b.Caption));
            QCOMPARE(b.Button->geometry(), b.Geometry);
        }
        QCOMPARE(Form->edtInput->geometry(), QRect(8, 8, 793, 209));
        QCOMPARE(Form->edtInput->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(Form->StatusBar1->geometry(), QRect(0, 478, 811, 19));

        // Spot checks of the start-up text: the line count, the heading, the widths of two tab
        // lines, the whole G string, the blank line and the last instruction with its trailing
        // space.
        const QStringList lines = Form->edtInput->toPlainText().split('\n');
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines[0], QString("Instructions ..."));
        QCOMPARE(lines[2].size(), 74);
        QCOMPARE(lines[4],
            QString("G------2-------3--2--3--2--3--2--3--2-------0-2-0----0------"
                    "---------0--"));
        QCOMPARE(lines[6].size(), 73);
        QCOMPARE(lines[8], QString());
        QCOMPARE(lines[11], QString("4. Listen the tabs through Play/Pause/Reset buttons. "));

        QCOMPARE(Form->mnuFile->title(), QString("&File"));
        QCOMPARE(Form->mnuOpen->text(), QString("&Open"));
        QCOMPARE(Form->mnuOpen->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(Form->mnuSave->text(), QString("&Save"));
        QCOMPARE(Form->mnuSave->shortcut(), QKeySequence("Ctrl+S"));
        // Save and Open share the extension and filter; only Save asks before overwriting.
        for (const TFileDialog* dialog : { Form->SaveDialog, Form->OpenDialog }) {
            QCOMPARE(dialog->DefaultExt, QString("slt"));
            QCOMPARE(dialog->Filter, QString("Strumlet file (*.slt)"));
        }
        QVERIFY(Form->SaveDialog->OverwritePrompt);
        QVERIFY(!Form->OpenDialog->OverwritePrompt);
        // Playback is off until Play enables the timer, which has a 1 ms interval.
        QVERIFY(!Form->Timer.Enabled());
        QCOMPARE(Form->Timer.Interval(), 1);
        QCOMPARE(Form->ImageList->Images.size(), size_t { 1 });
        QVERIFY(FretLabels(*Form).empty());
    }

    void startUpOpensTheMapperWithTheGuitarVoice()
    {
        // The device number -1 is checked as it stands. Start-up sends exactly one message, and
        // the guitar ends in the Open state.
        QCOMPARE(Service->OpenedDevice, -1);
        QCOMPARE(Service->Messages(), std::vector<uint32_t> { 0x000019CA });
        QCOMPARE(Form->Guitar->FState, TMidiState::Open);
    }

    void startUpWhenTheDeviceFails_data()
    {
        // The first two columns are what the fake service returns from the capabilities query and
        // from the open; boxes lists the expected box texts and opens the expected number of open
        // calls.
        QTest::addColumn<uint32_t>("devCapsResult");
        QTest::addColumn<uint32_t>("openResult");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("opens");
        // When the capabilities fail, no open is tried and one box names the missing driver.
        QTest::newRow("the capabilities fail")
            << uint32_t { mrNoDriver } << uint32_t { mrNoError }
            << QStringList { "No MIDI output driver is installed." } << 0;
        // Open reports only through its result: no box, a silent guitar.
        QTest::newRow("the device will not open")
            << uint32_t { mrNoError } << uint32_t { mrAllocated } << QStringList {} << 1;
    }

    // The window still comes up ready for work, with at most the one error box.
    void startUpWhenTheDeviceFails()
    {
        QFETCH(uint32_t, devCapsResult);
        QFETCH(uint32_t, openResult);
        QFETCH(QStringList, boxes);
        QFETCH(int, opens);
        // The fixture's window is destroyed before its service is replaced. A new window is then
        // built against a fake that fails as the row asks.
        Form.reset();
        Service.reset();
        Service = std::make_unique<TFakeMidiService>();
        Service->DevCapsResult = devCapsResult;
        Service->OpenResult = openResult;
        // The watcher exists before the window is built, so boxes shown during start-up are
        // counted.
        TBoxWatcher watcher;
        const auto shown = [&watcher] {
            QStringList texts;
            for (const TShownBox& box : watcher.Boxes)
                texts << box.Text;
            return texts;
        };
        Form = std::make_unique<TfrmMain>();
        Form->show();
        // QTRY_COMPARE processes events while it waits, so boxes shown from queued start-up work
        // are counted too.
        QTRY_COMPARE(shown(), boxes);
        QCOMPARE(Service->Count(TFakeMidiService::opOpen), opens);
        QVERIFY(Form->Guitar);
        // The guitar object still exists but stays Closed, and the fret box and dragging state are
        // as on a normal start.
        QCOMPARE(Form->Guitar->FState, TMidiState::Closed);
        QCOMPARE(Form->edtFret->x(), -100);
        QVERIFY(!Form->Dragging);
        // Nothing left waiting from the start-up shows a box later, nor tries the device again.
        RunPendingEvents();
        QCOMPARE(shown(), boxes);
        QCOMPARE(Service->Count(TFakeMidiService::opOpen), opens);
        QVERIFY(!Form->Timer.Enabled());
    }

    void showFretsLaysOutOneLabelPerEntry()
    {
        FillBoard();
        const auto labels = FretLabels(*Form);
        QCOMPARE(labels.size(), size_t { 4 });
        // String by string, each in key order: "16" before "8".
        QCOMPARE(labels[0]->Caption(), QString("12"));
        // A label is 30 by 13, with its left at the entry's position and its top at 278 + 24 *
        // (string - 1): string 3 gives 326 and string 6 gives 398.
        QCOMPARE(labels[0]->BoundsRect(), QRect(16, 278, 30, 13));
        QCOMPARE(labels[1]->BoundsRect(), QRect(8, 278, 30, 13));
        QCOMPARE(labels[2]->BoundsRect(), QRect(56, 326, 30, 13));
        QCOMPARE(labels[2]->Caption(), QString("7"));
        QCOMPARE(labels[3]->BoundsRect(), QRect(400, 398, 30, 13));
        for (const TLabel* label : labels) {
            QCOMPARE(label->Color(), QColor(0, 64, 128));
            QCOMPARE(label->FontColor(), QColor(0, 255, 255));
            QCOMPARE(label->Alignment(), TAlignment::taCenter);
        }
        // The label at 8 was made later and lies over the one at 16.
        QCOMPARE(Form->ControlAt(QPoint(20, 280)), labels[1]);
        // The label at 8 spans 8 to 37, so at x 40 only the label at 16 (16 to 45) is hit.
        QCOMPARE(Form->ControlAt(QPoint(40, 280)), labels[0]);
        // Labels lie over the bars.
        QCOMPARE(Form->ControlAt(QPoint(60, 330)), labels[2]);
        // No label lies at 300 on string 3, so the hit goes to the bar beneath.
        QCOMPARE(Form->ControlAt(QPoint(300, 330)), Form->shpString3);
    }

    void scrollingMovesEveryLabel()
    {
        FillBoard();
        const std::vector<int> home = LabelLefts(*Form);
        // Forwards and back.
        for (const int position : { 100, 40 }) {
            // Each label's left becomes its home left minus the position: at 100 the label at 56
            // sits at -44, and at 40 it sits at 16.
            Form->ScrollBar->setValue(position);
            std::vector<int> expected;
            for (const int left : home)
                expected.push_back(left - position);
            QCOMPARE(LabelLefts(*Form), expected);
            QCOMPARE(Form->LastScrollPos, position);
        }

        // A key press on the scroll bar is a change like any other.
        Form->ScrollBar->setFocus();
        QTest::keyClick(Form->ScrollBar, Qt::Key_Right);
        // From 40 one Right key step moves to 41, which puts the label at 56 at 15.
        QCOMPARE(Form->ScrollBar->Position(), 41);
        QCOMPARE(LabelLefts(*Form)[2], 56 - 41);

        // Reset brings the scroll bar, the play line and the guitar position back to 0 and the
        // labels to their home lefts.
        QTest::mouseClick(Form->btnReset, Qt::LeftButton);
        QCOMPARE(LabelLefts(*Form), home);
        QCOMPARE(Form->LastScrollPos, 0);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        QCOMPARE(Form->Line->Left(), 0);
        QCOMPARE(Form->Guitar->FPosition, 0);

        // Reset at 0 moves nothing.
        QTest::mouseClick(Form->btnReset, Qt::LeftButton);
        QCOMPARE(LabelLefts(*Form), home);
    }

    void clearBoardRemovesOnlyTheLabels()
    {
        // The designed controls are counted first, so it shows that ClearBoard removes only the
        // four fret labels and nothing of the design.
        const int designed = Form->ComponentCount();
        Form->ClearBoard();
        QCOMPARE(Form->ComponentCount(), designed);
        QCOMPARE(Form->ScrollBar->Max(), 0);

        FillBoard();
        // A nonzero length and a scroll position of 30 give ClearBoard something to reset to 0.
        Form->ArrangeSong([](TSong& song) { song.TotalLength = 99; });
        Form->ScrollBar->setValue(30);
        QCOMPARE(Form->ComponentCount(), designed + 4);
        Form->ClearBoard();
        QCOMPARE(Form->ComponentCount(), designed);
        QVERIFY(FretLabels(*Form).empty());
        for (uint16_t s = 1; s <= 6; ++s)
            QCOMPARE(Form->Song().FretCount(s), 0);
        QCOMPARE(Form->ScrollBar->Max(), 0);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        QCOMPARE(Form->Song().TotalLength, 0);
        QCOMPARE(Form->LastScrollPos, 0);
        // The designed shapes keep the form as their owner after the clear.
        QVERIFY(Form->Shape1->Owner() == Form.get());
    }

    void errorBoxText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // In these rows a full stop is added after a letter, a digit or a quote, and not after a
        // full stop, a closing bracket or a comma.
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("bracket") << "List index out of bounds (3)"
                                 << "List index out of bounds (3)";
        QTest::newRow("letter") << "File not found"
                                << "File not found.";
        QTest::newRow("digit") << "I/O error 28"
                               << "I/O error 28.";
        QTest::newRow("quote") << "'x' is not a valid integer value"
                               << "'x' is not a valid integer value.";
        QTest::newRow("comma") << "Odd,"
                               << "Odd,";
    }

    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ErrorBoxText(message), shown);
    }

    void errorBoxShowsAndTheProgramGoesOn_data()
    {
        QTest::addColumn<TAction>("fail");
        QTest::addColumn<QString>("shown");
        // One row throws an exception of the program's own, shown with its message. The other
        // throws bad_alloc, which is shown as a fixed sentence.
        QTest::newRow("an error of ours")
            << TAction([] { throw EListError("String list does not allow duplicates"); })
            << "String list does not allow duplicates.";
        // Running out of memory says so in words.
        QTest::newRow("out of memory") << TAction([] { throw std::bad_alloc(); })
                                       << "Not enough memory to finish the command.";
    }

    void errorBoxShowsAndTheProgramGoesOn()
    {
        QFETCH(TAction, fail);
        QFETCH(QString, shown);
        TBoxWatcher watcher;
        bool after = false;
        // Dispatch catches what the action throws and shows the box. The second dispatch proves
        // that later commands still run.
        Application().Dispatch(fail);
        Application().Dispatch([&] { after = true; });
        QCOMPARE(watcher.Boxes.size(), size_t { 1 });
        QCOMPARE(watcher.Boxes[0].Caption, QString("Strumlet 1.0"));
        QCOMPARE(watcher.Boxes[0].Icon, QMessageBox::Critical);
        QCOMPARE(watcher.Boxes[0].Text, shown);
        QVERIFY(after);
    }

    void closingRunsFormDestroyOnce_data()
    {
        QTest::addColumn<bool>("playing");
        // after is the delay in milliseconds before the close runs; the playing row starts
        // playback first, so the close happens while the timer runs.
        QTest::addColumn<int>("after");
        QTest::addColumn<TAction>("close");
        QTest::newRow("the Exit button")
            << false << 0 << TAction([this] { QTest::mouseClick(Form->btnExit, Qt::LeftButton); });
        QTest::newRow("the close box while playing")
            << true << 30 << TAction([this] { Form->close(); });
    }

    // However the window is closed (after so many milliseconds), the device is closed once.
    void closingRunsFormDestroyOnce()
    {
        QFETCH(bool, playing);
        QFETCH(int, after);
        QFETCH(TAction, close);
        if (playing) {
            Form->btnPlayClick();
            QVERIFY(Form->Timer.Enabled());
        }
        // The close runs from a single-shot timer inside qApp->exec(), and exec returning 0 shows
        // that closing ended the event loop normally.
        QTimer::singleShot(after, close);
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(!Form->isVisible());
        // Destroying the form after its window has closed must not close the device again, so the
        // count stays at 1.
        Form.reset();
        QCOMPARE(Service->Count(TFakeMidiService::opClose), 1);
    }
};

STRUMLET_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
