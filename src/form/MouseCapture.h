#pragma once

#include <Qt>

class QMouseEvent;
class TFormHost;
class TGraphicControl;

// The graphic control that holds the mouse: the one pressed keeps it, and gets the moves and
// the release wherever the pointer goes, until no button is held. A press where no control takes
// it (no label there) leaves the surface holding the mouse the same way. Hands each event to the
// control's handler, or the form's surface handler, through the application's dispatch. A release
// can go astray (a message box or another window takes it): the capture then ends when it is
// found out, on the next press or move, and before a box shows or when the window loses
// activation; the form hears of it (TFormHost::CaptureLost).
class TMouseCapture
{
public:
    explicit TMouseCapture(const TFormHost* form);

    void Press(const QMouseEvent& event);
    void Move(const QMouseEvent& event);
    void Release(const QMouseEvent& event);
    // A double click comes in place of its second press: it is that press, then a double click
    // of the surface when the surface took it.
    void DoubleClick(const QMouseEvent& event);

    TGraphicControl* Control() const { return Captured; }
    // Ends the capture without a release (the control goes, or the form does).
    void Clear()
    {
        Captured = nullptr;
        SurfaceHeld = false;
    }
    // Ends the capture whose release went astray, and tells the form.
    void Lose();

private:
    const TFormHost* Form;
    TGraphicControl* Captured = nullptr;
    bool SurfaceHeld = false; // no control took the press: the surface holds the mouse
    Qt::MouseButton CapturingButton = Qt::NoButton;
};
