#include "BoardGeometry.h"
#include "FakeMidiService.h"
#include "Main.h"
#include "UiTest.h"

#include <QWheelEvent>

#include <algorithm>
#include <vector>

// Zooming the board: the View menu's keys, Ctrl+wheel and Fit, and everything on the board that
// follows the zoom while the song's positions stay.
class ZoomTest : public TWindowTest
{
    Q_OBJECT

    // Entries (position, string) of the song laid out by SetUp.
    const std::vector<std::pair<int32_t, uint16_t>> Entries { { 40, 1 }, { 48, 1 }, { 400, 3 },
        { 1200, 6 }, { 3000, 2 } };

    void SetUp() override
    {
        ActivateWindow();
        LaySong(*Form,
            { { 40, 1, 3 }, { 48, 1, 5 }, { 400, 3, 7 }, { 1200, 6, 0 }, { 3000, 2, 12 } }, 2300);
    }

    void Key(int key) { QTest::keyClick(Form->btnPlay, Qt::Key(key), Qt::ControlModifier); }

    void Wheel(QPoint point, int notches, Qt::KeyboardModifiers modifiers)
    {
        const QPoint delta(0, 120 * notches);
        QWheelEvent event(point, Form->Surface()->mapToGlobal(point), {}, delta, Qt::NoButton,
            modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Form->Surface(), &event);
    }

    // Every label stands at its entry's zoomed x less the scroll, on its string; the cursor at
    // its position's; the song's entries are where they were.
    void VerifyBoardAt(int zoom)
    {
        QCOMPARE(Form->Zoom(), zoom);
        const int scroll = Form->ScrollBar->Position();
        std::vector<int> expected;
        for (const auto& [position, stringNo] : Entries) {
            expected.push_back(static_cast<int>(ZoomedX(position, zoom) - scroll));
            QVERIFY(!FretAt(stringNo, position).isEmpty());
        }
        std::vector<int> lefts = LabelLefts(*Form);
        std::ranges::sort(lefts);
        QCOMPARE(lefts, expected);
        QCOMPARE(Form->ScrollBar->Max(), ZoomedScrollMax(2300, zoom));
        QCOMPARE(
            Form->Line->Left(), static_cast<int>(ZoomedX(Form->Guitar->FPosition, zoom) - scroll));
    }

private slots:
    void keysStepTheZoomAndComeBack()
    {
        const struct
        {
            int Key;
            int Zoom;
        } steps[] = { { Qt::Key_Equal, 125 }, { Qt::Key_Plus, 150 }, { Qt::Key_Equal, 200 },
            { Qt::Key_Minus, 150 }, { Qt::Key_Minus, 125 }, { Qt::Key_Minus, 100 },
            { Qt::Key_Minus, 75 }, { Qt::Key_Minus, 67 }, { Qt::Key_Minus, 50 },
            { Qt::Key_Minus, 50 }, { Qt::Key_Equal, 67 } };
        const std::vector<int> start = LabelLefts(*Form);
        for (const auto& step : steps) {
            Key(step.Key);
            VerifyBoardAt(step.Zoom);
        }
        for (int i = 0; i < 10; ++i)
            Key(Qt::Key_Equal);
        VerifyBoardAt(800);
        for (int i = 0; i < 7; ++i)
            Key(Qt::Key_Minus);
        VerifyBoardAt(100);
        QCOMPARE(LabelLefts(*Form), start);
        // The menu's items carry the keys.
        QCOMPARE(Form->mnuZoomIn->shortcuts(),
            QList<QKeySequence>(
                { QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus) }));
        QCOMPARE(Form->mnuZoomOut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
        QCOMPARE(Form->mnuZoomFit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
        // The speed is not what these keys change any more.
        QCOMPARE(Form->spnSpeed->value(), 100);
    }

    void zoomKeepsTheCursorInPlaceOverTheBoard()
    {
        QTest::mouseClick(Form->Surface(), Qt::LeftButton, {}, QPoint(600, 260));
        QCOMPARE(Form->Guitar->FPosition, 600);
        Key(Qt::Key_Equal);
        Key(Qt::Key_Equal);
        VerifyBoardAt(150);
        QCOMPARE(Form->Guitar->FPosition, 600);
        QCOMPARE(Form->Line->Left(), 600);
        QCOMPARE(Form->ScrollBar->Position(), 300);
    }

    void clicksMarksAndDragsFollowTheZoom()
    {
        Key(Qt::Key_Equal);
        Key(Qt::Key_Equal);
        Key(Qt::Key_Equal); // 200 %
        QCOMPARE(Form->Zoom(), 200);
        // A click at x stands for position x / 2.
        QTest::mouseClick(Form->Surface(), Qt::LeftButton, {}, QPoint(500, 260));
        QCOMPARE(Form->Guitar->FPosition, 250);
        Form->btnLoopA->click();
        QCOMPARE(Form->shpLoopA->Left() + 1, 500);
        // The wheel scrolls the zoomed board a second of the song: the mark keeps its position,
        // the cursor its place over the board.
        Wheel(QPoint(400, 300), -1, {});
        const int scroll = Form->ScrollBar->Position();
        QCOMPARE(scroll, 2 * 64);
        QCOMPARE(Form->shpLoopA->Left() + 1, 500 - scroll);
        QCOMPARE(Form->Line->Left(), 500);
        QCOMPARE(Form->Guitar->FPosition, 250 + 64);
        // Dragging a label 40 px moves its note 20 positions.
        TLabel* label = LabelAt(static_cast<int>(ZoomedX(400, 200)) - scroll, LabelTop(3));
        QVERIFY(label);
        Drag(label, GripPoint, QPoint(800 - scroll + 40 + GripPoint.x(), LabelTop(3) + 5));
        QCOMPARE(FretAt(3, 420), QString("7"));
        QCOMPARE(FretAt(3, 400), QString());
        QCOMPARE(label->Left(), static_cast<int>(ZoomedX(420, 200)) - scroll);
    }

    void ctrlWheelZoomsAboutTheCursor()
    {
        QTest::mouseClick(Form->Surface(), Qt::LeftButton, {}, QPoint(400, 260));
        const QPoint at(600, 300);
        Wheel(at, 2, Qt::ControlModifier);
        VerifyBoardAt(150);
        QCOMPARE(Form->Line->Left(), 400);
        QCOMPARE(Form->Guitar->FPosition, 400);
        Wheel(at, -1, Qt::ControlModifier);
        VerifyBoardAt(125);
        QCOMPARE(Form->ScrollBar->Position(), 100);
        // A wheel without Ctrl still scrolls, a second of the song a notch.
        Wheel(at, -1, {});
        VerifyBoardAt(125);
        QCOMPARE(Form->ScrollBar->Position(), 100 + 80);
        // Away from the board, Ctrl+wheel does nothing.
        Wheel(QPoint(400, 100), 1, Qt::ControlModifier);
        QCOMPARE(Form->Zoom(), 125);
    }

    void playbackRunsOverTheZoomedBoard()
    {
        Key(Qt::Key_Equal);
        Key(Qt::Key_Equal);
        Key(Qt::Key_Equal); // 200 %
        Form->btnPlay->click();
        Tick(50);
        QCOMPARE(Form->Guitar->FPosition, 50);
        QCOMPARE(Form->Line->Left(), 100);
        Tick(100); // the cursor waits at CursorScrollX while the board moves under it
        QCOMPARE(Form->Guitar->FPosition, 150);
        QCOMPARE(Form->Line->Left(), CursorScrollX);
        QCOMPARE(Form->ScrollBar->Position(), 100);
        VerifyBoardAt(200);
        // The song ends at the same position as at 100 %: BoardRight plus its range.
        Tick(BoardRight + 2300 - 150);
        QVERIFY(!Form->Timer.Enabled());
        QCOMPARE(Form->Guitar->FPosition, BoardRight + 2300);
        QCOMPARE(Form->Line->Left(), BoardRight);
        QCOMPARE(Form->lblTime->text(), QString("0:48.4 / 0:48.4"));
    }

    void fitAfterLoadKeepsCloseNotesApart_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("smart");
        QTest::addColumn<int>("zoom");
        const QString riff = "e|--0-0-0-1-1-1-3-3-|\n"
                             "B|------------------|\n"
                             "G|------------------|\n"
                             "D|------------------|\n"
                             "A|------------------|\n"
                             "E|------------------|\n";
        // Two columns are 16 px: 30 px apart needs 188 %.
        QTest::newRow("riff, smart") << riff << true << 188;
        QTest::newRow("riff, plain") << riff << false << 188;
        // Three columns are 24 px: 125 %; four columns (32 px) stand apart at 100 %.
        const auto staff = [](const QString& top) {
            QString text = "e|" + top + "|\n";
            for (const char* name : { "B", "G", "D", "A", "E" })
                text += QString(name) + "|" + QString(top.size(), '-') + "|\n";
            return text;
        };
        QTest::newRow("three columns") << staff("0--1--2--3--") << true << 125;
        QTest::newRow("sparse") << staff("0---1---2---3---") << true << 100;
    }

    void fitAfterLoadKeepsCloseNotesApart()
    {
        QFETCH(QString, tab);
        QFETCH(bool, smart);
        QFETCH(int, zoom);
        Form->ClearBoard();
        Form->chkSmart->setChecked(smart);
        Form->edtInput->setPlainText(tab);
        QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
        QCOMPARE(Form->Zoom(), zoom);
        std::vector<int> lefts;
        for (TLabel* label : FretLabels(*Form))
            if (StringBand(label->Top()) == 1)
                lefts.push_back(label->Left());
        std::ranges::sort(lefts);
        QVERIFY(lefts.size() >= 4);
        for (size_t i = 1; i < lefts.size(); ++i)
            QVERIFY2(lefts[i] - lefts[i - 1] >= LabelWidth, qPrintable(QString::number(i)));
        // Ctrl+0 after zooming comes back to the same zoom.
        Key(Qt::Key_Minus);
        Key(Qt::Key_0);
        QCOMPARE(Form->Zoom(), zoom);
    }
};

STRUMLET_TEST_MAIN(ZoomTest)
#include "ZoomTest.moc"
