/*
 * Draws a mill tool's side picture: a grey shank on top, then, unless the type is 5, a blue
 * cutting part whose end is shaped by the type, crossed by a light flute line. All sizes are
 * fractions of the height.
 */
#include "ToolPictures.h"

#include <QPainter>
#include <QPainterPath>

QPixmap MillToolPicture(int Type, int Height)
{
    // A height below 12 pixels or an unknown type gives no picture.
    if (Type < 0 || Type > 5 || Height < 12)
        return {};
    // Height 60 gives a picture 40 wide, a shank from x 14.4 to 25.6, and a cutter from 11.2 to
    // 28.8 with its bottom at 56.4 and r 8.8.
    const double h = Height, w = h * 2 / 3;
    QPixmap picture(int(w), Height);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    // The shank, then the cutting part below it.
    const double shankLeft = w * 0.36, shankRight = w * 0.64, cutTop = h * 0.42;
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(shankLeft, h * 0.04, shankRight - shankLeft, cutTop - h * 0.04));
    if (Type == 5)
        return picture;
    const double left = w * 0.28, right = w * 0.72, bottom = h * 0.94, r = (right - left) / 2;
    QPainterPath cutter;
    cutter.moveTo(left, cutTop);
    cutter.lineTo(right, cutTop);
    switch (Type) {
    case 0: // flat end
        cutter.lineTo(right, bottom);
        cutter.lineTo(left, bottom);
        break;
    case 1: { // rounded corners
        const double c = r * 0.45;
        cutter.lineTo(right, bottom - c);
        cutter.quadTo(right, bottom, right - c, bottom);
        cutter.lineTo(left + c, bottom);
        cutter.quadTo(left, bottom, left, bottom - c);
        break;
    }
    case 2: // a half sphere
        cutter.lineTo(right, bottom - r);
        // Draws the lower half circle, from its right end to its left.
        cutter.arcTo(QRectF(left, bottom - 2 * r, 2 * r, 2 * r), 0, -180);
        break;
    case 3: // a cone with a small flat
        cutter.lineTo(right, cutTop + (bottom - cutTop) * 0.35);
        cutter.lineTo(w * 0.54, bottom);
        cutter.lineTo(w * 0.46, bottom);
        cutter.lineTo(left, cutTop + (bottom - cutTop) * 0.35);
        break;
    case 4: // a drill's point
        cutter.lineTo(right, bottom - r * 1.2);
        cutter.lineTo(w / 2, bottom);
        cutter.lineTo(left, bottom - r * 1.2);
        break;
    }
    cutter.closeSubpath();
    p.setBrush(QColor(90, 120, 170));
    p.drawPath(cutter);
    // A flute, to tell the cutting part from the shank.
    p.setPen(QPen(QColor(220, 225, 235), 1.5));
    p.drawLine(QPointF(left + r * 0.3, cutTop + h * 0.05), QPointF(right - r * 0.3, cutTop + h * 0.2));
    return picture;
}
