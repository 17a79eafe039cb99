#include "ui/item_emblem.h"

#include <QPainter>
#include <QPainterPath>

namespace varnhold {

namespace {

QPen Stroke(const QColor& colour, qreal width) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The closed shape through `corners`, in their order.
QPainterPath Outline(std::initializer_list<QPointF> corners) {
    QPainterPath path;
    path.addPolygon(QPolygonF(corners));
    path.closeSubpath();
    return path;
}

}  // namespace

void PaintEmblem(QPainter& painter, const QRect& box, ItemEmblem emblem) {
    if (emblem == ItemEmblem::None || box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal w = r.width();
    const auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * w, r.top() + y * w); };
    const QColor white(Qt::white);
    const qreal line = std::max<qreal>(1.4, w / 7);
    switch (emblem) {
        case ItemEmblem::Installed:
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x2E, 0x7D, 0x32));
            painter.drawEllipse(r);
            painter.setPen(Stroke(white, line));
            painter.drawPolyline(QPolygonF{at(0.26, 0.52), at(0.44, 0.70), at(0.75, 0.32)});
            break;
        case ItemEmblem::OtherVersion:
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x15, 0x65, 0xC0));
            painter.drawRoundedRect(r, w / 6, w / 6);
            painter.setPen(Stroke(white, line));
            painter.drawLine(at(0.24, 0.40), at(0.76, 0.40));
            painter.drawLine(at(0.24, 0.62), at(0.76, 0.62));
            painter.drawLine(at(0.62, 0.20), at(0.38, 0.82));
            break;
        case ItemEmblem::Damaged: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xC6, 0x28, 0x28));
            painter.drawPath(Outline({at(0.5, 0.0), at(1.0, 0.5), at(0.5, 1.0), at(0.0, 0.5)}));
            painter.setPen(Stroke(white, line));
            painter.drawLine(at(0.5, 0.24), at(0.5, 0.56));
            painter.drawPoint(at(0.5, 0.74));
            break;
        }
        case ItemEmblem::PurgeSoon: {
            painter.setPen(Stroke(QColor(0x5D, 0x40, 0x37), std::max<qreal>(1.0, w / 12)));
            painter.setBrush(QColor(0xEF, 0x6C, 0x00));
            painter.drawPath(Outline({at(0.15, 0.05), at(0.85, 0.05), at(0.5, 0.5), at(0.85, 0.95),
                                      at(0.15, 0.95), at(0.5, 0.5)}));
            break;
        }
        case ItemEmblem::None:
            break;
    }
    painter.restore();
}

}  // namespace varnhold
