#include "renderer.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "forms/twips.h"

namespace tavrin::ink {

namespace {

QTransform strokeToDevice(const Stroke& stroke, const QTransform& inkToDevice) {
    if (!stroke.transform || stroke.transform->isIdentity())
        return inkToDevice;
    const Transform& t = *stroke.transform;
    return QTransform(t.m11, t.m12, t.m21, t.m22, t.dx, t.dy) * inkToDevice;
}

bool isFinite(const QTransform& t) {
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) &&
           std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy()) &&
           std::isfinite(t.m13()) && std::isfinite(t.m23()) && std::isfinite(t.m33());
}

// How much the transform scales lengths: the square root of the area factor, so that a pen's width
// follows a uniform scale exactly and a skewed one on average. Widths are in ink space: only the
// ink-to-device transform scales them, never a stroke's own transform (which maps the stored
// coordinates into ink space, often pixels x 2540 / 96).
double lengthScale(const QTransform& t) {
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

QColor strokeColor(const DrawingAttributes& a) {
    return QColor(static_cast<int>(a.color & 0xFFu), static_cast<int>((a.color >> 8) & 0xFFu),
                  static_cast<int>((a.color >> 16) & 0xFFu), 255 - a.transparency);
}

bool usesPressure(const Stroke& stroke) {
    return stroke.pressure.size() == stroke.size() && !stroke.attributes.ignorePressure &&
           (stroke.attributes.flags & 0x04u) == 0;
}

// The device width of the pen at pressure p (or without pressure when divisor is 0).
double penWidth(const Stroke& stroke, double scale, double pressure, std::int32_t divisor) {
    double width = stroke.attributes.width * scale;
    if (divisor > 0)
        width *= 0.5 + std::clamp(pressure / divisor, 0.0, 1.0);
    return std::max(width, 0.0);
}

// How far paint reaches beyond the pen's centre line for a pen of this width, anti-aliasing
// included: half the width for a round tip, half the diagonal for a square one.
double reach(const Stroke& stroke, double width) {
    const double half = stroke.attributes.penTip == PenTip::Rectangle ? width * 0.7072 : width / 2;
    return half + 1.5;
}

QPen strokePen(const Stroke& stroke, double width) {
    QPen pen(strokeColor(stroke.attributes), width);
    if (stroke.attributes.penTip == PenTip::Rectangle) {
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::BevelJoin);  // a mitre would reach far past the packets at sharp turns
    } else {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

void paintDot(QPainter& painter, const Stroke& stroke, const QPointF& centre, double width) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(strokeColor(stroke.attributes));
    const double r = width / 2;
    if (stroke.attributes.penTip == PenTip::Rectangle)
        painter.drawRect(QRectF(centre.x() - r, centre.y() - r, width, width));
    else
        painter.drawEllipse(centre, r, r);
}

QPointF devicePoint(const Stroke& stroke, std::size_t i, const QTransform& toDevice) {
    return toDevice.map(QPointF(stroke.x[i], stroke.y[i]));
}

// The segment from i - 1 to i (the dot of i when i is 0 or the segment has no length) under a
// finite device transform.
void paintSegmentUnder(QPainter& painter, const Stroke& stroke, std::size_t i,
                       const QTransform& toDevice, double scale, std::int32_t divisor) {
    const QPointF b = devicePoint(stroke, i, toDevice);
    const double pb = divisor > 0 ? stroke.pressure[i] : 0.0;
    if (i == 0) {
        paintDot(painter, stroke, b, penWidth(stroke, scale, pb, divisor));
        return;
    }
    const QPointF a = devicePoint(stroke, i - 1, toDevice);
    const double pa = divisor > 0 ? stroke.pressure[i - 1] : 0.0;
    const double width = penWidth(stroke, scale, (pa + pb) / 2, divisor);
    if (a == b) {
        paintDot(painter, stroke, b, width);
        return;
    }
    painter.setPen(strokePen(stroke, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(a, b);
}

}  // namespace

QTransform inkToPixels() {
    const double s = 1.0 / forms::kInkUnitsPerPixel;
    return QTransform::fromScale(s, s);
}

std::int32_t pressureDivisor(const Stroke& stroke) {
    std::int32_t divisor = kPressureMaximum;
    for (std::int32_t p : stroke.pressure)
        divisor = std::max(divisor, p);
    return divisor;
}

void paintSegment(QPainter& painter, const Stroke& stroke, std::size_t i,
                  const QTransform& inkToDevice, std::int32_t divisor) {
    if (i >= stroke.size() || stroke.y.size() != stroke.size())
        return;
    const QTransform toDevice = strokeToDevice(stroke, inkToDevice);
    if (!isFinite(toDevice))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintSegmentUnder(painter, stroke, i, toDevice, lengthScale(inkToDevice),
                      usesPressure(stroke) ? std::max(divisor, 1) : 0);
    painter.restore();
}

void paintStroke(QPainter& painter, const Stroke& stroke, const QTransform& inkToDevice) {
    const std::size_t n = stroke.size();
    if (n == 0 || stroke.y.size() != n)
        return;
    const QTransform toDevice = strokeToDevice(stroke, inkToDevice);
    if (!isFinite(toDevice))
        return;
    const double scale = lengthScale(inkToDevice);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (usesPressure(stroke)) {
        // The width changes along the stroke: segment by segment, each with round (or square) ends
        // that make the joins.
        const std::int32_t divisor = pressureDivisor(stroke);
        paintSegmentUnder(painter, stroke, 0, toDevice, scale, divisor);
        for (std::size_t i = 1; i < n; ++i)
            paintSegmentUnder(painter, stroke, i, toDevice, scale, divisor);
    } else {
        // One path, so that a translucent stroke does not darken where its segments meet.
        const double width = penWidth(stroke, scale, 0, 0);
        QPainterPath path(devicePoint(stroke, 0, toDevice));
        bool moved = false;
        for (std::size_t i = 1; i < n; ++i) {
            const QPointF p = devicePoint(stroke, i, toDevice);
            if (p != path.currentPosition()) {
                path.lineTo(p);
                moved = true;
            }
        }
        if (moved) {
            painter.setPen(strokePen(stroke, width));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        } else {
            paintDot(painter, stroke, path.currentPosition(), width);
        }
    }
    painter.restore();
}

void paintInk(QPainter& painter, const Ink& ink, const QTransform& inkToDevice, const QRectF& clip) {
    for (const Stroke& stroke : ink.strokes()) {
        if (!clip.isNull() && !strokeBounds(stroke, inkToDevice).intersects(clip))
            continue;
        paintStroke(painter, stroke, inkToDevice);
    }
}

QRectF segmentBounds(const Stroke& stroke, std::size_t i, const QTransform& inkToDevice) {
    if (i >= stroke.size() || stroke.y.size() != stroke.size())
        return {};
    const QTransform toDevice = strokeToDevice(stroke, inkToDevice);
    if (!isFinite(toDevice))
        return {};
    const double scale = lengthScale(inkToDevice);
    const bool pressure = usesPressure(stroke);
    // The widest the pen can be there: 150 % with pressure (the divisor is not known here).
    const double width = penWidth(stroke, scale, 0, 0) * (pressure ? 1.5 : 1.0);
    const QPointF b = devicePoint(stroke, i, toDevice);
    const QPointF a = i == 0 ? b : devicePoint(stroke, i - 1, toDevice);
    const double r = reach(stroke, width);
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
        .adjusted(-r, -r, r, r);
}

QRectF strokeBounds(const Stroke& stroke, const QTransform& inkToDevice) {
    const std::size_t n = stroke.size();
    if (n == 0 || stroke.y.size() != n)
        return {};
    const QTransform toDevice = strokeToDevice(stroke, inkToDevice);
    if (!isFinite(toDevice))
        return {};
    double left = 0, top = 0, right = 0, bottom = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = devicePoint(stroke, i, toDevice);
        if (i == 0) {
            left = right = p.x();
            top = bottom = p.y();
        } else {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    const double width = penWidth(stroke, lengthScale(inkToDevice), 0, 0) * (usesPressure(stroke) ? 1.5 : 1.0);
    const double r = reach(stroke, width);
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-r, -r, r, r);
}

}  // namespace tavrin::ink
