/*
 * Implements the form layer's window. TFormSurface paints the client area and passes mouse
 * presses, moves and releases to the form's TMouseCapture; the form's surface handlers run through
 * the application's Dispatch. TForm keeps its components in creation order, shapes in a plain list
 * scanned on every query, and labels in a TLabelIndex queried by area. Each attached control gets
 * a rising sequence number, and queries sort by it, so painting goes in creation order and
 * hit-testing takes the last one found. Repaints can be gathered between BeginUpdate and EndUpdate
 * into one rectangle.
 */
#include "Form.h"

#include "Application.h"
#include "GraphicControls.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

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
    for (const TGraphicControl* control : Form->Shapes())
        if (control->Opaque())
            background -= control->BoundsRect();
    for (const QRect& rect : background)
        painter.fillRect(rect, palette().window());
    // Controls and the owner's painting go over the background, limited to the bounding rectangle
    // of the damage.
    Form->PaintControls(painter, event->rect());
}

void TFormSurface::mousePressEvent(QMouseEvent* event)
{
    Form->Capture().Press(*event);
}

void TFormSurface::mouseMoveEvent(QMouseEvent* event)
{
    Form->Capture().Move(*event);
}

void TFormSurface::mouseReleaseEvent(QMouseEvent* event)
{
    Form->Capture().Release(*event);
}

void TFormSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    Form->Capture().DoubleClick(*event);
}

void TFormSurface::wheelEvent(QWheelEvent* event)
{
    // Ignoring the event lets Qt pass it on to the parent widget.
    if (!Form->OnSurfaceWheel) {
        event->ignore();
        return;
    }
    // The values are copied out first; the lambda captures them by reference and runs before this
    // returns.
    const QPoint p = event->position().toPoint();
    const QPoint delta = event->angleDelta();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    Application().Dispatch([&] { Form->OnSurfaceWheel(p, delta, modifiers); });
}

TForm::TForm()
    : ClientArea(new TFormSurface(this))
{
    setCentralWidget(ClientArea);
}

TForm::~TForm()
{
    // Set first so that repaints asked for while components are deleted are dropped.
    Destroying = true;
    std::vector<TComponent*> components;
    // The list is swapped out and each host is forgotten, so no component removes itself from a
    // list being walked.
    components.swap(Components);
    // Cleared before deletion so the capture never keeps a deleted control.
    MouseCapture.Clear();
    for (TComponent* component : components) {
        ForgetHost(*component);
        // Windowed controls go with their Qt parent.
        if (component->Kind() != TComponent::TKind::Widget)
            delete component;
    }
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const QSize fixed = minimumSize();
    // The size is fixed when the minimum equals the maximum and is non-empty. A different size is
    // put back on the next turn of the event loop.
    if (fixed == maximumSize() && !fixed.isEmpty() && size() != fixed)
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer fires, since the limits may have changed in between.
            if (minimumSize() == maximumSize())
                resize(minimumSize());
        });
}

void TForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)
        && minimumSize() == maximumSize())
        QTimer::singleShot(
            0, this, [this] { setWindowState(windowState() & ~Qt::WindowMaximized); });
    // Deactivation ends any capture, since the release will go elsewhere.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        MouseCapture.Lose();
    QMainWindow::changeEvent(event);
}

bool TForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked)
        MouseCapture.Lose();
    return QMainWindow::event(event);
}

void TForm::SurfaceMouseDown(TMouseButton button, Qt::KeyboardModifiers shift, QPoint point) const
{
    if (OnSurfaceMouseDown)
        Application().Dispatch([&] { OnSurfaceMouseDown(button, shift, point); });
}

void TForm::SurfaceMouseMove(QPoint point) const
{
    if (OnSurfaceMouseMove)
        Application().Dispatch([&] { OnSurfaceMouseMove(point); });
}

void TForm::SurfaceMouseUp(TMouseButton button, QPoint point) const
{
    if (OnSurfaceMouseUp)
        Application().Dispatch([&] { OnSurfaceMouseUp(button, point); });
}

void TForm::SurfaceDblClick(TMouseButton button, QPoint point) const
{
    if (OnSurfaceDblClick)
        Application().Dispatch([&] { OnSurfaceDblClick(button, point); });
}

void TForm::CaptureLost(TGraphicControl* control) const
{
    if (OnCaptureLost)
        OnCaptureLost(control);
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
    // With [a, b, c] and c found at rbegin, rend minus found is 3, so the index is 2.
    return static_cast<int>(Components.rend() - found) - 1;
}

void TForm::DestroyComponent(TComponent* component)
{
    // Widgets are left to their Qt parent and are not deleted here.
    if (component->Kind() == TComponent::TKind::Widget)
        return;
    delete component;
}

void TForm::SetClientSize(int width, int height)
{
    ClientArea->setFixedSize(width, height);
    // The layout then sizes the window to fit the fixed client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm::InvalidateRect(const QRect& rect) const
{
    if (Destroying)
        return;
    // Nested batches union their rectangles; scattered rectangles become one bounding box that may
    // cover more than they did.
    if (BatchDepth > 0)
        BatchDirty |= rect;
    else
        ClientArea->update(rect);
}

void TForm::EndUpdate()
{
    // Only the outermost EndUpdate repaints; a null rectangle means nothing was asked for.
    if (--BatchDepth > 0)
        return;
    if (!BatchDirty.isNull())
        ClientArea->update(BatchDirty);
    BatchDirty = QRect();
}

uint64_t TForm::Attach(TGraphicControl* control)
{
    // Labels go into the index and shapes into Unindexed. Sequence numbers start at 0 and never
    // repeat.
    if (control->Kind() == TComponent::TKind::Label)
        LabelIndex.Insert();
    else
        Unindexed.push_back(control);
    return NextSequence++;
}

void TForm::Detach(TGraphicControl* control, const QRect& bounds)
{
    // A capture held by this control is cleared so it is not left pointing at it.
    if (MouseCapture.Control() == control)
        MouseCapture.Clear();
    if (control->Kind() == TComponent::TKind::Label)
        LabelIndex.Erase(control, bounds);
    else
        std::erase(Unindexed, control);
}

std::vector<TGraphicControl*> TForm::ControlsIn(const QRect& area) const
{
    std::vector<TGraphicControl*> found;
    for (TGraphicControl* control : Unindexed)
        if (control->BoundsRect().intersects(area))
            found.push_back(control);
    LabelIndex.Collect(area, found);
    // Sorting by sequence makes the two finds of the same label adjacent, which std::unique needs.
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
    // The highest sequence comes last: that is the control made last, the topmost.
    return controls.empty() ? nullptr : controls.back();
}

void TForm::PaintControls(QPainter& painter, const QRect& area) const
{
    // Saving and restoring the painter keeps the owner's pen, brush and clip from leaking into the
    // controls.
    auto paintOwn = [&](const std::function<void(QPainter&, const QRect&)>& paint) {
        painter.save();
        paint(painter, area);
        painter.restore();
    };
    // Without an under-labels handler this starts true, so it is never called.
    bool underPainted = !OnPaintUnderLabels;
    // The first shape over the owner's painting may lie outside area, but its place in the
    // painting order still counts.
    const uint64_t overFrom = FirstOverOwnPainting ? FirstOverOwnPainting->Sequence() : UINT64_MAX;
    for (const TGraphicControl* control : ControlsIn(area)) {
        // The owner's under-painting runs once, before the first label or the first control from
        // FirstOverOwnPainting on. With a board at 0, a cursor at 1 set as FirstOverOwnPainting
        // and a label at 5, the order is board, owner, cursor, label.
        if (!underPainted
            && (control->Kind() == TComponent::TKind::Label || control->Sequence() >= overFrom)) {
            paintOwn(OnPaintUnderLabels);
            underPainted = true;
        }
        control->Paint(painter);
    }
    // When no such control meets the area, the under-painting still runs, after all the controls.
    if (!underPainted)
        paintOwn(OnPaintUnderLabels);
    if (OnPaintOverLabels)
        paintOwn(OnPaintOverLabels);
}

void TForm::ShiftLabels(int dx)
{
    if (dx == 0)
        return;
    LabelIndex.ShiftBy(dx);
    // The band the shifted labels lie in, widened by LabelArea, plus the owner's scrolling area,
    // clipped to the client area.
    const QRect labelBand = LabelIndex.Band(ClientArea->width());
    QRect band = labelBand.isNull() ? QRect() : LabelArea(labelBand);
    if (OwnScrollingArea)
        band |= OwnScrollingArea();
    band &= ClientArea->rect();
    if (band.isEmpty())
        return;
    // Labels under an opaque windowed control cannot be seen: leave those controls unpainted.
    QRegion visible(band);
    // Visible children that fill their own background hide what lies beneath them, so their area
    // is left out.
    for (const QObject* child : ClientArea->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && widget->isVisible()
            && (widget->autoFillBackground() || widget->testAttribute(Qt::WA_OpaquePaintEvent)))
            visible -= widget->geometry();
    }
    if (BatchDepth > 0)
        BatchDirty |= visible.boundingRect();
    else
        ClientArea->update(visible);
}
