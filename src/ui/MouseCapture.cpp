/*
 * Turns a form's raw mouse events into calls to the handlers of the graphic control that was
 * pressed. A press with nothing captured picks the control under the pointer and holds it; later
 * moves and releases go to that control in its own coordinates wherever the pointer is, until no
 * button is held. Presses that find no control go to the form's surface handler, and a capture
 * ended without a release is reported through OnCaptureLost.
 */
#include "MouseCapture.h"

#include "Application.h"
#include "Form.h"
#include "GraphicControls.h"

#include <QMouseEvent>

#include <optional>

namespace {

// Back, forward and other extra buttons map to nothing: Press ignores them and Release dispatches
// nothing.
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

// The pointer in a control's own coordinates.
QPoint PointIn(const TGraphicControl* control, const QMouseEvent& event)
{
    // The control's top left is taken off: a pointer at (110, 40) over a control at (100, 30)
    // gives (10, 10).
    return event.position().toPoint() - control->BoundsRect().topLeft();
}

}

TMouseCapture::TMouseCapture(const TForm* form)
    : Form(form)
{ }

void TMouseCapture::Press(const QMouseEvent& event)
{
    const auto button = ButtonOf(event.button());
    if (!button)
        return;
    // The button that took the capture is pressed anew: its release never came here.
    if (Captured && event.button() == CapturingButton)
        Lose();
    // Only a press with nothing held picks a control; a second button pressed while the first is
    // down goes to the captured control.
    if (!Captured) {
        Captured = Form->ControlAt(event.position().toPoint());
        CapturingButton = event.button();
    }
    TGraphicControl* control = Captured;
    if (control && control->OnMouseDown) {
        const QPoint p = PointIn(control, event);
        const auto modifiers = event.modifiers();
        Application().Dispatch(
            [&] { control->OnMouseDown(control, *button, modifiers, p.x(), p.y()); });
    } else if (Form->OnSurfaceMouseDown) {
        const QPoint p = event.position().toPoint();
        Application().Dispatch([&] { Form->OnSurfaceMouseDown(*button, p); });
    }
}

void TMouseCapture::Move(const QMouseEvent& event)
{
    // No button is held any more: the release went elsewhere.
    if (Captured && event.buttons() == Qt::NoButton)
        Lose();
    TGraphicControl* control = Captured;
    if (control && control->OnMouseMove) {
        const QPoint p = PointIn(control, event);
        const auto modifiers = event.modifiers();
        Application().Dispatch([&] { control->OnMouseMove(control, modifiers, p.x(), p.y()); });
    }
}

void TMouseCapture::Release(const QMouseEvent& event)
{
    const auto button = ButtonOf(event.button());
    TGraphicControl* control = Captured;
    // Capture ends only once every button is up, yet the release still goes to the control held
    // before.
    if (event.buttons() == Qt::NoButton)
        Captured = nullptr;
    if (!button || !control || !control->OnMouseUp)
        return;
    const QPoint p = PointIn(control, event);
    const auto modifiers = event.modifiers();
    Application().Dispatch([&] { control->OnMouseUp(control, *button, modifiers, p.x(), p.y()); });
}

void TMouseCapture::Lose()
{
    TGraphicControl* control = Captured;
    // Cleared before the callback, so the handler already finds the capture gone.
    Captured = nullptr;
    if (control && Form->OnCaptureLost)
        Form->OnCaptureLost(control);
}
