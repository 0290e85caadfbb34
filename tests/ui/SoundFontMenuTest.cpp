#include "BuiltinSynth.h"
#include "Main.h"
#include "SoundFonts.h"
#include "UiTest.h"

#include <QMenu>

#include <memory>

namespace {

const QString TimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

}

// The Sound menu on the built-in synth (offline, no sound server): SoundFont... loads the file
// chosen on the synth's engine thread and switches to it once loaded; a file that is no
// SoundFont shows the error box and leaves the one before in use.
class SoundFontMenuTest : public TWindowTest
{
    Q_OBJECT

    std::unique_ptr<TBuiltinSynth> Synth;

    // The window made again, now on the built-in synth in place of the recording service.
    void SetUp() override
    {
        Form.reset();
        TBuiltinSynthOptions options;
        options.SoundFonts = { TimGM6mb.toStdString() };
        options.Offline = true;
        Synth = std::make_unique<TBuiltinSynth>(options);
        SetMidiOutService(Synth.get());
        Form = std::make_unique<TfrmMain>();
        Application().MainForm = Form.get();
        Form->show();
        QVERIFY(Synth->WaitForSoundFont());
    }

    QMenu* SoundMenu() const
    {
        for (QAction* action : Form->menuBar()->actions())
            if (action->text() == "S&ound")
                return action->menu();
        return nullptr;
    }

    // The item of the Sound menu whose text starts with start.
    QAction* SoundItem(const QString& start) const
    {
        for (QAction* action : SoundMenu()->actions())
            if (action->text().startsWith(start))
                return action;
        return nullptr;
    }

    // What the disabled item says, as the menu shows it when it opens.
    QString InUse() const
    {
        emit SoundMenu()->aboutToShow();
        QAction* item = SoundItem("In use: ");
        return item && !item->isEnabled() ? item->text() : QString("(no disabled In use item)");
    }

private slots:
    void choosingANonSoundFontSaysSoAndKeepsTheOneInUse()
    {
        QVERIFY(SoundMenu());
        QCOMPARE(InUse(), QString("In use: TimGM6mb.sf2"));
        WriteAll(PathOf("tab.sf2"), "e|-0-|\n");
        TBoxWatcher watcher;
        AnswerDialogWith(PathOf("tab.sf2"));
        SoundItem("SoundFont...")->trigger();
        QTRY_COMPARE(watcher.Boxes.size(), size_t { 1 });
        QCOMPARE(watcher.Boxes[0].Text,
            PathOf("tab.sf2") + " is not a SoundFont; the SoundFont in use stays.");
        QCOMPARE(watcher.Boxes[0].Icon, QMessageBox::Critical);
        QCOMPARE(Synth->SoundFontFile(), TimGM6mb.toStdString());
        QCOMPARE(InUse(), QString("In use: TimGM6mb.sf2"));
        QCOMPARE(ChosenSoundFont(), std::string());
        QVERIFY(SoundItem("SoundFont...")->isEnabled());

        // A SoundFont is taken for the rest of the session: the synth plays it, exports use it.
        const QString guitar = PathOf("Guitar.sf2");
        QVERIFY(QFile::copy(TimGM6mb, guitar));
        AnswerDialogWith(guitar);
        SoundItem("SoundFont...")->trigger();
        QTRY_COMPARE(InUse(), QString("In use: Guitar.sf2"));
        QCOMPARE(Synth->SoundFontFile(), guitar.toStdString());
        QCOMPARE(ChosenSoundFont(), guitar.toStdString());
        QCOMPARE(watcher.Boxes.size(), size_t { 1 });

        ChooseSoundFont({});
        Form.reset();
        SetMidiOutService(nullptr);
    }
};

STRUMLET_TEST_MAIN(SoundFontMenuTest)
#include "SoundFontMenuTest.moc"
