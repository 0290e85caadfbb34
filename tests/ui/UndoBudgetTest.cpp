#include "Main.h"
#include "UiTest.h"
#include "UndoSteps.h"

#include <set>

class UndoBudgetTest : public TWindowTest
{
    Q_OBJECT

    void SetUp() override { ActivateWindow(); }

    // Loads a tab of four entries, each of them fret, discarding the changes on the board.
    void LoadFrets(int fret)
    {
        TBoxWatcher discard;
        discard.Answer = [](QMessageBox& box) { box.button(QMessageBox::Discard)->click(); };
        const QString f = QString::number(fret);
        Form->edtInput->setPlainText(QString("e|--%1--|\nB|--%1--|\nG|--%1--|\nD|--%1--|\n"
                                             "A|-----|\nE|-----|")
                                         .arg(f));
        QTest::mouseClick(Form->btnLoad, Qt::LeftButton);
    }

    // Types fret into the fret box over the first label and keeps it.
    void EditFirstFret(int fret)
    {
        RightClick(FretLabels(*Form).front());
        QTest::keyClicks(Form->edtFret, QString::number(fret));
        QTest::keyClick(Form->edtFret, Qt::Key_Return);
    }

    // The captions on the board.
    std::multiset<QString> Captions() const
    {
        std::multiset<QString> captions;
        for (const TLabel* label : FretLabels(*Form))
            captions.insert(label->Caption());
        return captions;
    }

    static std::multiset<QString> Frets(std::initializer_list<QString> frets) { return frets; }

private slots:
    void theOldestStepsGoWhenTheirSongsPassTheBudget()
    {
        LoadFrets(1);
        LoadFrets(2);
        EditFirstFret(9);
        LoadFrets(3);
        // Room for the two songs held now (the board was empty before the first Load).
        const size_t budget = UndoSteps()->HeldBytes();
        QVERIFY(budget > 0);
        UndoSteps()->SetBudget(budget, UndoStepsBudget);

        LoadFrets(4);
        // The first Load went, and with the song it held the second Load: the edit after it
        // stays.
        QCOMPARE(UndoSteps()->Count(), size_t { 3 });
        QVERIFY(UndoSteps()->HeldBytes() <= budget);
        QCOMPARE(Form->mnuUndo->text(), QString("&Undo Load"));
        Form->mnuUndo->trigger();
        QCOMPARE(Captions(), Frets({ "3", "3", "3", "3" }));
        Form->mnuUndo->trigger();
        QCOMPARE(Captions(), Frets({ "9", "2", "2", "2" }));
        QCOMPARE(Form->mnuUndo->text(), QString("&Undo Edit Fret"));
        Form->mnuUndo->trigger();
        QCOMPARE(Captions(), Frets({ "2", "2", "2", "2" }));
        QVERIFY(!Form->mnuUndo->isEnabled());
        QCOMPARE(Form->mnuUndo->text(), QString("&Undo"));
        QCOMPARE(Form->mnuRedo->text(), QString("&Redo Edit Fret"));
        // The song as the second Load left it has no unsaved changes.
        QVERIFY(UndoSteps()->IsClean());

        for (int i = 0; i < 3; ++i)
            Form->mnuRedo->trigger();
        QCOMPARE(Captions(), Frets({ "4", "4", "4", "4" }));
        QVERIFY(!Form->mnuRedo->isEnabled());
        QVERIFY(UndoSteps()->IsClean());
    }

    void aForgottenSavedStateLeavesTheSongChanged()
    {
        UndoSteps()->SetBudget(UndoSongBytesBudget, 3);
        LoadFrets(1);
        for (int fret = 5; fret <= 8; ++fret)
            EditFirstFret(fret);
        QCOMPARE(UndoSteps()->Count(), size_t { 3 });
        QVERIFY(!UndoSteps()->IsClean());
        for (int i = 0; i < 3; ++i)
            Form->mnuUndo->trigger();
        // Back to the first edit: the Load's state, the saved one, is out of reach.
        QCOMPARE(Captions(), Frets({ "5", "1", "1", "1" }));
        QVERIFY(!Form->mnuUndo->isEnabled());
        QVERIFY(!UndoSteps()->IsClean());
    }

    void aSongAboveTheBudgetIsNotKept()
    {
        LoadFrets(1);
        UndoSteps()->SetBudget(0, UndoStepsBudget);
        LoadFrets(2);
        QCOMPARE(UndoSteps()->Count(), size_t { 0 });
        QVERIFY(!Form->mnuUndo->isEnabled());
        QVERIFY(UndoSteps()->IsClean());
        QCOMPARE(Captions(), Frets({ "2", "2", "2", "2" }));
    }
};

STRUMLET_TEST_MAIN(UndoBudgetTest)
#include "UndoBudgetTest.moc"
