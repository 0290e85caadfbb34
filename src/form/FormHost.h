#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <Qt>

#include <cstdint>

class QWidget;
class TComponent;
class TGraphicControl;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// What a form's parts (its components, the graphic controls drawn on it and its mouse capture)
// ask of the form that owns them. TForm is the one host; the parts know the form only through
// this, so none of them depends on the form's own unit.
class TFormHost
{
public:
    virtual ~TFormHost() = default;

    // The window the form is: the parent of its modal dialogs.
    virtual QWidget* Window() = 0;
    // Position of a component in the component list, or -1.
    virtual int IndexOf(const TComponent* component) const = 0;

    // A graphic control joins the drawing; returns its place in the painting order.
    virtual uint64_t Attach(TGraphicControl* control) = 0;
    // A graphic control leaves, from where it was last placed (its bounds before any shift).
    virtual void Detach(TGraphicControl* control, const QRect& bounds) = 0;
    // Repaints a rectangle of the surface.
    virtual void InvalidateRect(const QRect& rect) const = 0;
    // The shift every label's bounds get; a label keeps a reference so its Left costs one load.
    virtual const int& LabelShift() const = 0;
    // A label placed anew; bounds before the shift.
    virtual void MoveLabel(TGraphicControl* label, const QRect& from, const QRect& to) = 0;
    // The area a label's repaint covers, given its bounds.
    virtual QRect LabelArea(const QRect& bounds) const = 0;
    // Whether labels show a face other than their caption, and that face (the caption itself when
    // they do not). The face depends on the caption alone.
    virtual bool FacesLabels() const = 0;
    virtual QString FaceOf(const QString& caption) const = 0;

    // The graphic control at a point of the surface, topmost first; nullptr if none.
    virtual TGraphicControl* ControlAt(QPoint point) const = 0;
    // The surface's own mouse events, where no control took the press, run through the
    // application's dispatch; nothing happens where the form has no handler for one.
    virtual void SurfaceMouseDown(
        TMouseButton button, Qt::KeyboardModifiers shift, QPoint point) const = 0;
    virtual void SurfaceMouseMove(QPoint point) const = 0;
    virtual void SurfaceMouseUp(TMouseButton button, QPoint point) const = 0;
    virtual void SurfaceDblClick(TMouseButton button, QPoint point) const = 0;
    // The control that held the mouse lost it without a release, nullptr when the surface held
    // it. Called directly, and must not throw.
    virtual void CaptureLost(TGraphicControl* control) const = 0;

protected:
    friend class TComponent;
    // The component list, which components join and leave themselves.
    virtual void Insert(TComponent* component) = 0;
    virtual void Remove(TComponent* component) = 0;
    // The host is going: the component no longer calls it (defined with TComponent).
    static void ForgetHost(TComponent& component);
};
