/*
 * Drives Save, Open and their dialogs through the main window's menus and shortcuts, then checks
 * the written bytes, the board's labels and the window's state. A song file holds one "|" per
 * string, each followed by position-fret pairs ending in ":", in the order the frets were added; a
 * song with bar lines adds a "Strumlet song 3" line and a "bars" line. AnswerDialogWith queues the
 * file dialog's answer before the menu command runs, since the dialog is modal, and TBoxWatcher
 * records or answers any message box. A failed open or save must leave the board, scrolling,
 * playback and existing files unchanged.
 */
#include "FakeMidiService.h"
#include "Main.h"
#include "UiTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

class FileCommandsTest : public TWindowTest
{
    Q_OBJECT

    // (top left, caption) of every label, in creation order.
    std::vector<std::pair<QPoint, QString>> LabelsInOrder() const
    {
        // Follows FretLabels' order, so a comparison also catches labels rebuilt in another order.
        std::vector<std::pair<QPoint, QString>> labels;
        for (const TLabel* label : FretLabels(*Form))
            labels.emplace_back(label->BoundsRect().topLeft(), label->Caption());
        return labels;
    }

private slots:
    void saveWritesTheSongAndAddsTheExtension()
    {
        // The last argument is the scroll range, as cancelledDialogsDoNothing shows with 300.
        LaySong(*Form, { { 16, 1, 3 }, { 8, 1, 0 }, { 24, 3, 2 } }, 0);
        AnswerDialogWith(PathOf("riff"));
        Form->mnuSave->trigger();
        // Only the answer "riff" was given; Save adds ".slt". String 1 keeps 16 before 8, the
        // order they were laid.
        QCOMPARE(ReadAll(PathOf("riff.slt")), QByteArray("|16-3:8-0:||24-2:|||"));
        QCOMPARE(Form->SaveDialog->FileName, PathOf("riff.slt"));
        QCOMPARE(LabelsInOrder().size(), size_t { 3 });
    }

    // The bar lines a smart Load read go with the song through Save, Open, undo and redo; a
    // plain Load has none, and the cleared board none either.
    void barLinesGoWithTheSong()
    {
        // Two one-column bars: fret 0 and fret 2 on the e string, the other five strings empty.
        const QString tab = "e|--0--|--2--|\nB|-----|-----|\nG|-----|-----|\n"
                            "D|-----|-----|\nA|-----|-----|\nE|-----|-----|\n";
        const QByteArray sections = "|24-0:64-2:|||||";
        // The song above plus the bar lines read from the tab's bar columns.
        const QByteArray barred = sections + "\nStrumlet song 3\nbars 8 48 88\n";
        int saves = 0;
        // Each call saves under a new name (song1, song2, ...) and returns that file's bytes, so
        // song1 holds the first, barred save.
        const auto saved = [this, &saves] {
            const QString name = PathOf("song" + QString::number(++saves));
            AnswerDialogWith(name);
            Form->mnuSave->trigger();
            return ReadAll(name + ".slt");
        };
        const auto load = [this, &tab](bool smart) {
            Form->chkSmart->setChecked(smart);
            // A column each: the bar lines stand at the tab's columns.
            Form->chkRhythm->setChecked(false);
            Form->edtInput->setPlainText(tab);
            QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
        };
        // Smart load, plain load, then undo back to the smart load and undo again to the empty
        // board "||||||"; redo restores the bars, reopening song1 keeps them, and clearing drops
        // them.
        load(true);
        QCOMPARE(saved(), barred);
        load(false);
        QVERIFY(!saved().contains("bars"));
        Form->mnuUndo->trigger();
        QCOMPARE(saved(), barred);
        Form->mnuUndo->trigger();
        QCOMPARE(saved(), QByteArray("||||||"));
        Form->mnuRedo->trigger();
        QCOMPARE(saved(), barred);
        AnswerDialogWith(PathOf("song1.slt"));
        Form->mnuOpen->trigger();
        QCOMPARE(saved(), barred);
        Form->ClearBoard();
        QCOMPARE(saved(), QByteArray("||||||"));
    }

    void saveAsksBeforeReplacingAFile()
    {
        WriteAll(PathOf("old.slt"), "||||||");
        LaySong(*Form, { { 40, 2, 7 } }, 0);
        TBoxWatcher watcher;
        // Answering No returns to the file dialog, which is modal, so its rejection is queued to
        // run inside the dialog's own event loop.
        watcher.Answer = [](QMessageBox& box) {
            box.button(QMessageBox::No)->click();
            // Back in the file dialog, the user gives up.
            QTimer::singleShot(0, [] {
                if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            });
        };
        AnswerDialogWith(PathOf("old.slt"));
        Form->mnuSave->trigger();
        // One question asked, and the old file is untouched after No.
        QCOMPARE(watcher.Boxes.size(), size_t { 1 });
        QCOMPARE(ReadAll(PathOf("old.slt")), QByteArray("||||||"));

        watcher.Answer = [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); };
        AnswerDialogWith(PathOf("old.slt"));
        Form->mnuSave->trigger();
        // After Yes, string 2 holds fret 7 at position 40.
        QCOMPARE(ReadAll(PathOf("old.slt")), QByteArray("||40-7:||||"));
    }

    void cancelledDialogsDoNothing()
    {
        LaySong(*Form, { { 40, 2, 7 } }, 300);
        // An empty answer stands for a cancelled dialog in both Open and Save.
        AnswerDialogWith(QString());
        Form->mnuOpen->trigger();
        AnswerDialogWith(QString());
        Form->mnuSave->trigger();
        QCOMPARE(LabelsInOrder().size(), size_t { 1 });
        QCOMPARE(Form->ScrollBar->Max(), 300);
        // The folder stays empty: the cancelled Save wrote nothing.
        QVERIFY(QDir(Folder->path()).isEmpty());
    }

    void openShowsTheFileOnAFreshBoard()
    {
        WriteAll(PathOf("song.slt"), "|16-3:8-0:||24-2:||1000-5:|");
        LaySong(*Form, { { 40, 2, 7 } }, 0);
        // A scroll position and running playback the open must reset.
        Form->SetScrollMax(50);
        Form->ScrollBar->setValue(20);
        Form->btnPlayClick();
        AnswerDialogWith(PathOf("song.slt"));
        Form->mnuOpen->trigger();
        QVERIFY(!Form->Timer.Enabled());
        // Labels stand at x equal to their position and 24 pixels lower per string: 278 for string
        // 1, 326 for string 3, 374 for string 5.
        const std::vector<std::pair<QPoint, QString>> expected = { { QPoint(16, 278), "3" },
            { QPoint(8, 278), "0" }, { QPoint(24, 326), "2" }, { QPoint(1000, 374), "5" } };
        QCOMPARE(LabelsInOrder(), expected);
        QCOMPARE(Form->Song().TotalLength, 1000);
        // The range is the song's end minus the view, 1000 - 780 = 220 (780 is the ViewLength
        // implied by 1608 - ViewLength below).
        QCOMPARE(Form->ScrollBar->Max(), 220);
        QCOMPARE(Form->ScrollBar->Position(), 0);
        QCOMPARE(Form->LastScrollPos, 0);
        QCOMPARE(Form->Guitar->FPosition, 0);
        // The fret on string 2 of the song laid before the open is gone.
        QCOMPARE(Form->Song().FretCount(2), 0);
        QVERIFY(Form->ScrollBar->OnChange);

        // An empty song: six bars, an empty board, no scrolling.
        WriteAll(PathOf("empty.slt"), "||||||");
        AnswerDialogWith(PathOf("empty.slt"));
        Form->mnuOpen->trigger();
        QVERIFY(LabelsInOrder().empty());
        // With nothing to show the range is 0.
        QCOMPARE(Form->ScrollBar->Max(), 0);
    }

    // An opened song goes on to its closing bar line after the last note: the board scrolls to
    // it, the time shown reaches it, the last bar can be marked, and undo and redo keep it.
    void openReachesTheClosingBarLine()
    {
        // Bar lines at 8, 808 and 1608; the closing bar at 1608 sets the song's length though its
        // only note is at 16.
        WriteAll(PathOf("bars.slt"), "|16-3:|||||\nStrumlet song 3\nbars 8 808 1608\n");
        WriteAll(PathOf("plain.slt"), "|16-3:|||||");
        const auto open = [this](const QString& name) {
            AnswerDialogWith(PathOf(name));
            Form->mnuOpen->trigger();
        };
        const auto reachesTheClosingBar = [this] {
            QCOMPARE(Form->Song().TotalLength, 1608);
            QCOMPARE(Form->ScrollBar->Max(), 1608 - ViewLength);
            // The clock shows the full length reaching the closing bar.
            QCOMPARE(Form->lblTime->text(), QString("0:00.0 / 0:25.4"));
        };
        open("bars.slt");
        reachesTheClosingBar();
        Form->ScrollBar->setValue(Form->ScrollBar->Max());
        // Scrolled to 1608 - 780 = 828, x 400 is position 1228, inside the bar from 808 to 1608,
        // which the double-click marks as the loop.
        QTest::mouseDClick(Form->Surface(), Qt::LeftButton, {}, QPoint(400, 260));
        const int scroll = Form->ScrollBar->Position();
        // A loop shape's left stands one pixel before its position on the scrolled board.
        QCOMPARE(Form->shpLoopA->Left() + 1 + scroll, 808);
        QCOMPARE(Form->shpLoopB->Left() + 1 + scroll, 1608);

        // A song without bar lines ends at its last note, as it always did.
        open("plain.slt");
        // Without bar lines the length stops at the note at 16, shorter than the view, so nothing
        // scrolls.
        QCOMPARE(Form->Song().TotalLength, 16);
        QCOMPARE(Form->ScrollBar->Max(), 0);
        // Undo steps back to the barred song, redo forward to the plain one; each switch must
        // carry its own length.
        Form->mnuUndo->trigger();
        reachesTheClosingBar();
        Form->mnuRedo->trigger();
        QCOMPARE(Form->Song().TotalLength, 16);
        Form->mnuUndo->trigger();
        reachesTheClosingBar();
    }

    void aFailedOpenLeavesEverythingAsItWas_data()
    {
        // kind picks what stands at bad.slt: written bytes ("file"), nothing ("none"), a FIFO, a
        // link to /dev/zero, or an oversized file.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString file = "file";
        const QString notASong = "A song file starts with \"|\": this file is not a song file.";
        const QString notRegular = "The file is a pipe, a device or a socket, not a regular file.";
        QTest::newRow("bad fret") << file << QByteArray("|16-x:")
                                  << "'x' is not a valid integer value.";
        QTest::newRow("no position")
            << file << QByteArray("|-3:") << "'' is not a valid integer value.";
        QTest::newRow("line break")
            << file << QByteArray("|16-3:\r\n8-1:") << "'\\r\\n8' is not a valid integer value.";
        QTest::newRow("duplicate")
            << file << QByteArray("|16-3:16-4:") << "String list does not allow duplicates.";
        QTest::newRow("seventh string")
            << file << QByteArray("|||||||8-1:") << "The file holds more than six strings.";
        QTest::newRow("missing") << "none" << QByteArray() << "File not found.";
        QTest::newRow("empty") << file << QByteArray() << "The file is empty and holds no song.";
        // The length is given because the bytes hold NULs, where the one-argument constructor
        // would stop.
        QTest::newRow("PNG header")
            << file << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << notASong;
        QTest::newRow("binary") << file
                                << QByteArray("\x7f"
                                              "ELF\x02\x01\x01\0|-:",
                                       12)
                                << notASong;
        QTest::newRow("pipe") << "pipe" << QByteArray() << notRegular;
        QTest::newRow("device") << "device" << QByteArray() << notRegular;
        QTest::newRow("too large")
            << "large" << QByteArray() << "The file is too large to be a song file.";
        // The position "$FFFFF000" is reported as -4096 and rejected.
        QTest::newRow("negative position") << file << QByteArray("|8-1:|$FFFFF000-1:")
                                           << "Position out of range (-4096) on string 2.";
        // The largest 32-bit position is rejected too.
        QTest::newRow("maximal position") << file << QByteArray("||||||2147483647-1:")
                                          << "Position out of range (2147483647) on string 6.";
        // The 0xff byte, invalid as UTF-8, shows as the replacement character U+FFFD in the
        // message.
        QTest::newRow("binary number")
            << file << QByteArray("|1\x01\x02\x03\xff-1:")
            << "'1\\u0001\\u0002\\u0003\uFFFD' is not a valid integer value.";
    }

    void aFailedOpenLeavesEverythingAsItWas()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // The local-encoded path for the POSIX calls mkfifo and truncate.
        const QByteArray name = QFile::encodeName(PathOf("bad.slt"));
        if (kind == "file")
            WriteAll(PathOf("bad.slt"), bytes);
        else if (kind == "pipe")
            QCOMPARE(mkfifo(name.constData(), 0600), 0);
        else if (kind == "device")
            QVERIFY(QFile::link("/dev/zero", PathOf("bad.slt")));
        else if (kind == "large") {
            WriteAll(PathOf("bad.slt"), "|");
            // Extends the one-byte file to one byte past 64 MiB without writing its contents.
            QCOMPARE(truncate(name.constData(), (64 << 20) + 1), 0);
        }
        // A scrolled board with playback running, all of which a failed open must keep.
        LaySong(*Form, { { 40, 2, 7 }, { 320, 5, 1 } }, 300);
        Form->ScrollBar->setValue(30);
        Form->btnPlayClick();
        const auto board = LabelsInOrder();
        TBoxWatcher watcher;
        AnswerDialogWith(PathOf("bad.slt"));
        Form->mnuOpen->trigger();
        // Exactly one message box, carrying the row's message.
        QCOMPARE(watcher.Boxes.size(), size_t { 1 });
        QCOMPARE(watcher.Boxes[0].Text, message);
        QCOMPARE(LabelsInOrder(), board);
        QCOMPARE(Form->ScrollBar->Max(), 300);
        QCOMPARE(Form->ScrollBar->Position(), 30);
        QVERIFY(Form->Timer.Enabled());
        // FindFret still gives 0 for each laid fret on its string, so the song is the one laid
        // here.
        QCOMPARE(Form->Song().FindFret(2, 40), 0);
        QCOMPARE(Form->Song().FindFret(5, 320), 0);
    }

    void aFailedSaveSaysWhyAndKeepsTheOldFile()
    {
        WriteAll(PathOf("keep.slt"), "|8-1:|||||");
        QDir folder(Folder->path());
        QVERIFY(folder.mkdir("gone"));
        LaySong(*Form, { { 40, 2, 7 } }, 0);
        TBoxWatcher watcher;
        // The folder chosen in the dialog is removed before the song is written.
        AnswerDialogWith(PathOf("gone/riff.slt"), [&] { folder.rmdir("gone"); });
        Form->mnuSave->trigger();
        // A folder takes the chosen name's place.
        AnswerDialogWith(PathOf("folder.slt"), [&] { folder.mkdir("folder.slt"); });
        Form->mnuSave->trigger();
        QCOMPARE(watcher.Boxes.size(), size_t { 2 });
        QCOMPARE(watcher.Boxes[0].Text, QString("Invalid filename."));
        QCOMPARE(watcher.Boxes[1].Text, QString("Invalid filename."));
        QCOMPARE(ReadAll(PathOf("keep.slt")), QByteArray("|8-1:|||||"));
        // Only the folder and the kept file remain: the failed saves left no other entry behind.
        QCOMPARE(QDir(Folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList({ "folder.slt", "keep.slt" }));
    }

    void fileDialogsWriteNoSettingsFile()
    {
        // Where Qt's file dialogs would store their settings under XDG_CONFIG_HOME; it must exist
        // neither before nor after.
        const QString settings = qEnvironmentVariable("XDG_CONFIG_HOME") + "/QtProject.conf";
        QVERIFY(!QFile::exists(settings));
        LaySong(*Form, { { 8, 6, 1 } }, 0);
        AnswerDialogWith(PathOf("riff.slt"));
        Form->mnuSave->trigger();
        AnswerDialogWith(PathOf("riff.slt"));
        Form->mnuOpen->trigger();
        AnswerDialogWith(QString());
        Form->mnuOpen->trigger();
        QCOMPARE(Answers->Shown, 1);
        QCOMPARE(LabelsInOrder().size(), size_t { 1 });
        QVERIFY(!QFile::exists(settings));
    }

    void shortcutsReachTheCommands()
    {
        LaySong(*Form, { { 8, 6, 1 } }, 0);
        ActivateWindow();
        AnswerDialogWith(PathOf("keys.slt"));
        // Ctrl+S saves straight to the queued answer; fret 1 at position 8 lands on string 6.
        QTest::keyClick(Form.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadAll(PathOf("keys.slt")), QByteArray("||||||8-1:"));
        Form->ClearBoard();
        QApplication::setActiveWindow(Form.get()); // back from the dialog
        AnswerDialogWith(PathOf("keys.slt"));
        // Ctrl+O reopens the saved file onto the cleared board, bringing back its one label.
        QTest::keyClick(Form.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(LabelsInOrder().size(), size_t { 1 });
    }
};

STRUMLET_TEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
