/*
 * Builds the fixture for each test function and lets tests drive the window. init makes a fresh
 * fake MIDI service and a main window on the fake clock, shows it, makes an empty folder and
 * clears the tick records, then calls SetUp; cleanup drops them again. Tick wakes the clock once
 * per tick and files each tick's new MIDI messages. The other helpers read labels and frets off
 * the board and send mouse input to the board surface.
 */
#include "UiTest.h"

#include <cstddef>

void TWindowTest::init()
{
    Form.reset();
    Service.reset();
    Service = std::make_unique<TFakeMidiService>();
    Form = std::make_unique<TfrmMain>(Clock);
    Application().MainForm = Form.get();
    Form->show();
    Folder = std::make_unique<QTemporaryDir>();
    QVERIFY(Folder->isValid());
    Ticks = 0;
    NotesByTick.clear();
    Sounded.clear();
    SetUp();
}

void TWindowTest::cleanup()
{
    Answers.reset();
    Form.reset();
    Service.reset();
    Folder.reset();
}

void TWindowTest::AnswerDialogWith(const QString& name, std::function<void()> meanwhile)
{
    // Replacing the pointer destroys any earlier answers object and, with it, its polling timer,
    // so only this name is given.
    Answers
        = std::make_unique<TFileDialogAnswers>(std::deque<QString> { name }, std::move(meanwhile));
}

void TWindowTest::ActivateWindow()
{
    QApplication::setActiveWindow(Form.get());
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
}

void TWindowTest::Tick(int count)
{
    for (int i = 0; i < count; ++i) {
        // Counting the messages first keeps only what this tick adds: with 3 before and 5 after,
        // messages 3 and 4 go under this tick.
        const size_t before = Service->Messages().size();
        // Read before waking, since the tick moves the position.
        const int32_t sounding = Form->Guitar->FPosition + 1;
        QVERIFY2(Clock.WakeNext(),
            qPrintable(QString("the timer stopped before tick %1").arg(Ticks + 1)));
        ++Ticks;
        const std::vector<uint32_t> messages = Service->Messages();
        if (messages.size() == before)
            continue;
        NotesByTick[Ticks].assign(
            messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end());
        Sounded.emplace_back(Ticks, sounding);
    }
}

void TWindowTest::RunPendingEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

std::map<std::pair<int, int>, QString> TWindowTest::Board() const
{
    std::map<std::pair<int, int>, QString> labels;
    for (const TLabel* label : FretLabels(*Form))
        labels[{ label->Left(), label->Top() }] = label->Caption();
    return labels;
}

TLabel* TWindowTest::LabelAt(int left, int top) const
{
    for (TLabel* label : FretLabels(*Form))
        if (label->Left() == left && label->Top() == top)
            return label;
    return nullptr;
}

QString TWindowTest::FretAt(uint16_t stringNo, int32_t position) const
{
    const int index = Form->Song().FindFret(stringNo, position);
    // A negative index means the string has no fret at that position.
    if (index < 0)
        return {};
    int32_t p;
    std::string fret;
    Form->Song().GetFret(stringNo, index, p, fret);
    return QString::fromStdString(fret);
}

void TWindowTest::RightClick(TLabel* label)
{
    // The click lands at the label's centre, in the board surface's coordinates.
    QTest::mouseClick(Form->Surface(), Qt::RightButton, {}, label->BoundsRect().center());
}

void TWindowTest::Drag(TLabel* label, QPoint grip, QPoint to, Qt::MouseButton button)
{
    const QPoint from = label->BoundsRect().topLeft() + grip;
    QTest::mousePress(Form->Surface(), button, {}, from);
    QTest::mouseMove(Form->Surface(), to);
    QTest::mouseRelease(Form->Surface(), button, {}, to);
}
