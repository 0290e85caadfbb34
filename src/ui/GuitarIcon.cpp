/*
 * Paints the program's two small pictures with QPainter into transparent pixmaps, using only fixed
 * shapes and colours: a 32 x 32 guitar drawn in a coordinate system centred on the pixmap and
 * turned 45 degrees, and a 16 x 16 green triangle.
 */
#include "GuitarIcon.h"

#include <QPainter>
#include <QPainterPath>

QPixmap DrawGuitarIcon()
{
    QPixmap pixmap(32, 32);
    // A new QPixmap's pixels are undefined, so it is cleared to transparent before drawing;
    // otherwise the corners outside the shapes would show leftover pixels.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The guitar lies diagonally: body at the bottom left, head at the top right.
    p.translate(16, 16);
    p.rotate(-45);
    // Neck and head.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 72, 32));
    // The neck runs from the centre (y 0) up to y -15; the head at -16 to -12 overlaps its top
    // end.
    p.drawRect(QRectF(-1.5, -15, 3, 15));
    p.setBrush(QColor(40, 40, 40));
    p.drawRoundedRect(QRectF(-2.5, -16, 5, 4), 1, 1);
    // Double-cutaway body.
    QPainterPath body;
    body.moveTo(-6, 2);
    body.cubicTo(-10, -2, -9, -7, -5, -4);
    body.cubicTo(-3, -3, -2, -2, 0, -2);
    body.cubicTo(2, -2, 3, -5, 6, -6);
    body.cubicTo(9, -6, 9, -1, 7, 2);
    body.cubicTo(10, 6, 9, 14, 0, 15);
    body.cubicTo(-9, 14, -10, 6, -6, 2);
    p.setBrush(QColor(200, 24, 24));
    p.setPen(QPen(QColor(110, 0, 0), 0.8));
    p.drawPath(body);
    // Pickguard, pickups and bridge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 245, 245));
    p.drawEllipse(QRectF(-4, 2, 6, 9));
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(QRectF(-2.5, 3, 5, 1.5));
    p.drawRect(QRectF(-2.5, 7, 5, 1.5));
    p.drawRect(QRectF(-3, 11, 6, 1));
    // Strings.
    p.setPen(QPen(QColor(230, 230, 200), 0.4));
    p.drawLine(QPointF(-0.7, -13), QPointF(-0.7, 11));
    p.drawLine(QPointF(0.7, -13), QPointF(0.7, 11));
    return pixmap;
}

QPixmap DrawPlayTriangle()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0));
    // The tip sits at x 13 on the middle row 8, between corners at rows 2 and 14, leaving a margin
    // inside the 16 x 16 pixmap.
    p.drawPolygon(QPolygonF({ QPointF(4, 2), QPointF(13, 8), QPointF(4, 14) }));
    return pixmap;
}
