#pragma once

#include "FakeMidiService.h"
#include "Forms.h"
#include "Main.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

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

// Makes the main window as the program does, on a recording MIDI service, and shows it.
inline void OpenWindow(std::unique_ptr<TFakeMidiService>& service, std::unique_ptr<TfrmMain>& form)
{
    form.reset();
    service.reset();
    service = std::make_unique<TFakeMidiService>();
    form = std::make_unique<TfrmMain>();
    Application().MainForm = form.get();
    form->show();
}

inline void CloseWindow(std::unique_ptr<TFakeMidiService>& service, std::unique_ptr<TfrmMain>& form)
{
    TFileDialog::BeforeShow = nullptr;
    form.reset();
    service.reset();
}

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
    for (const auto& [position, stringNo, fret] : entries)
        form.Guitar->AddFret(position, stringNo, fret, false);
    form.ShowFrets();
    form.ScrollBar->SetMax(scrollMax);
}

// Test entry point: headless unless a display platform was asked for.
#define STRUMLET_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        setenv("QT_QPA_PLATFORM", "offscreen", 0);                                                 \
        QApplication app(argc, argv);                                                              \
        Application().Title = "Strumlet 1.0";                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
