#include "ExportProgress.h"
#include "Errors.h"
#include "MidiOut.h"
#include "UiTest.h"

#include <QProgressDialog>

class ExportProgressTest : public TWindowTest
{
    Q_OBJECT

    // Ten minutes of eight notes a second: seconds of rendering, even in a fast build.
    static void LongSong(TSong& song)
    {
        for (int i = 1; i <= 4800; ++i)
            song.AddFret(
                8 * i, static_cast<uint16_t>(1 + i % 6), static_cast<uint16_t>(i % 13), false);
    }

    // The progress dialog while one is shown, else nullptr.
    static QProgressDialog* ShownDialog()
    {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

private slots:
    // Over a new name and over an existing file: the dialog shows, its bar moves while the
    // window's own timers keep running, and Cancel leaves no file and the old one as it was.
    void cancelLeavesNoFileAndTheOldOneAsItWas()
    {
        TSong song;
        LongSong(song);
        WriteAll(PathOf("old.wav"), "old bytes");
        for (const QString name : { "new.wav", "old.wav" }) {
            int firstValue = -1;
            int cancelledAt = -1;
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QProgressDialog* dialog = ShownDialog();
                if (!dialog)
                    return;
                if (firstValue < 0)
                    firstValue = dialog->value();
                // Cancelled once the bar has moved while the dialog was up.
                if (dialog->value() > firstValue && cancelledAt < 0) {
                    cancelledAt = dialog->value();
                    QPushButton* cancel = dialog->findChild<QPushButton*>();
                    QVERIFY(cancel);
                    QCOMPARE(cancel->text(), QString("Cancel"));
                    cancel->click();
                }
            });
            poll.start();
            const TExportResult result = ExportWithProgress(
                Form.get(), song, PathOf(name).toStdString(), TExportKind::Wave, 100);
            poll.stop();
            QCOMPARE(result, TExportResult::Cancelled);
            QVERIFY(cancelledAt > firstValue);
            QVERIFY(cancelledAt < 1000);
            QVERIFY(!ShownDialog());
            QCOMPARE(QDir(Folder->path()).entryList(QDir::Files | QDir::Hidden),
                QStringList { "old.wav" });
            QCOMPARE(ReadAll(PathOf("old.wav")), QByteArray("old bytes"));
        }
    }

    // A quick export shows no dialog and writes its file; a failed one throws here.
    void quickExportsShowNoDialogAndFailuresThrow()
    {
        TSong song;
        song.AddFret(8, 1, 3, false);
        bool shown = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] { shown = shown || ShownDialog(); });
        poll.start();
        QCOMPARE(ExportWithProgress(
                     Form.get(), song, PathOf("riff.mid").toStdString(), TExportKind::Midi, 100),
            TExportResult::Written);
        QVERIFY(!shown);
        QVERIFY(ReadAll(PathOf("riff.mid")).startsWith("MThd"));

        QString message;
        try {
            ExportWithProgress(Form.get(), song, PathOf("no-such-folder/riff.wav").toStdString(),
                TExportKind::Wave, 100);
        } catch (const ::Exception& error) {
            message = QString::fromStdString(error.Message);
        }
        QCOMPARE(message, QString("Invalid filename"));
    }
};

STRUMLET_TEST_MAIN(ExportProgressTest)
#include "ExportProgressTest.moc"
