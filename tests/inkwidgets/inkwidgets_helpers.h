#pragma once

// Small helpers for the ink widget tests: synthetic tablet reports and pixel comparisons.

#include <QApplication>
#include <QImage>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>
#include <cstdlib>

#include "ink/ink.h"

namespace tavrin::test {

// A pen (or its eraser end) that reports pressure, for QTabletEvents built by the tests.
inline const QPointingDevice* testPen(QPointingDevice::PointerType type = QPointingDevice::PointerType::Pen) {
    static const QPointingDevice pen(QStringLiteral("test pen"), 9001, QInputDevice::DeviceType::Stylus,
                                     QPointingDevice::PointerType::Pen,
                                     QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                                     1, 2);
    static const QPointingDevice eraser(QStringLiteral("test pen eraser"), 9002,
                                        QInputDevice::DeviceType::Stylus,
                                        QPointingDevice::PointerType::Eraser,
                                        QInputDevice::Capability::Position |
                                            QInputDevice::Capability::Pressure,
                                        1, 2);
    return type == QPointingDevice::PointerType::Eraser ? &eraser : &pen;
}

// Sends one tablet report; returns whether the widget accepted it.
inline bool sendTablet(QWidget* widget, QEvent::Type type, QPointF pos, double pressure,
                       const QPointingDevice* device = testPen()) {
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, device, pos, widget->mapToGlobal(pos), pressure, 0.0f, 0.0f, 0.0f, 0.0,
                       0.0f, Qt::NoModifier, button, buttons);
    event.setAccepted(false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Pixels of a widget as painted, in device-independent pixels.
inline QImage grabImage(QWidget* widget) {
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

// The largest difference of any colour channel between two images of one size (-1 when the sizes
// differ).
inline int maxChannelDifference(const QImage& a, const QImage& b, const QRect& area = QRect()) {
    if (a.size() != b.size())
        return -1;
    const QRect r = area.isNull() ? a.rect() : area.intersected(a.rect());
    int worst = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// Pixels that differ from the colour by more than a little in any channel.
inline int countPixelsUnlike(const QImage& image, QColor colour, const QRect& area = QRect()) {
    const QRect r = area.isNull() ? image.rect() : area.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - colour.red()) > 8 || std::abs(qGreen(p) - colour.green()) > 8 ||
                std::abs(qBlue(p) - colour.blue()) > 8)
                ++n;
        }
    }
    return n;
}

// A straight stroke from (x0, y0) to (x1, y1) in ink units with n packets.
inline ink::Stroke lineStroke(int x0, int y0, int x1, int y1, int n = 20) {
    ink::Stroke s;
    for (int i = 0; i < n; ++i) {
        s.x.push_back(x0 + (x1 - x0) * i / (n - 1));
        s.y.push_back(y0 + (y1 - y0) * i / (n - 1));
    }
    return s;
}

}  // namespace tavrin::test
