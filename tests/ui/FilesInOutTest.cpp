/*
 * UI tests for the main window's ways of reading and writing files: dropping files or text onto
 * the board surface or the tablature box, importing with Ctrl+I, opening through OpenFile,
 * pasting, and exporting MIDI, tab text and audio. Each test writes its input with WriteAll at a
 * PathOf path and brings it in by a synthesized drag-and-drop, a file dialog answered ahead with
 * AnswerDialogWith, or the clipboard. It then checks the box text, the fret labels and entries on
 * the board, and the message boxes a TBoxWatcher collected. Tests of refused input also check that
 * the box text and the board were left as they were.
 */
#include "FakeMidiService.h"
#include "Main.h"
#include "MidiFile.h"
#include "SongSource.h"
#include "TabText.h"
#include "UiTest.h"

#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

// SetUp makes the form the active window before each test, so key clicks and focus reach it.
class FilesInOutTest : public TWindowTest
{
    Q_OBJECT

    void SetUp() override { QApplication::setActiveWindow(Form.get()); }

    // Drags data over target and drops it at point, as the windowing system delivers a drop.
    static bool Drop(QWidget* target, QPoint point, QMimeData& data)
    {
        // A drop is sent only if the enter event was accepted, as in Qt's own protocol, where a
        // widget that refuses the drag-enter never gets the drop; false means either the enter or
        // the drop was refused.
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

    // Returns a new QMimeData carrying one local-file URL; the caller owns it, which is why each
    // test holds it in a unique_ptr.
    static QMimeData* FileDrag(const QString& path)
    {
        auto* data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(path) });
        return data;
    }

    // Every entry, string by string in the store's order.
    std::vector<TFretEntry> Song() const { return FretEntries(Form->Song().Strings); }
    using TEntries = std::vector<TFretEntry>;

private slots:
    void droppedSongFileOpensAndOtherFilesLoadAsTabText()
    {
        // A song file whose content gives three fret labels, and a six-line tab for the second
        // drop.
        WriteAll(PathOf("riff.SLT"), "|16-3:8-0:||24-2:|||");
        WriteAll(PathOf("riff.tab"), "e--0-\nB----\nG--1-\nD----\nA----\nE----\n");
        const QString boxText = Form->edtInput->toPlainText();

        // Dropped on the board, the song file lays its three entries but leaves the tablature
        // box's text as it was.
        std::unique_ptr<QMimeData> song(FileDrag(PathOf("riff.SLT")));
        QVERIFY(Drop(Form->Surface(), QPoint(400, 300), *song));
        QCOMPARE(FretLabels(*Form).size(), size_t(3));
        QCOMPARE(Form->edtInput->toPlainText(), boxText);

        // Onto the tablature box too: the file is loaded, not pasted as its name.
        std::unique_ptr<QMimeData> tab(FileDrag(PathOf("riff.tab")));
        QVERIFY(Drop(Form->edtInput->viewport(), QPoint(20, 20), *tab));
        QCOMPARE(
            Form->edtInput->toPlainText(), QString("e--0-\nB----\nG--1-\nD----\nA----\nE----\n"));
        // The tab file's two notes have replaced the song's three entries on the board.
        QVERIFY((Song() == TEntries { { 1, 24, 0 }, { 3, 24, 1 } }));
    }

    void droppedTextIsPastedIntoTheBox()
    {
        Form->edtInput->setPlainText("E--");
        QMimeData text;
        text.setText("7");
        // The centre of the cursor rectangle at the document's start, so the dropped "7" lands
        // before "E--" and gives "7E--"; dropped text is only inserted, and nothing is loaded onto
        // the board.
        const QPoint start
            = Form->edtInput->cursorRect(QTextCursor(Form->edtInput->document())).center();
        QVERIFY(Drop(Form->edtInput->viewport(), start, text));
        QCOMPARE(Form->edtInput->toPlainText(), QString("7E--"));
        QCOMPARE(FretLabels(*Form).size(), size_t(0));
    }

    void droppedFileThatCannotBeReadShowsTheErrorAndKeepsTheSong()
    {
        // One entry on the board; the missing file must give exactly one box with the error and
        // leave that entry in place.
        LaySong(*Form, { { 8, 1, 5 } }, 0);
        TBoxWatcher boxes;
        std::unique_ptr<QMimeData> missing(FileDrag(PathOf("gone.slt")));
        Drop(Form->Surface(), QPoint(400, 300), *missing);
        QCOMPARE(boxes.Boxes.size(), size_t(1));
        QCOMPARE(boxes.Boxes[0].Text, QString("File not found."));
        QCOMPARE(FretLabels(*Form).size(), size_t(1));
    }

    void aFileThatIsNoTextIsRefusedWithItsName()
    {
        LaySong(*Form, { { 8, 1, 5 } }, 0);
        const QString boxText = Form->edtInput->toPlainText();
        // Each case pairs a file's bytes with the reason the refusal must name; the two leading
        // cases pass an explicit length because their literals hold NUL bytes, which would
        // otherwise end the array at the first NUL.
        const struct
        {
            const char* Name;
            QByteArray Bytes;
            const char* Holds;
        } files[] = { { "picture.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
                          "at byte 8 it holds a NUL byte" },
            { "nul.txt", QByteArray("e|-0-|\0\0", 8), "a NUL byte" },
            { "escape.txt", QByteArray("e|-\xe9-\x1b|"), "at byte 5 it holds a control character" },
            { "unused.txt", QByteArray("e|-\xe9-\x81|"),
                "at byte 5 it holds a control character" } };
        // Each file needs a fresh watcher so exactly one box is counted per file, and that box
        // must begin with the file's path.
        for (const auto& file : files) {
            WriteAll(PathOf(file.Name), file.Bytes);
            TBoxWatcher boxes;
            std::unique_ptr<QMimeData> drag(FileDrag(PathOf(file.Name)));
            Drop(Form->Surface(), QPoint(400, 300), *drag);
            QCOMPARE(boxes.Boxes.size(), size_t(1));
            QVERIFY2(boxes.Boxes[0].Text.startsWith(PathOf(file.Name) + " is not a text file"),
                qPrintable(boxes.Boxes[0].Text));
            QVERIFY(boxes.Boxes[0].Text.contains(file.Holds));
            QCOMPARE(Form->edtInput->toPlainText(), boxText);
            QCOMPARE(FretLabels(*Form).size(), size_t(1));
        }
        // A byte order mark and any UTF-8 text are fine.
        WriteAll(PathOf("bom.txt"),
            "\xEF\xBB\xBF\xE2\x80\x94 E-----\nB---3-\nG-----\nD-----\nA-----\nE-----\n");
        // Unlike the refused files, this one loads and puts its single note on the board.
        std::unique_ptr<QMimeData> drag(FileDrag(PathOf("bom.txt")));
        Drop(Form->Surface(), QPoint(400, 300), *drag);
        QVERIFY((Song() == TEntries { { 2, 32, 3 } }));
    }

    void textInAnOldEncodingIsReadAsWindows1252()
    {
        // Latin-1 accents and a Windows-1252 dash in a heading, and a tab below it.
        WriteAll(PathOf("latin.txt"),
            "Caf\xe9 \x96 Gymnop\xe9"
            "die\nE-----\nB---3-\nG-----\nD-----\nA-----\nE-----\n");
        // The bytes are not valid UTF-8, so the heading reaches the box with é and an en dash, and
        // the read note ends by saying Windows-1252 was used.
        std::unique_ptr<QMimeData> drag(FileDrag(PathOf("latin.txt")));
        Drop(Form->Surface(), QPoint(400, 300), *drag);
        QVERIFY((Song() == TEntries { { 2, 32, 3 } }));
        QVERIFY(Form->edtInput->toPlainText().startsWith(QString::fromUtf8("Café – Gymnopédie\n")));
        QVERIFY2(Form->lblReadNote->text().endsWith("; read as Windows-1252"),
            qPrintable(Form->lblReadNote->text()));
        // UTF-8 text says nothing of it.
        WriteAll(PathOf("utf8.txt"),
            "Caf\xc3\xa9"
            "\nE-----\nB---5-\nG-----\nD-----\nA-----\nE-----\n");
        // Valid UTF-8 loads the same way, but the read note must not mention Windows-1252.
        std::unique_ptr<QMimeData> utf8(FileDrag(PathOf("utf8.txt")));
        Drop(Form->Surface(), QPoint(400, 300), *utf8);
        QVERIFY((Song() == TEntries { { 2, 32, 5 } }));
        QVERIFY(!Form->lblReadNote->text().contains("Windows-1252"));
    }

    void textAbove16MbIsRefusedByDropAndPaste()
    {
        LaySong(*Form, { { 8, 1, 5 } }, 0);
        const QString boxText = Form->edtInput->toPlainText();
        // 16 * 1024 * 1024 + 1 = 16,777,217 bytes, one byte over the 16 MB limit.
        const QByteArray huge(16 * 1024 * 1024 + 1, '-');
        WriteAll(PathOf("huge.txt"), huge);
        TBoxWatcher boxes;
        std::unique_ptr<QMimeData> drag(FileDrag(PathOf("huge.txt")));
        Drop(Form->Surface(), QPoint(400, 300), *drag);
        // The same text goes in through the clipboard; it is cleared afterwards so the large text
        // stays out of later tests.
        QApplication::clipboard()->setText(QString::fromLatin1(huge));
        Form->edtInput->paste();
        QApplication::clipboard()->clear();
        // Two boxes: one from the drop and one from the paste, each with the same message.
        QCOMPARE(boxes.Boxes.size(), size_t(2));
        for (const TShownBox& box : boxes.Boxes)
            QCOMPARE(
                box.Text, QString("The text is too large to be a tab: at most 16 MB are read."));
        QCOMPARE(Form->edtInput->toPlainText(), boxText);
        QCOMPARE(FretLabels(*Form).size(), size_t(1));
    }

    void aLineTooLongForTheBoxIsRefusedByEveryWayIn()
    {
        LaySong(*Form, { { 8, 1, 5 } }, 0);
        const QString boxText = Form->edtInput->toPlainText();
        // "e|" plus MaxTabLineLength - 1 dashes gives a first line one character over the limit:
        // with the limit at 20,000, that is 2 + 19,999 = 20,001.
        const QByteArray tab
            = "e|" + QByteArray(static_cast<qsizetype>(MaxTabLineLength) - 1, '-') + "\nB|\n";
        WriteAll(PathOf("long.txt"), tab);
        const struct
        {
            const char* Way;
            std::function<void()> Bring;
        } ways[] = {
            { "Import",
                [&] {
                    ActivateWindow();
                    AnswerDialogWith(PathOf("long.txt"));
                    QTest::keyClick(Form.get(), Qt::Key_I, Qt::ControlModifier);
                } },
            { "drop",
                [&] {
                    std::unique_ptr<QMimeData> drag(FileDrag(PathOf("long.txt")));
                    Drop(Form->Surface(), QPoint(400, 300), *drag);
                } },
            { "strumlet FILE",
                [&] { Application().Dispatch([&] { Form->OpenFile(PathOf("long.txt")); }); } },
            { "paste",
                [&] {
                    QApplication::clipboard()->setText(QString::fromLatin1(tab));
                    Form->edtInput->paste();
                    QApplication::clipboard()->clear();
                } },
        };
        // Each way in: what the boxes shown said, and whether the box or the board changed.
        QStringList shown;
        // Each way gets a fresh watcher, so boxes are never counted twice. The results are
        // gathered into one list and compared at once, so a failure shows every way's outcome.
        for (const auto& way : ways) {
            TBoxWatcher boxes;
            way.Bring();
            QString said = QString(way.Way) + ":";
            for (const TShownBox& box : boxes.Boxes)
                said += " " + box.Text;
            if (Form->edtInput->toPlainText() != boxText)
                said += " (box changed)";
            if (FretLabels(*Form).size() != 1)
                said += " (board changed)";
            shown << said;
        }
        // The file routes name the path in the message; a paste speaks of "The pasted text"
        // instead.
        const QString inFile = PathOf("long.txt")
            + " has a line of 20,001 characters; tab lines are at most 20,000.";
        QCOMPARE(shown,
            QStringList({ "Import: " + inFile, "drop: " + inFile, "strumlet FILE: " + inFile,
                "paste: The pasted text has a line of 20,001 characters; tab lines are at most "
                "20,000." }));
    }

    void importTabPutsTheFileIntoTheBoxAndLoadsIt()
    {
        WriteAll(PathOf("riff.txt"), "E-----\nB---3-\nG-----\nD-----\nA-----\nE-----\n");
        const QString boxText = Form->edtInput->toPlainText();
        ActivateWindow();
        // An empty answer cancels the import dialog, so the box must keep its text.
        AnswerDialogWith({});
        QTest::keyClick(Form.get(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(Form->edtInput->toPlainText(), boxText);

        QApplication::setActiveWindow(Form.get()); // back from the dialog
        AnswerDialogWith(PathOf("riff.txt"));
        QTest::keyClick(Form.get(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(Form->edtInput->toPlainText(),
            QString("E-----\nB---3-\nG-----\nD-----\nA-----\nE-----\n"));
        QVERIFY((Song() == TEntries { { 2, 32, 3 } }));
    }

    void exportsWriteTheSongOnTheBoardWithAnEditInProgressCommitted()
    {
        LaySong(*Form, { { 8, 1, 0 }, { 24, 3, 2 } }, 0);
        // The fret box is open over the first label with 7 typed in it.
        RightClick(FretLabels(*Form)[0]);
        Form->edtFret->setText("7");

        AnswerDialogWith(PathOf("song"));
        Form->mnuExportMidi->trigger();
        // The export first committed the fret box's 7 to the entry on string 1 at 8, so the
        // written MIDI matches the song at speed 100 with that edit.
        QCOMPARE(FretAt(1, 8), QString("7"));
        QCOMPARE(ReadAll(PathOf("song.mid")),
            QByteArray::fromStdString(WriteMidiFile(Form->Song().Strings, 100)));

        AnswerDialogWith(PathOf("song"));
        Form->mnuExportTabText->trigger();
        QCOMPARE(ReadAll(PathOf("song.txt")),
            QByteArray::fromStdString(WriteTabText(Form->Song().Strings)));

        AnswerDialogWith(PathOf("song"));
        Form->mnuExportAudio->trigger();
        // The audio file is checked only for its leading "RIFF" tag.
        QCOMPARE(ReadAll(PathOf("song.wav")).left(4), QByteArray("RIFF"));

        // At the Speed box's value: half speed, twice the time.
        Form->spnSpeed->setValue(50);
        AnswerDialogWith(PathOf("slow"));
        Form->mnuExportMidi->trigger();
        // At speed 50 the file must match WriteMidiFile at 50 and differ from the speed-100
        // export.
        QCOMPARE(ReadAll(PathOf("slow.mid")),
            QByteArray::fromStdString(WriteMidiFile(Form->Song().Strings, 50)));
        QVERIFY(ReadAll(PathOf("slow.mid")) != ReadAll(PathOf("song.mid")));

        // Cancelled: nothing is written.
        AnswerDialogWith({});
        Form->mnuExportMidi->trigger();
        // Four files: song.mid, song.txt, song.wav and slow.mid; the cancelled export adds none.
        QCOMPARE(QDir(Folder->path()).entryList(QDir::Files).size(), 4);
    }

    void failedExportShowsTheErrorAndLeavesNoFile()
    {
        LaySong(*Form, { { 8, 1, 0 } }, 0);
        TBoxWatcher boxes;
        // A path inside a folder that does not exist, so writing fails.
        AnswerDialogWith(PathOf("missing/song.mid"));
        Form->mnuExportMidi->trigger();
        QCOMPARE(boxes.Boxes.size(), size_t(1));
        QCOMPARE(boxes.Boxes[0].Caption, QString("Strumlet 1.0"));
        QCOMPARE(boxes.Boxes[0].Text, QString("Invalid filename."));
        QCOMPARE(boxes.Boxes[0].Icon, QMessageBox::Critical);
        // After the failure the folder holds no file and no subfolder, so nothing partial was left
        // behind.
        QVERIFY(QDir(Folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

STRUMLET_TEST_MAIN(FilesInOutTest)
#include "FilesInOutTest.moc"
