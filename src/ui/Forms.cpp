#include "Forms.h"

#include <QFocusEvent>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace {

std::optional<TMouseButton> ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return TMouseButton::mbLeft;
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return std::nullopt;
    }
}

}

TComponent::TComponent(TForm* owner, TKind kind)
    : FormOwner(owner)
    , ComponentKind(kind)
{
    if (FormOwner)
        FormOwner->Insert(this);
}

TComponent::~TComponent()
{
    if (FormOwner)
        FormOwner->Remove(this);
}

int TComponent::ComponentIndex() const
{
    return FormOwner ? FormOwner->IndexOf(this) : -1;
}

TGraphicControl::TGraphicControl(TForm* owner, TKind kind)
    : TComponent(owner, kind)
{ }

TGraphicControl::~TGraphicControl()
{
    if (TForm* form = Owner()) {
        if (form->Captured == this)
            form->Captured = nullptr;
        Invalidate();
    }
}

void TGraphicControl::Invalidate() const
{
    if (IsVisible && Owner())
        Owner()->InvalidateRect(Bounds);
}

void TGraphicControl::SetBounds(int left, int top, int width, int height)
{
    const QRect bounds(left, top, width, height);
    if (bounds == Bounds)
        return;
    Invalidate();
    Bounds = bounds;
    Invalidate();
}

void TGraphicControl::SetVisible(bool visible)
{
    if (visible == IsVisible)
        return;
    Invalidate();
    IsVisible = visible;
    Invalidate();
}

TShape::TShape(TForm* owner)
    : TGraphicControl(owner, TKind::Shape)
{ }

void TShape::Paint(QPainter& painter) const
{
    const QRect r = BoundsRect();
    painter.fillRect(r, Pen);
    if (r.width() > 2 && r.height() > 2)
        painter.fillRect(r.adjusted(1, 1, -1, -1), Brush);
}

void TShape::SetBrushColor(QColor color)
{
    Brush = color;
    Invalidate();
}

void TShape::SetPenColor(QColor color)
{
    Pen = color;
    Invalidate();
}

TLabel::TLabel(TForm* owner)
    : TGraphicControl(owner, TKind::Label)
{ }

void TLabel::Paint(QPainter& painter) const
{
    const QRect r = BoundsRect();
    painter.fillRect(r, Background);
    painter.setPen(Foreground);
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    switch (Align) {
    case TAlignment::taLeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case TAlignment::taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case TAlignment::taCenter:
        flags |= Qt::AlignHCenter;
        break;
    }
    painter.save();
    painter.setClipRect(r);
    painter.drawText(r, flags, Text);
    painter.restore();
}

void TLabel::SetCaption(const QString& caption)
{
    if (caption == Text)
        return;
    Text = caption;
    Invalidate();
}

void TLabel::SetColor(QColor color)
{
    Background = color;
    Invalidate();
}

void TLabel::SetFontColor(QColor color)
{
    Foreground = color;
    Invalidate();
}

void TLabel::SetAlignment(TAlignment alignment)
{
    Align = alignment;
    Invalidate();
}

template <typename W>
TWinControl<W>::TWinControl(TForm* owner, QWidget* parent)
    : W(parent)
    , TComponent(owner, TKind::Widget)
{ }

template class TWinControl<QPushButton>;
template class TWinControl<QWidget>;
template class TWinControl<QScrollBar>;
template class TWinControl<QStatusBar>;
template class TWinControl<QLineEdit>;
template class TWinControl<QPlainTextEdit>;

TEdit::TEdit(TForm* owner, QWidget* parent)
    : TWinControl<QLineEdit>(owner, parent)
{ }

void TEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Only a move of the focus to another control of this window is an exit.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (OnExit)
        Application().Dispatch(OnExit);
}

TRichEdit::TRichEdit(TForm* owner, QWidget* parent)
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

TScrollBar::TScrollBar(TForm* owner, QWidget* parent)
    : TScrollBarBase(owner, parent)
{
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    // Qt's scroll bars invert their keys by default; the Right key should scroll right.
    setInvertedControls(false);
    QObject::connect(this, &QScrollBar::valueChanged, [this] {
        if (OnChange)
            Application().Dispatch(OnChange);
    });
}

TFileDialog::TFileDialog(TForm* owner, QFileDialog::AcceptMode mode)
    : TComponent(owner, TKind::Component)
    , Mode(mode)
{ }

bool TFileDialog::Execute()
{
    QFileDialog dialog(Owner(), QString(), QString(), Filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(Mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (BeforeShow)
        BeforeShow(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

TImageList::TImageList(TForm* owner)
    : TComponent(owner, TKind::Component)
{ }

TFormSurface::TFormSurface(TForm* form)
    : QWidget(form)
    , Form(form)
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void TFormSurface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    Form->PaintControls(painter, event->rect());
}

void TFormSurface::mousePressEvent(QMouseEvent* event)
{
    const auto button = ButtonOf(event->button());
    if (!button)
        return;
    if (!Form->Captured)
        Form->Captured = Form->ControlAt(event->position().toPoint());
    TGraphicControl* control = Form->Captured;
    if (control && control->OnMouseDown) {
        const QPoint p = event->position().toPoint() - control->BoundsRect().topLeft();
        const auto modifiers = event->modifiers();
        Application().Dispatch(
            [&] { control->OnMouseDown(control, *button, modifiers, p.x(), p.y()); });
    }
}

void TFormSurface::mouseMoveEvent(QMouseEvent* event)
{
    TGraphicControl* control = Form->Captured;
    if (control && control->OnMouseMove) {
        const QPoint p = event->position().toPoint() - control->BoundsRect().topLeft();
        const auto modifiers = event->modifiers();
        Application().Dispatch([&] { control->OnMouseMove(control, modifiers, p.x(), p.y()); });
    }
}

void TFormSurface::mouseReleaseEvent(QMouseEvent* event)
{
    const auto button = ButtonOf(event->button());
    TGraphicControl* control = Form->Captured;
    if (event->buttons() == Qt::NoButton)
        Form->Captured = nullptr;
    if (!button || !control || !control->OnMouseUp)
        return;
    const QPoint p = event->position().toPoint() - control->BoundsRect().topLeft();
    const auto modifiers = event->modifiers();
    Application().Dispatch([&] { control->OnMouseUp(control, *button, modifiers, p.x(), p.y()); });
}

TForm::TForm()
    : ClientArea(new TFormSurface(this))
{
    setCentralWidget(ClientArea);
}

TForm::~TForm()
{
    Destroying = true;
    std::vector<TComponent*> components;
    components.swap(Components);
    Captured = nullptr;
    for (TComponent* component : components) {
        component->FormOwner = nullptr;
        // Windowed controls go with their Qt parent.
        if (component->Kind() != TComponent::TKind::Widget)
            delete component;
    }
}

void TForm::Insert(TComponent* component)
{
    Components.push_back(component);
}

void TForm::Remove(TComponent* component)
{
    // Components mostly go from the end (a board is cleared from its last label), so search
    // from there.
    const auto found = std::find(Components.rbegin(), Components.rend(), component);
    if (found != Components.rend())
        Components.erase(std::next(found).base());
}

int TForm::IndexOf(const TComponent* component) const
{
    const auto found = std::find(Components.rbegin(), Components.rend(), component);
    if (found == Components.rend())
        return -1;
    return static_cast<int>(Components.rend() - found) - 1;
}

void TForm::DestroyComponent(TComponent* component)
{
    if (component->Kind() == TComponent::TKind::Widget)
        return;
    delete component;
}

void TForm::SetClientSize(int width, int height)
{
    ClientArea->setFixedSize(width, height);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm::InvalidateRect(const QRect& rect) const
{
    if (Destroying)
        return;
    if (BatchDepth > 0)
        BatchDirty |= rect;
    else
        ClientArea->update(rect);
}

void TForm::EndUpdate()
{
    if (--BatchDepth > 0)
        return;
    if (!BatchDirty.isNull())
        ClientArea->update(BatchDirty);
    BatchDirty = QRect();
}

TGraphicControl* TForm::ControlAt(QPoint point) const
{
    for (auto it = Components.rbegin(); it != Components.rend(); ++it) {
        if ((*it)->Kind() != TComponent::TKind::Label && (*it)->Kind() != TComponent::TKind::Shape)
            continue;
        auto* control = static_cast<TGraphicControl*>(*it);
        if (control->Visible() && control->BoundsRect().contains(point))
            return control;
    }
    return nullptr;
}

void TForm::PaintControls(QPainter& painter, const QRect& area) const
{
    for (const TComponent* component : Components) {
        if (component->Kind() != TComponent::TKind::Label
            && component->Kind() != TComponent::TKind::Shape)
            continue;
        const auto* control = static_cast<const TGraphicControl*>(component);
        if (control->Visible() && control->BoundsRect().intersects(area))
            control->Paint(painter);
    }
}

void TApplication::Dispatch(const std::function<void()>& handler) const
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

QString TApplication::ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar('.'))
        return message + '.';
    return message;
}

void TApplication::ShowException(const std::exception& error) const
{
    QMessageBox box(QMessageBox::Critical, Title, ErrorBoxText(QString::fromUtf8(error.what())),
        QMessageBox::Ok, MainForm);
    box.exec();
}

TApplication& Application()
{
    static TApplication application;
    return application;
}
