#include "WinControls.h"

#include "Application.h"
#include "Errors.h"
#include "FormHost.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSettings>

namespace {

// A handler run through the application's dispatch, if one is set when the event comes.
void Run(const std::function<void()>& handler)
{
    if (handler)
        Application().Dispatch(handler);
}

}

template <typename W>
TWinControl<W>::TWinControl(TFormHost* owner, QWidget* parent)
    : W(parent)
    , TComponent(owner, TKind::Widget)
{ }

template class TWinControl<QPushButton>;
template class TWinControl<QWidget>;
template class TWinControl<QScrollBar>;
template class TWinControl<QStatusBar>;
template class TWinControl<QLineEdit>;
template class TWinControl<QPlainTextEdit>;
template class TWinControl<QCheckBox>;
template class TWinControl<QSpinBox>;
template class TWinControl<QLabel>;

TButton::TButton(TFormHost* owner, QWidget* parent)
    : TWinControl<QPushButton>(owner, parent)
{
    QObject::connect(this, &QPushButton::clicked, [this] { Run(OnClick); });
}

TMenuItem::TMenuItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut)
    : QAction(caption, menu)
{
    setShortcut(shortcut);
    menu->addAction(this);
    QObject::connect(this, &QAction::triggered, [this] { Run(OnClick); });
}

TShortcut::TShortcut(QWidget* window, const QKeySequence& keys)
    : QShortcut(keys, window)
{
    QObject::connect(this, &QShortcut::activated, [this] { Run(OnActivate); });
}

TSpinEdit::TSpinEdit(TFormHost* owner, QWidget* parent)
    : TWinControl<QSpinBox>(owner, parent)
{
    QObject::connect(this, &QSpinBox::valueChanged, [this] { Run(OnChange); });
}

TEdit::TEdit(TFormHost* owner, QWidget* parent)
    : TWinControl<QLineEdit>(owner, parent)
{ }

bool TEdit::event(QEvent* event)
{
    // Ahead of the box's own handling, Tab and the edit keys included.
    if (event->type() == QEvent::KeyPress && OnKeyDown) {
        bool taken = true;
        const int key = static_cast<QKeyEvent*>(event)->key();
        Application().Dispatch([&] { taken = OnKeyDown(key); });
        if (taken)
            return true;
    }
    return QLineEdit::event(event);
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Only a move of the focus to another control of this window is an exit.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || reason == Qt::MenuBarFocusReason)
        return;
    Run(OnExit);
}

TRichEdit::TRichEdit(TFormHost* owner, QWidget* parent)
    : TWinControl<QPlainTextEdit>(owner, parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

std::string TRichEdit::Text() const
{
    return toPlainText().toStdString();
}

void TRichEdit::insertFromMimeData(const QMimeData* source)
{
    if (MaxPaste >= 0 && source && source->hasText() && source->text().size() > MaxPaste) {
        Application().ShowException(Exception(TooLarge.toStdString()));
        return;
    }
    if (CheckPaste && source && source->hasText()) {
        try {
            CheckPaste(source->text().toStdString());
        } catch (const std::exception& error) {
            Application().ShowException(error);
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

TScrollBar::TScrollBar(TFormHost* owner, QWidget* parent)
    : TWinControl<QScrollBar>(owner, parent)
{
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    // Qt's scroll bars invert their keys by default; the Right key should scroll right.
    setInvertedControls(false);
    QObject::connect(this, &QScrollBar::valueChanged, [this] {
        Run(OnChange);
        Run(OnMove);
    });
}

TFileDialog::TFileDialog(TFormHost* owner, QFileDialog::AcceptMode mode)
    : TComponent(owner, TKind::Component)
    , Mode(mode)
{ }

bool TFileDialog::Execute()
{
    // Qt's file dialogs save their history and last folder into Qt's own settings file when they
    // go. This program writes no file but those the user saves: that settings file is given a
    // place below /dev/null, where it can be neither read nor written.
    static const bool settingsUnwritable = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, "/dev/null");
        return true;
    }();
    (void)settingsUnwritable;
    QFileDialog dialog(Owner() ? Owner()->Window() : nullptr, QString(), QString(), Filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(Mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
    if (!Folder.isEmpty())
        dialog.setDirectory(Folder);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    Folder = dialog.directory().absolutePath();
    if (!accepted)
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

TImageList::TImageList(TFormHost* owner)
    : TComponent(owner, TKind::Component)
{ }
