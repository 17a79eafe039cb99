#include "ui/item_emblem.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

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

// The emblem's shape filling `r`.
QPainterPath ShapeOf(ItemEmblem emblem, const QRectF& r) {
    const auto at = [&](qreal x, qreal y) {
        return QPointF(r.left() + x * r.width(), r.top() + y * r.height());
    };
    QPainterPath path;
    switch (emblem) {
        case ItemEmblem::Installed:
            path.addEllipse(r);
            break;
        case ItemEmblem::OtherVersion:
            path.addRoundedRect(r, r.width() / 6, r.width() / 6);
            break;
        case ItemEmblem::Damaged:
            path = Outline({at(0.5, 0.0), at(1.0, 0.5), at(0.5, 1.0), at(0.0, 0.5)});
            break;
        case ItemEmblem::PurgeSoon:
            path = Outline({at(0.15, 0.0), at(0.85, 0.0), at(0.5, 0.5), at(0.85, 1.0),
                            at(0.15, 1.0), at(0.5, 0.5)});
            break;
        case ItemEmblem::None:
            break;
    }
    return path;
}

QColor FillOf(ItemEmblem emblem) {
    switch (emblem) {
        case ItemEmblem::Installed:
            return QColor(0x2E, 0x7D, 0x32);
        case ItemEmblem::OtherVersion:
            return QColor(0x15, 0x65, 0xC0);
        case ItemEmblem::Damaged:
            return QColor(0xC6, 0x28, 0x28);
        case ItemEmblem::PurgeSoon:
            return QColor(0xEF, 0x6C, 0x00);
        case ItemEmblem::None:
            break;
    }
    return QColor();
}

}  // namespace

void PaintEmblem(QPainter& painter, const QRect& box, ItemEmblem emblem) {
    if (emblem == ItemEmblem::None || box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Every shape has an outline that keeps it apart from whatever it stands on, a selection's
    // highlight too: a white ring outside a dark edge, so that one of the two stands out on a
    // dark colour and the other on a light one. A pixel wide at the list's size; both lie inside
    // the box.
    const qreal ring = std::max<qreal>(1.0, box.width() / 12.0);
    const qreal edge = ring;
    const QRectF r = QRectF(box).adjusted(ring, ring, -ring, -ring);
    const QColor fill = FillOf(emblem);
    const QColor edgeColour =
        emblem == ItemEmblem::PurgeSoon ? QColor(0x3E, 0x27, 0x23) : fill.darker(400);
    painter.strokePath(ShapeOf(emblem, r), Stroke(Qt::white, 2 * ring));
    QPen edgePen = Stroke(edgeColour, edge);
    edgePen.setJoinStyle(Qt::MiterJoin);  // the diamond's points stay points, dark to the tip
    painter.setPen(edgePen);
    painter.setBrush(fill);
    painter.drawPath(ShapeOf(emblem, r.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2)));

    const qreal w = r.width();
    const auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * w, r.top() + y * w); };
    const qreal line = std::max<qreal>(1.4, w / 7);
    painter.setPen(Stroke(Qt::white, line));
    switch (emblem) {
        case ItemEmblem::Installed:
            painter.drawPolyline(QPolygonF{at(0.26, 0.52), at(0.44, 0.70), at(0.75, 0.32)});
            break;
        case ItemEmblem::OtherVersion:
            painter.drawLine(at(0.24, 0.40), at(0.76, 0.40));
            painter.drawLine(at(0.24, 0.62), at(0.76, 0.62));
            painter.drawLine(at(0.62, 0.20), at(0.38, 0.82));
            break;
        case ItemEmblem::Damaged:
            painter.drawLine(at(0.5, 0.24), at(0.5, 0.56));
            painter.drawPoint(at(0.5, 0.74));
            break;
        case ItemEmblem::PurgeSoon:
        case ItemEmblem::None:
            break;
    }
    painter.restore();
}

}  // namespace varnhold
