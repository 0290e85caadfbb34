#pragma once

#include "Component.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

// The stored layout's colour value (0x00BBGGRR) as a colour.
QColor ColorFromValue(uint32_t value);

class TGraphicControl;
// Sender, button, modifier keys, and the pointer in the control's own coordinates.
using TMouseEvent = std::function<void(
    TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TMouseMoveEvent
    = std::function<void(TGraphicControl* sender, Qt::KeyboardModifiers shift, int x, int y)>;

// A control without a window of its own, drawn on the form's surface.
class TGraphicControl : public TComponent
{
public:
    TGraphicControl(TFormHost* owner, TKind kind);
    ~TGraphicControl() override;

    int Left() const { return Bounds.left() + *Shift; }
    int Top() const { return Bounds.top(); }
    int Width() const { return Bounds.width(); }
    int Height() const { return Bounds.height(); }
    QRect BoundsRect() const { return Bounds.translated(*Shift, 0); }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetBounds(int left, int top, int width, int height);

    // Order of creation on the form: later controls paint over earlier ones.
    uint64_t Sequence() const { return CreationSequence; }

    virtual void Paint(QPainter& painter) const = 0;
    // Whether Paint covers every pixel of the bounds.
    virtual bool Opaque() const { return false; }

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    void Invalidate() const;

private:
    // Labels keep their bounds before the shift all labels share (TFormHost::LabelShift).
    QRect Bounds;
    const int* Shift;
    uint64_t CreationSequence;
};

// A rectangle with a pen and a brush.
class TShape : public TGraphicControl
{
public:
    explicit TShape(TFormHost* owner);
    void Paint(QPainter& painter) const override;
    bool Opaque() const override;
    void SetBrushColor(QColor color);
    void SetPenColor(QColor color);
    QColor BrushColor() const { return Brush; }
    QColor PenColor() const { return Pen; }

private:
    QColor Brush = Qt::white;
    QColor Pen = Qt::black;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Text on an opaque background; its size is set by hand (no auto-size).
class TLabel : public TGraphicControl
{
public:
    // A label with its whole look given at once, so making one costs a single repaint.
    TLabel(TFormHost* owner, const QRect& bounds, const QString& caption, QColor color,
        QColor fontColor, TAlignment alignment);
    void Paint(QPainter& painter) const override;
    QString Caption() const { return Text; }
    void SetCaption(const QString& caption);
    QColor Color() const { return Background; }
    QColor FontColor() const { return Foreground; }
    TAlignment Alignment() const { return Align; }

private:
    void DrawFace(QPainter& painter, const QRect& r, const QString& face) const;
    QString Text;
    QColor Background = Qt::lightGray;
    QColor Foreground = Qt::black;
    TAlignment Align = TAlignment::taLeftJustify;
};
