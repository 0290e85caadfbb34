#pragma once

#include "Component.h"
#include "FormHost.h"
#include "GraphicControls.h"
#include "LabelIndex.h"
#include "MouseCapture.h"

#include <QMainWindow>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class TForm;

// A small form layer in the manner of the window framework the program was designed on: a
// window's components in creation order, addressable by index; graphic controls (shapes and
// labels) painted on the window's own surface in creation order and hit-tested topmost first;
// windowed controls as ordinary Qt widgets lying above that surface.

// The form's drawing surface: the client area. Paints the graphic controls and hands the mouse
// to the form's capture.
class TFormSurface : public QWidget
{
public:
    explicit TFormSurface(TForm* form);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TForm* Form;
};

// A window with a component list: the host of its components.
class TForm : public QMainWindow, public TFormHost
{
public:
    TForm();
    ~TForm() override;

    QWidget* Window() override { return this; }
    int ComponentCount() const { return static_cast<int>(Components.size()); }
    TComponent* Component(int index) const { return Components[static_cast<size_t>(index)]; }
    int IndexOf(const TComponent* component) const override;
    // Destroys a component the form owns (graphic controls and plain components).
    void DestroyComponent(TComponent* component);

    // The client area, where graphic controls are drawn and windowed controls live.
    TFormSurface* Surface() const { return ClientArea; }
    void SetClientSize(int width, int height);
    // Repaints a rectangle of the client area.
    void InvalidateRect(const QRect& rect) const override;
    // Between these, repaints gather into one rectangle, repainted at the end: creating,
    // moving or destroying thousands of labels asks for one repaint, not thousands.
    void BeginUpdate() { ++BatchDepth; }
    void EndUpdate();

    // The graphic control at a point of the client area, topmost first; nullptr if none.
    TGraphicControl* ControlAt(QPoint point) const override;
    // Paints the graphic controls that meet area, in creation order, with the owner's painting
    // under and over the labels.
    void PaintControls(QPainter& painter, const QRect& area) const;

    // What the form's owner paints itself on the surface, given the repainted area: after the
    // shapes and under the labels, and over the labels. Called directly, and must not throw.
    std::function<void(QPainter& painter, const QRect& area)> OnPaintUnderLabels;
    std::function<void(QPainter& painter, const QRect& area)> OnPaintOverLabels;
    // The first shape painted over OnPaintUnderLabels, with every shape made after it, so the
    // owner's painting can lie under a few shapes too (a cursor); unset, the labels alone.
    const TGraphicControl* FirstOverOwnPainting = nullptr;
    // What a label's repaint covers, given its bounds (or the band scrolled labels lie in): the
    // owner may paint beside a label. The bounds alone when unset.
    std::function<QRect(const QRect& bounds)> LabelPaintArea;
    // What of the owner's painting moves with the labels, repainted when they shift; nothing
    // when unset or null.
    std::function<QRect()> OwnScrollingArea;
    // The text a label shows for its caption, the caption itself when unset. It must depend on
    // the caption alone: drawn labels are kept by caption.
    std::function<QString(const QString& caption)> LabelFace;
    QRect LabelArea(const QRect& bounds) const override
    {
        return LabelPaintArea ? LabelPaintArea(bounds) : bounds;
    }
    bool FacesLabels() const override { return static_cast<bool>(LabelFace); }
    QString FaceOf(const QString& caption) const override
    {
        return LabelFace ? LabelFace(caption) : caption;
    }

    // A press on the surface where no control takes it (no label there), the moves and the
    // release that follow it wherever the pointer goes, a double click there (after its press),
    // and the wheel turned over the surface; points in client coordinates, the wheel's turn in
    // eighths of a degree. All run through the application's dispatch.
    std::function<void(TMouseButton button, Qt::KeyboardModifiers shift, QPoint point)>
        OnSurfaceMouseDown;
    std::function<void(QPoint point)> OnSurfaceMouseMove;
    std::function<void(TMouseButton button, QPoint point)> OnSurfaceMouseUp;
    std::function<void(TMouseButton button, QPoint point)> OnSurfaceDblClick;
    std::function<void(QPoint point, QPoint angleDelta, Qt::KeyboardModifiers modifiers)>
        OnSurfaceWheel;
    // The control that held the mouse lost it without a release (a box or another window took
    // the release), nullptr when the surface held it; whatever the press began is undone. Called
    // directly, and must not throw.
    std::function<void(TGraphicControl* control)> OnCaptureLost;

    // The labels by place, and the shift they share.
    TLabelIndex& Labels() { return LabelIndex; }
    const TLabelIndex& Labels() const { return LabelIndex; }
    // Moves every label dx pixels sideways at once, and repaints the band they lie in and the
    // owner's OwnScrollingArea.
    void ShiftLabels(int dx);

    uint64_t Attach(TGraphicControl* control) override;
    void Detach(TGraphicControl* control, const QRect& bounds) override;
    const int& LabelShift() const override { return LabelIndex.Shift(); }
    void MoveLabel(TGraphicControl* label, const QRect& from, const QRect& to) override
    {
        LabelIndex.Move(label, from, to);
    }

    // Runs the surface's handlers above, when set.
    void SurfaceMouseDown(
        TMouseButton button, Qt::KeyboardModifiers shift, QPoint point) const override;
    void SurfaceMouseMove(QPoint point) const override;
    void SurfaceMouseUp(TMouseButton button, QPoint point) const override;
    void SurfaceDblClick(TMouseButton button, QPoint point) const override;
    void CaptureLost(TGraphicControl* control) const override;

    // Graphic controls that are not labels (shapes): few, always considered.
    const std::vector<TGraphicControl*>& Shapes() const { return Unindexed; }
    TMouseCapture& Capture() { return MouseCapture; }

protected:
    // Losing activation ends a capture: the release goes to the other window. So does a modal
    // box or dialog that blocks the window (an error box shown during a drag): it takes the
    // release.
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    // A window of fixed size keeps it, also where nothing enforces the size it asks for (a
    // window manager that ignores it, a resize sent by another program) and when maximised.
    void resizeEvent(QResizeEvent* event) override;

private:
    void Insert(TComponent* component) override;
    void Remove(TComponent* component) override;
    // Graphic controls meeting area, in creation order.
    std::vector<TGraphicControl*> ControlsIn(const QRect& area) const;

    std::vector<TComponent*> Components;
    TFormSurface* ClientArea;
    TMouseCapture MouseCapture { this };
    bool Destroying = false;
    int BatchDepth = 0;
    mutable QRect BatchDirty;
    uint64_t NextSequence = 0;
    std::vector<TGraphicControl*> Unindexed;
    TLabelIndex LabelIndex;
};

// Gathers the repaints of a block of work into one (TForm::BeginUpdate).
class TUpdateBatch
{
public:
    explicit TUpdateBatch(TForm* form)
        : Form(form)
    {
        Form->BeginUpdate();
    }
    ~TUpdateBatch() { Form->EndUpdate(); }
    TUpdateBatch(const TUpdateBatch&) = delete;
    TUpdateBatch& operator=(const TUpdateBatch&) = delete;

private:
    TForm* Form;
};
