/*
 * Graphic controls drawn on the form's surface. Each control joins its host on construction to get
 * its painting order, and leaves it on destruction. Every change of bounds or look repaints the
 * old and new areas through the host. Labels keep their bounds before the host's shared label
 * shift and report each placement, so the host can index them; other controls read a zero shift.
 * Labels paint from one cache of drawn pixmaps shared by all labels, keyed by their look, and draw
 * text only on a miss.
 */
#include "GraphicControls.h"

#include "FormHost.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

// The low byte is red, the next green and the third blue, with the top byte ignored: 0x00336699
// gives red 0x99, green 0x66 and blue 0x33.
QColor ColorFromValue(uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
        static_cast<int>((value >> 16) & 0xFF));
}

namespace {

const int NoShift = 0;

}

TGraphicControl::TGraphicControl(TFormHost* owner, TKind kind)
    : TComponent(owner, kind)
    , Shift(kind == TKind::Label ? &owner->LabelShift() : &NoShift)
    , CreationSequence(owner->Attach(this))
{ }

TGraphicControl::~TGraphicControl()
{
    // With no owner there is no surface to repaint and no host to leave.
    if (!Owner())
        return;
    Invalidate();
    Owner()->Detach(this, Bounds);
}

void TGraphicControl::Invalidate() const
{
    if (Owner())
        Owner()->InvalidateRect(
            Kind() == TKind::Label ? Owner()->LabelArea(BoundsRect()) : BoundsRect());
}

void TGraphicControl::SetBounds(int left, int top, int width, int height)
{
    // Bounds are kept before the shift. With a shift of -100, a left of 50 is stored as 150, and
    // Left gives 150 - 100 = 50 back.
    const QRect bounds(left - *Shift, top, width, height);
    if (bounds == Bounds)
        return;
    // The old area is repainted and the host hears of the move before Bounds changes, because
    // MoveLabel needs both the old and the new bounds.
    Invalidate();
    if (Kind() == TKind::Label && Owner())
        Owner()->MoveLabel(this, Bounds, bounds);
    Bounds = bounds;
    Invalidate();
}

TShape::TShape(TFormHost* owner)
    : TGraphicControl(owner, TKind::Shape)
{ }

void TShape::Paint(QPainter& painter) const
{
    const QRect r = BoundsRect();
    painter.fillRect(r, Pen);
    // The pen fills the whole rect and the brush fills the inside, leaving a one-pixel border: a
    // 10 x 10 shape gets an 8 x 8 brush at (1,1). At 2 pixels or less across, the shape is all
    // pen.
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

TLabel::TLabel(TFormHost* owner, const QRect& bounds, const QString& caption, QColor color,
    QColor fontColor, TAlignment alignment)
    : TGraphicControl(owner, TKind::Label)
    , Text(caption)
    , Background(color)
    , Foreground(fontColor)
    , Align(alignment)
{
    // Placing the label through SetBounds lets the host index it, moving it from the default null
    // bounds.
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
    bool Faced; // shown through the form's LabelFace
    bool operator==(const TLabelLook&) const = default;
};

// Ratio and Faced are left out of the hash, so looks that differ only in them share a hash and are
// told apart by operator==.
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
    const bool faced = Owner() && Owner()->FacesLabels();
    const TLabelLook look { Text, Background.rgba(), Foreground.rgba(), r.size(),
        static_cast<int>(Align), ratio, faced };
    auto found = drawn.constFind(look);
    if (found == drawn.constEnd()) {
        // Past 4096 pixmaps the whole cache is dropped.
        if (drawn.size() > 4096)
            drawn.clear();
        // The pixmap is sized in device pixels and given the ratio, so text is drawn in logical
        // coordinates at full resolution.
        QPixmap pixmap(r.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        QPainter p(&pixmap);
        p.setFont(painter.font());
        DrawFace(p, QRect(QPoint(0, 0), r.size()), faced ? Owner()->FaceOf(Text) : Text);
        found = drawn.insert(look, pixmap);
    }
    painter.drawPixmap(r.topLeft(), *found);
}

void TLabel::DrawFace(QPainter& painter, const QRect& r, const QString& face) const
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
    // The clip keeps long text inside the label, and restore takes the clip off the painter again.
    painter.setClipRect(r);
    painter.drawText(r, flags, face);
    painter.restore();
}

void TLabel::SetCaption(const QString& caption)
{
    if (caption == Text)
        return;
    Text = caption;
    Invalidate();
}
