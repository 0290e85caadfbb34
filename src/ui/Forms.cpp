#include "Forms.h"

#include <QFocusEvent>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <QHash>
#include <QRegion>

#include <algorithm>
#include <optional>

namespace {

const int NoShift = 0;

// Bucket of an x coordinate, rounding down for negative ones too.
int BucketOf(int x, int width)
{
    return x >= 0 ? x / width : -((-x + width - 1) / width);
}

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
    , Shift(kind == TKind::Label ? &owner->LabelShift : &NoShift)
    , CreationSequence(owner->NextSequence++)
{
    if (kind == TKind::Label)
        ++owner->LabelCount;
    else
        owner->Unindexed.push_back(this);
}

TGraphicControl::~TGraphicControl()
{
    TForm* form = Owner();
    if (!form)
        return;
    if (form->Captured == this)
        form->Captured = nullptr;
    Invalidate();
    if (Kind() == TKind::Label) {
        form->IndexLabel(this, Bounds, false);
        if (--form->LabelCount == 0) {
            form->LabelBandTop = INT_MAX;
            form->LabelBandBottom = INT_MIN;
        }
    } else {
        std::erase(form->Unindexed, this);
    }
}

void TGraphicControl::Invalidate() const
{
    if (Owner())
        Owner()->InvalidateRect(BoundsRect());
}

void TGraphicControl::SetBounds(int left, int top, int width, int height)
{
    const QRect bounds(left - *Shift, top, width, height);
    if (bounds == Bounds)
        return;
    Invalidate();
    if (Kind() == TKind::Label && Owner()) {
        Owner()->IndexLabel(this, Bounds, false);
        Owner()->IndexLabel(this, bounds, true);
        Owner()->NoteLabelBand(bounds);
    }
    Bounds = bounds;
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

bool TShape::Opaque() const
{
    return Brush.alpha() == 255 && Pen.alpha() == 255 && Width() > 0 && Height() > 0;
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

TLabel::TLabel(TForm* owner, const QRect& bounds, const QString& caption, QColor color,
    QColor fontColor, TAlignment alignment)
    : TGraphicControl(owner, TKind::Label)
    , Text(caption)
    , Background(color)
    , Foreground(fontColor)
    , Align(alignment)
{
    SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
}

namespace {

// A label's look, for the cache of drawn labels: a long song shows the same few fret numbers
// over and over, and copying a drawn label is much cheaper than drawing its text.
struct TLabelLook
{
    QString Text;
    QRgb Background;
    QRgb Foreground;
    QSize Size;
    int Align;
    qreal Ratio;
    bool operator==(const TLabelLook&) const = default;
};

size_t qHash(const TLabelLook& look, size_t seed = 0)
{
    return qHashMulti(seed, look.Text, look.Background, look.Foreground, look.Size.width(),
        look.Size.height(), look.Align);
}

}

void TLabel::Paint(QPainter& painter) const
{
    static QHash<TLabelLook, QPixmap> drawn;
    const QRect r = BoundsRect();
    const qreal ratio = painter.device()->devicePixelRatioF();
    const TLabelLook look { Text, Background.rgba(), Foreground.rgba(), r.size(),
        static_cast<int>(Align), ratio };
    auto found = drawn.constFind(look);
    if (found == drawn.constEnd()) {
        if (drawn.size() > 4096)
            drawn.clear();
        QPixmap pixmap(r.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        QPainter p(&pixmap);
        p.setFont(painter.font());
        DrawFace(p, QRect(QPoint(0, 0), r.size()));
        found = drawn.insert(look, pixmap);
    }
    painter.drawPixmap(r.topLeft(), *found);
}

void TLabel::DrawFace(QPainter& painter, const QRect& r) const
{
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
template class TWinControl<QCheckBox>;
template class TWinControl<QSpinBox>;
template class TWinControl<QLabel>;

TEdit::TEdit(TForm* owner, QWidget* parent)
    : TWinControl<QLineEdit>(owner, parent)
{ }

void TEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Only a move of the focus to another control of this window is an exit.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || reason == Qt::MenuBarFocusReason)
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
    // paintEvent fills the background itself, only where it shows.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TFormSurface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The background shows only where no opaque shape covers it (the board is one).
    QRegion background = event->region();
    for (const TGraphicControl* control : Form->Unindexed)
        if (control->Opaque())
            background -= control->BoundsRect();
    for (const QRect& rect : background)
        painter.fillRect(rect, palette().window());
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
    } else if (Form->OnSurfaceMouseDown) {
        const QPoint p = event->position().toPoint();
        Application().Dispatch([&] { Form->OnSurfaceMouseDown(*button, p); });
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

void TFormSurface::wheelEvent(QWheelEvent* event)
{
    if (!Form->OnSurfaceWheel) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    const QPoint delta = event->angleDelta();
    Application().Dispatch([&] { Form->OnSurfaceWheel(p, delta); });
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

void TForm::IndexLabel(TGraphicControl* label, const QRect& bounds, bool add)
{
    if (bounds.isEmpty())
        return;
    const int last = BucketOf(bounds.right(), BucketWidth);
    for (int bucket = BucketOf(bounds.left(), BucketWidth); bucket <= last; ++bucket) {
        if (add) {
            Buckets[bucket].push_back(label);
            continue;
        }
        const auto found = Buckets.find(bucket);
        if (found == Buckets.end())
            continue;
        std::vector<TGraphicControl*>& labels = found->second;
        const auto at = std::find(labels.rbegin(), labels.rend(), label);
        if (at != labels.rend()) {
            *at = labels.back();
            labels.pop_back();
        }
        if (labels.empty())
            Buckets.erase(found);
    }
}

void TForm::NoteLabelBand(const QRect& bounds)
{
    LabelBandTop = std::min(LabelBandTop, bounds.top());
    LabelBandBottom = std::max(LabelBandBottom, bounds.bottom());
}

std::vector<TGraphicControl*> TForm::ControlsIn(const QRect& area) const
{
    std::vector<TGraphicControl*> found;
    for (TGraphicControl* control : Unindexed)
        if (control->BoundsRect().intersects(area))
            found.push_back(control);
    const int last = BucketOf(area.right() - LabelShift, BucketWidth);
    for (int bucket = BucketOf(area.left() - LabelShift, BucketWidth); bucket <= last; ++bucket) {
        const auto labels = Buckets.find(bucket);
        if (labels == Buckets.end())
            continue;
        for (TGraphicControl* label : labels->second)
            if (label->BoundsRect().intersects(area))
                found.push_back(label);
    }
    std::sort(found.begin(), found.end(), [](const TGraphicControl* a, const TGraphicControl* b) {
        return a->Sequence() < b->Sequence();
    });
    // A label that reaches into two buckets was found twice.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

TGraphicControl* TForm::ControlAt(QPoint point) const
{
    const std::vector<TGraphicControl*> controls = ControlsIn(QRect(point, QSize(1, 1)));
    return controls.empty() ? nullptr : controls.back();
}

void TForm::PaintControls(QPainter& painter, const QRect& area) const
{
    for (const TGraphicControl* control : ControlsIn(area))
        control->Paint(painter);
}

void TForm::ShiftLabels(int dx)
{
    if (dx == 0)
        return;
    LabelShift += dx;
    if (LabelCount == 0 || LabelBandTop > LabelBandBottom)
        return;
    // Labels under an opaque windowed control cannot be seen: leave those controls unpainted.
    QRegion band(QRect(0, LabelBandTop, ClientArea->width(), LabelBandBottom - LabelBandTop + 1));
    for (const QObject* child : ClientArea->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && widget->isVisible()
            && (widget->autoFillBackground() || widget->testAttribute(Qt::WA_OpaquePaintEvent)))
            band -= widget->geometry();
    }
    if (BatchDepth > 0)
        BatchDirty |= band.boundingRect();
    else
        ClientArea->update(band);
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
