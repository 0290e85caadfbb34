#include "BoardGeometry.h"
#include "FakeMidiService.h"
#include "LoadProgress.h"
#include "Main.h"
#include "SongFile.h"
#include "UiTest.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <map>
#include <memory>

// Watches the window while a long command runs: how often its timers ran, when the wait cursor
// was first and last seen, and when a progress dialog first showed and what it said.
class TBusyWatch
{
public:
    TBusyWatch()
    {
        Poll.setInterval(20);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            ++Ticks;
            const QCursor* cursor = QApplication::overrideCursor();
            if (cursor && cursor->shape() == Qt::WaitCursor) {
                LastWait = Clock.elapsed();
                if (FirstWait < 0)
                    FirstWait = LastWait;
            }
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible() && DialogAfter < 0) {
                DialogAfter = Clock.elapsed();
                Said = dialog->labelText();
            }
        });
        Poll.start();
        Clock.start();
    }

    // Once the command is done: the timers ran under the wait cursor, and the dialog showed by
    // the first look after the delay when the wait lasted that long (counted from the first
    // sight of the wait cursor: what a command does before its long part takes its own time on
    // a slow build), never before, saying one of said. The cursor and the dialog are gone.
    void Check(const QStringList& said)
    {
        Poll.stop();
        QVERIFY(Ticks > 0);
        QVERIFY(FirstWait >= 0);
        if (LastWait - FirstWait > ReadProgressDelay + 2 * Poll.interval())
            QVERIFY(DialogAfter >= 0);
        if (DialogAfter >= 0) {
            QVERIFY(DialogAfter >= ReadProgressDelay);
            QVERIFY2(said.contains(Said), qPrintable(Said));
        }
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!QApplication::activeModalWidget());
    }

private:
    QTimer Poll;
    QElapsedTimer Clock;
    int Ticks = 0;
    qint64 FirstWait = -1;
    qint64 LastWait = -1;
    qint64 DialogAfter = -1;
    QString Said;
};

class LoadTest : public TWindowTest
{
    Q_OBJECT

    std::map<int, int> LabelsPerTop() const
    {
        std::map<int, int> counts;
        for (const auto& [place, caption] : Board())
            ++counts[place.second];
        return counts;
    }

    // Loads the box, then shows the board at 100 % again: the Lefts checked here are the
    // positions read (ZoomTest checks the zoom Load fits to).
    void ClickLoad()
    {
        QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
        Form->ZoomBoard(ZoomNormal, Form->Guitar->FPosition, Form->Line->Left());
    }

private slots:
    void theStartUpText()
    {
        const QString text = Form->edtInput->toPlainText();
        ClickLoad();
        QCOMPARE(LabelsPerTop(), (std::map<int, int> { { 326, 14 }, { 350, 6 }, { 374, 2 } }));
        QCOMPARE(Form->Song().FretCount(3), 14);
        QCOMPARE(Form->Song().TotalLength, 74);
        QCOMPARE(Form->ScrollBar->Max(), 0);
        QCOMPARE(Form->LastScrollPos, 0);
        QCOMPARE(Form->edtInput->toPlainText(), text);
        // "D--0---": fret 0 at column 3 of string 4; "G------2": fret 2 at column 7 of string 3.
        QCOMPARE(Board().at({ 24, 350 }), QString("0"));
        QCOMPARE(Board().at({ 56, 326 }), QString("2"));

        // Loading again gives the same board.
        const auto board = Board();
        ClickLoad();
        QCOMPARE(Board(), board);
    }

    void theWorkedExample()
    {
        Form->edtInput->setPlainText(
            "Intro\nE------\nB-----1\nG----2-\nD--12--\nA-3----\nE------\n\n"
            "E-0--\nB----\nG----\nD----\nA----\nE--5-");
        ClickLoad();
        const std::map<std::pair<int, int>, QString> expected
            = { { { 48, 302 }, "1" }, { { 40, 326 }, "2" }, { { 24, 350 }, "12" },
                  { { 16, 374 }, "3" }, { { 72, 278 }, "0" }, { { 80, 398 }, "5" } };
        QCOMPARE(Board(), expected);
        QCOMPARE(Form->Song().TotalLength, 12);
        QCOMPARE(Form->ScrollBar->Max(), 0);
    }

    void aLongTabScrollsAndLoadRewindsPlayback()
    {
        QString text;
        for (int staff = 0; staff < 4; ++staff)
            for (const char* line : { "e|--0--3--5--", "B|-----------", "G|-----------",
                     "D|-----------", "A|-----------", "E|-----------" })
                text += QString(line) + QString(28, '-') + "\n";
        Form->edtInput->setPlainText(text);
        ClickLoad();
        QCOMPARE(Form->Song().TotalLength, 4 * 41);
        QCOMPARE(Form->ScrollBar->Max(), 164 * 8 - 780);
        QCOMPARE(Form->Song().FretCount(1), 12);

        Form->btnPlayClick();
        for (int i = 0; i < 300; ++i)
            Form->TimerTimer();
        ClickLoad();
        QVERIFY(!Form->Timer.Enabled());
        QCOMPARE(Form->Line->Left(), 0);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        QCOMPARE(Form->Guitar->FPosition, 0);
        QCOMPARE(Board().at({ 32, 278 }), QString("0"));
    }

    void textWithoutTablatureEmptiesTheBoard()
    {
        ClickLoad();
        Form->edtInput->setPlainText("no tab here\nB-1-\n");
        ClickLoad();
        QVERIFY(Board().empty());
        QCOMPARE(Form->Song().TotalLength, 0);
        QCOMPARE(Form->ScrollBar->Max(), 0);
    }

    void aLoadedSongSurvivesSaveAndOpen()
    {
        ClickLoad();
        const auto board = Board();
        QTemporaryDir folder;
        const QString path = folder.filePath("start.slt");
        TFileDialogAnswers dialogs({ path, path });
        Form->mnuSave->trigger();
        Form->edtInput->clear();
        ClickLoad();
        QVERIFY(Board().empty());
        Form->mnuOpen->trigger();
        QCOMPARE(Board(), board);
        // Open measures the song by its last position, not by the staffs' width.
        QCOMPARE(Form->Song().TotalLength, 69 * 8);
        QCOMPARE(Form->ScrollBar->Max(), 0);
    }

    // Megabytes of tab are read aside: the window's timers run meanwhile under the wait cursor,
    // and a dialog says what goes on once the reading has taken a moment, never before. The
    // board then holds what the text holds, and the cursor is back.
    void aLongReadingShowsItsDialogWhileTheWindowRuns()
    {
        QString staff;
        for (const char* name : { "e", "B", "G", "D", "A", "E" })
            staff += name + ("|-7" + QString(400, '-') + "|\n");
        staff += "\n";
        QString text;
        int staffs = 0;
        for (; text.size() < 12 << 20; ++staffs)
            text += staff;
        Form->edtInput->setPlainText(text);
        Form->chkSmart->setChecked(true);

        TBusyWatch watch;
        ClickLoad();
        watch.Check({ "Reading the tab..." });
        QCOMPARE(Form->Song().FretCount(1), staffs);
        QVERIFY(!Form->lblReadNote->text().isEmpty());
    }

    // Undo and redo of Open over a song of a million entries: the window keeps running under the
    // wait cursor while the songs are unpacked and packed, with the dialog as Load has it, and
    // each ends with the song it should.
    void aLargeUndoAndRedoShowTheirDialogWhileTheWindowRuns()
    {
        TSong large;
        constexpr int32_t PerString = 170'000;
        for (int32_t i = 0; i < PerString; ++i)
            for (uint16_t stringNo = 1; stringNo <= 6; ++stringNo)
                large.AddFret(i * 2, stringNo, static_cast<uint16_t>(i % 13), false);
        WriteAll(PathOf("large.slt"), QByteArray::fromStdString(WriteSong(large.Strings)));
        WriteAll(PathOf("small.slt"), "|16-3:8-0:||24-2:|||");
        Form->OpenFile(PathOf("large.slt"));
        Form->OpenFile(PathOf("small.slt"));
        QCOMPARE(Form->Song().FretCount(1), 2);

        const QStringList said { "Replacing the song...", "Laying out the board..." };
        {
            TBusyWatch watch;
            Form->mnuUndoClick();
            watch.Check(said);
        }
        QCOMPARE(Form->Song().FretCount(6), PerString);
        {
            TBusyWatch watch;
            Form->mnuRedoClick();
            watch.Check(said);
        }
        QCOMPARE(Form->Song().FretCount(1), 2);
    }
};

STRUMLET_TEST_MAIN(LoadTest)
#include "LoadTest.moc"
