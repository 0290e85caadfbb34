/*
 * Routes mouse events to whichever holds the mouse: a graphic control with a press handler, or the
 * form's surface. The first press picks the holder and records its button. Later presses, moves
 * and releases go to that holder until no button is held. Control handlers run through the
 * application's dispatch, with the pointer in the control's own coordinates.
 */
#include "MouseCapture.h"

#include "Application.h"
#include "FormHost.h"
#include "GraphicControls.h"

#include <QMouseEvent>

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
        // Presses of other buttons are ignored, but releasing one can still end the capture.
        return std::nullopt;
    }
}

// The pointer in a control's own coordinates.
QPoint PointIn(const TGraphicControl* control, const QMouseEvent& event)
{
    // The point is taken relative to the shifted top-left, so a label gets the same coordinates
    // however far the labels are shifted.
    return event.position().toPoint() - control->BoundsRect().topLeft();
}

}

TMouseCapture::TMouseCapture(const TFormHost* form)
    : Form(form)
{ }

void TMouseCapture::Press(const QMouseEvent& event)
{
    const auto button = ButtonOf(event.button());
    if (!button)
        return;
    // The button that took the capture is pressed anew: its release never came here.
    if ((Captured || SurfaceHeld) && event.button() == CapturingButton)
        Lose();
    // A second button pressed while one is held goes to the same holder.
    if (!Captured && !SurfaceHeld) {
        TGraphicControl* control = Form->ControlAt(event.position().toPoint());
        // A shape has no mouse handlers: a press on it is the surface's.
        Captured = control && control->OnMouseDown ? control : nullptr;
        SurfaceHeld = !Captured;
        CapturingButton = event.button();
    }
    // Copied into a local so the call reaches the holder as of the press, even if the handler
    // changes the capture.
    TGraphicControl* control = Captured;
    const auto modifiers = event.modifiers();
    if (control) {
        const QPoint p = PointIn(control, event);
        Application().Dispatch(
            [&] { control->OnMouseDown(control, *button, modifiers, p.x(), p.y()); });
    } else {
        Form->SurfaceMouseDown(*button, modifiers, event.position().toPoint());
    }
}

void TMouseCapture::Move(const QMouseEvent& event)
{
    // No button is held any more: the release went elsewhere.
    if ((Captured || SurfaceHeld) && event.buttons() == Qt::NoButton)
        Lose();
    // After a loss nothing is held, so the move goes nowhere; a holding control without a move
    // handler gets nothing either.
    TGraphicControl* control = Captured;
    if (control && control->OnMouseMove) {
        const QPoint p = PointIn(control, event);
        const auto modifiers = event.modifiers();
        Application().Dispatch([&] { control->OnMouseMove(control, modifiers, p.x(), p.y()); });
    } else if (SurfaceHeld) {
        Form->SurfaceMouseMove(event.position().toPoint());
    }
}

void TMouseCapture::Release(const QMouseEvent& event)
{
    const auto button = ButtonOf(event.button());
    // Read before Clear so the final release still reaches the holder. The capture ends only once
    // no button is down.
    TGraphicControl* control = Captured;
    const bool surface = SurfaceHeld;
    if (event.buttons() == Qt::NoButton)
        Clear();
    if (!button)
        return;
    if (control && control->OnMouseUp) {
        const QPoint p = PointIn(control, event);
        const auto modifiers = event.modifiers();
        Application().Dispatch(
            [&] { control->OnMouseUp(control, *button, modifiers, p.x(), p.y()); });
    } else if (surface) {
        Form->SurfaceMouseUp(*button, event.position().toPoint());
    }
}

void TMouseCapture::DoubleClick(const QMouseEvent& event)
{
    Press(event);
    const auto button = ButtonOf(event.button());
    // A double click is dispatched only when the surface took the press.
    if (button && SurfaceHeld)
        Form->SurfaceDblClick(*button, event.position().toPoint());
}

void TMouseCapture::Lose()
{
    TGraphicControl* control = Captured;
    const bool surface = SurfaceHeld;
    // Cleared before the form is told, so the form sees no capture while it handles the loss.
    Clear();
    if (control || surface)
        Form->CaptureLost(control);
}
