#pragma once

#include "Component.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// Windowed controls: ordinary Qt widgets that lie above the form's surface, and the components
// that have no place on it. Every handler they offer runs through the application's dispatch.

// A component that is a Qt widget of its own (buttons, edit boxes, panels...).
template <typename W> class TWinControl : public W, public TComponent
{
public:
    TWinControl(TFormHost* owner, QWidget* parent);
    void SetBounds(int left, int top, int width, int height)
    {
        W::setGeometry(left, top, width, height);
    }
};

using TPanel = TWinControl<QWidget>;
using TStatusBar = TWinControl<QStatusBar>;
using TCheckBox = TWinControl<QCheckBox>;
// A text in a window of its own; not a label of the surface.
using TStaticText = TWinControl<QLabel>;

// A push button.
class TButton : public TWinControl<QPushButton>
{
public:
    TButton(TFormHost* owner, QWidget* parent);
    std::function<void()> OnClick;
};

// An entry of a menu; OnClick runs when it is chosen or its shortcut pressed.
class TMenuItem : public QAction
{
public:
    // Adds the item at the end of menu, which owns it.
    TMenuItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {});
    std::function<void()> OnClick;
};

// Keys of a window bound to a handler: OnActivate runs when they are pressed anywhere in the
// window but in a control that takes them itself.
class TShortcut : public QShortcut
{
public:
    TShortcut(QWidget* window, const QKeySequence& keys);
    std::function<void()> OnActivate;
};

// A number box with up and down arrows; OnChange fires when its value changes.
class TSpinEdit : public TWinControl<QSpinBox>
{
public:
    TSpinEdit(TFormHost* owner, QWidget* parent);
    std::function<void()> OnChange;
};

// A one-line edit box whose OnExit fires when the focus moves to another control of the window
// (not when the whole window loses the focus, as it does while a message box is open). OnKeyDown
// sees each key pressed in the box before the box does, and says whether it took the key; a key
// it took, or whose handler failed, goes no further.
class TEdit : public TWinControl<QLineEdit>
{
public:
    TEdit(TFormHost* owner, QWidget* parent);
    std::function<void()> OnExit;
    std::function<bool(int key)> OnKeyDown;

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A multi-line plain-text box without word wrap. A paste or drop of more than MaxPaste bytes
// of text is refused with the standard error box naming TooLarge, as is one whose text (UTF-8)
// CheckPaste throws on, naming its error; the box keeps its text.
class TRichEdit : public TWinControl<QPlainTextEdit>
{
public:
    TRichEdit(TFormHost* owner, QWidget* parent);
    // The text the user sees, in UTF-8, one line feed between lines.
    std::string Text() const;

    qsizetype MaxPaste = -1; // no limit
    QString TooLarge;
    std::function<void(const std::string& text)> CheckPaste;

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

// A horizontal scroll bar whose change handler can be detached and attached again; it fires
// only when the position really changes. OnMove fires after it on every change, also while
// OnChange is detached: for what follows the bar however it moves.
class TScrollBar : public TWinControl<QScrollBar>
{
public:
    TScrollBar(TFormHost* owner, QWidget* parent);
    int Position() const { return value(); }
    void SetPosition(int position) { setValue(position); }
    int Max() const { return maximum(); }
    void SetMax(int max) { setMaximum(max); }
    std::function<void()> OnChange;
    std::function<void()> OnMove;
};

// A file dialog component: Execute shows it modally and leaves the chosen name in FileName. It
// opens in the folder it was last left in while the program runs, and writes no settings file.
class TFileDialog : public TComponent
{
public:
    TFileDialog(TFormHost* owner, QFileDialog::AcceptMode mode);
    bool Execute();

    QString DefaultExt;
    QString Filter;
    QString FileName;
    bool OverwritePrompt = false;

private:
    QFileDialog::AcceptMode Mode;
    QString Folder;
};

// A component that only holds pictures.
class TImageList : public TComponent
{
public:
    explicit TImageList(TFormHost* owner);
    std::vector<QPixmap> Images;
};
