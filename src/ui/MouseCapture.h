#pragma once

class QMouseEvent;
class TForm;
class TGraphicControl;

// The graphic control that holds the mouse: the one pressed keeps it, and gets the moves and
// the release wherever the pointer goes, until no button is held. Hands each event to the
// control's handler through the application's dispatch.
class TMouseCapture
{
public:
    explicit TMouseCapture(const TForm* form);

    void Press(const QMouseEvent& event);
    void Move(const QMouseEvent& event) const;
    void Release(const QMouseEvent& event);

    TGraphicControl* Control() const { return Captured; }
    // Ends the capture without a release (the control goes, or the form does).
    void Clear() { Captured = nullptr; }

private:
    const TForm* Form;
    TGraphicControl* Captured = nullptr;
};
