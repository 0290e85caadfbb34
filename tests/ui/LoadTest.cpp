#include "BoardGeometry.h"
#include "FakeMidiService.h"
#include "LoadProgress.h"
#include "Main.h"
#include "UiTest.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <map>
#include <memory>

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

        int ticks = 0;
        // When the poll first and last saw the wait cursor, which goes up as the reading starts.
        qint64 firstWait = -1;
        qint64 lastWait = -1;
        bool waited = false;
        qint64 dialogAfter = -1;
        QString said;
        QElapsedTimer clock;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            ++ticks;
            const QCursor* cursor = QApplication::overrideCursor();
            if (cursor && cursor->shape() == Qt::WaitCursor) {
                waited = true;
                lastWait = clock.elapsed();
                if (firstWait < 0)
                    firstWait = lastWait;
            }
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible() && dialogAfter < 0) {
                dialogAfter = clock.elapsed();
                said = dialog->labelText();
            }
        });
        poll.start();
        clock.start();
        ClickLoad();
        poll.stop();

        QVERIFY(ticks > 0);
        QVERIFY(waited);
        // The dialog shows by the first look after the delay, when the reading lasts that long
        // (counted from the first sight of the wait cursor, not from the click: what Load does
        // before it reads takes its own time on a slow build).
        if (lastWait - firstWait > ReadProgressDelay + 2 * poll.interval())
            QVERIFY(dialogAfter >= 0);
        if (dialogAfter >= 0) {
            QVERIFY(dialogAfter >= ReadProgressDelay);
            QCOMPARE(said, QString("Reading the tab..."));
        }
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Form->Song().FretCount(1), staffs);
        QVERIFY(!Form->lblReadNote->text().isEmpty());
    }
};

STRUMLET_TEST_MAIN(LoadTest)
#include "LoadTest.moc"
