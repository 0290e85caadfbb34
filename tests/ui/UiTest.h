#pragma once

#include "BoardGeometry.h"
#include "FakeMidiService.h"
#include "Forms.h"
#include "Main.h"
#include "UndoSteps.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// A file's bytes, or "(missing)" when it cannot be read.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Writes bytes as the whole file.
inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A clock that stands still until the test moves it. A handler that keeps the thread busy moves
// it with Spend; a wake-up whose time has passed then comes late, as on a busy thread.
class TFakeClock : public TTimerClock
{
public:
    int64_t NowNs() const override { return Now; }
    void WakeAt(int64_t atNs, std::function<void()> wake) override
    {
        WakeNs = atNs;
        Wake = std::move(wake);
    }
    void CancelWake() override { Wake = nullptr; }

    // Moves the clock on to atNs, waking the timer at each moment it asks for on the way.
    void RunUntil(int64_t atNs)
    {
        while (Wake && std::max(WakeNs, Now) <= atNs)
            WakeNext();
        Now = std::max(Now, atNs);
    }
    // Moves the clock on to the wake-up asked for, if it is still ahead, and wakes the timer;
    // false when no wake-up is asked for.
    bool WakeNext()
    {
        if (!Wake)
            return false;
        Now = std::max(Now, WakeNs);
        std::function<void()> wake = std::move(Wake);
        Wake = nullptr;
        wake();
        return true;
    }
    void Spend(int64_t ns) { Now += ns; }

    int64_t Now = 5'000'000'000;

private:
    int64_t WakeNs = 0;
    std::function<void()> Wake;
};

// What a message box showed.
struct TShownBox
{
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

// Answers every message box that opens while it lives, pressing its default button (OK), and
// keeps what each one showed.
class TBoxWatcher
{
public:
    TBoxWatcher()
    {
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            Boxes.push_back({ box->windowTitle(), box->text(), box->icon() });
            if (Answer)
                Answer(*box);
            else
                box->defaultButton() ? box->defaultButton()->click() : box->accept();
        });
        Poll.start();
    }

    std::vector<TShownBox> Boxes;
    // How to answer a box; pressing its default button when unset.
    std::function<void(QMessageBox&)> Answer;

private:
    QTimer Poll;
};

// Answers the file dialogs that open while it lives with the given names, in order; an empty
// name, or none left, cancels. Meanwhile, when given, runs after each answer, before the command
// goes on (what the user's files go through in the meantime). Counts the dialogs shown.
class TFileDialogAnswers
{
public:
    explicit TFileDialogAnswers(std::deque<QString> names, std::function<void()> meanwhile = {})
        : Names(std::move(names))
    {
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, [this, meanwhile] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog == Answered)
                return;
            Answered = dialog;
            ++Shown;
            const QString name = Names.empty() ? QString() : Names.front();
            if (!Names.empty())
                Names.pop_front();
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(name);
            QMetaObject::invokeMethod(dialog, "accept");
            if (meanwhile)
                meanwhile();
        });
        Poll.start();
    }

    int Shown = 0;

private:
    std::deque<QString> Names;
    // Guarded: the next dialog may be made where the last one was.
    QPointer<QFileDialog> Answered;
    QTimer Poll;
};

// Every fret label of the window, in creation order.
inline std::vector<TLabel*> FretLabels(const TForm& form)
{
    std::vector<TLabel*> labels;
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (form.Component(i)->Kind() == TComponent::TKind::Label)
            labels.push_back(static_cast<TLabel*>(form.Component(i)));
    return labels;
}

// The Left of every fret label, in creation order.
inline std::vector<int> LabelLefts(const TForm& form)
{
    std::vector<int> lefts;
    for (const TLabel* label : FretLabels(form))
        lefts.push_back(label->Left());
    return lefts;
}

// Lays out a song of (position, string, fret) entries with a scroll range, as Load and Open
// leave the board.
inline void LaySong(TfrmMain& form,
    std::initializer_list<std::tuple<int32_t, uint16_t, uint16_t>> entries, int scrollMax)
{
    form.ClearBoard();
    form.ArrangeSong([&](TSong& song) {
        for (const auto& [position, stringNo, fret] : entries)
            song.AddFret(position, stringNo, fret, false);
    });
    form.ShowFrets();
    form.SetScrollMax(scrollMax);
}

// Gives the song on the board these bar lines, as a song read with them holds them.
inline void SetBars(TfrmMain& form, std::vector<int32_t> bars)
{
    form.ArrangeSong([&](TSong& song) { song.Bars = std::move(bars); });
}

// The fixture every window test derives from. Before each test function: a fresh main window
// as the program makes it, on a recording MIDI service, its timer on a fake clock, shown, and an
// empty folder for the test's files; then the test class's own SetUp. After it the dialog
// answers, the window, its service and the folder go, in that order.
class TWindowTest : public QObject
{
    Q_OBJECT

protected:
    // The window timer's clock: time passes only as a test moves it (Tick).
    TFakeClock Clock;
    std::unique_ptr<TFakeMidiService> Service;
    std::unique_ptr<TfrmMain> Form;
    std::unique_ptr<QTemporaryDir> Folder;
    std::unique_ptr<TFileDialogAnswers> Answers;

    // What a test class sets up beyond the shown window and the folder.
    virtual void SetUp() { }

    QString PathOf(const QString& name) const { return Folder->filePath(name); }

    // The next file dialog is answered with name (or cancelled when name is empty); then, before
    // the command goes on, whatever the user's files go through meanwhile.
    void AnswerDialogWith(const QString& name, std::function<void()> meanwhile = {});

    // The song document's undo steps.
    TUndoSteps* UndoSteps() const { return Form->findChild<TUndoSteps*>(); }

    // Makes the window the active one and waits until it is.
    void ActivateWindow();

    // Runs every event already waiting, and those they post, without waiting for any timer.
    static void RunPendingEvents();

    // Moves the clock to each of the window timer's next count deadlines, so the timer delivers
    // count ticks; what each tick sent is kept below. Fails when the timer stops before.
    void Tick(int count = 1);
    // Ticks since the test began.
    int Ticks = 0;
    // The messages each tick sent, by the tick's number; ticks that sent none are not there.
    std::map<int, std::vector<uint32_t>> NotesByTick;
    // (tick, position) of every tick that sent a message, with the position it sounded: the one
    // after the position the tick started from (a loop may then jump).
    std::vector<std::pair<int, int32_t>> Sounded;

    // (Left, Top) -> caption of every label on the board.
    std::map<std::pair<int, int>, QString> Board() const;

    // The label at a place of the board, or nullptr.
    TLabel* LabelAt(int left, int top) const;

    // The fret stored at a position of a string, or "" when there is none.
    QString FretAt(uint16_t stringNo, int32_t position) const;

    void RightClick(TLabel* label);

    // Press at a point of a label (its own coordinates), move the pointer to a point of the
    // board, release.
    void Drag(TLabel* label, QPoint grip, QPoint to, Qt::MouseButton button = Qt::LeftButton);

private slots:
    void init();
    void cleanup();
};

// Test entry point: headless unless a display platform was asked for.
#define STRUMLET_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        setenv("QT_QPA_PLATFORM", "offscreen", 0);                                                 \
        /* Whatever the program might write into the user's settings lands here instead. */        \
        QTemporaryDir config;                                                                      \
        setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);                     \
        QApplication app(argc, argv);                                                              \
        Application().Title = ProgramTitle;                                                        \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
