/*
 * Recovers the pointer positions that lie between two mouse reports by asking the X server for the
 * motion it recorded between their times. begin stores a press as the reference report;
 * missedBefore queries from that reference to the current report, has missedEntries trim both
 * ends, and maps the rest back to the widget. While a gesture is active, each missedBefore call
 * makes its report the new reference even when nothing was fetched, so reports must be passed in
 * event order and none left out.
 */
#include "x11motionhistory.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace tavrin::ink {

namespace {

QPoint windowPosition(const QWidget& widget, const QMouseEvent& event) {
    return widget.mapTo(widget.window(), event.position().toPoint());
}

}  // namespace

std::vector<QPoint> missedEntries(const std::vector<HistoryEntry>& history, QPoint lastPos,
                                  unsigned long lastTime, QPoint here) {
    const std::size_t n = history.size();
    // With lastPos (10,10), here (15,11) and history (10,10), (12,10), (15,11), first becomes 1
    // and last 2, so only (12,10) is returned.
    const auto seen = std::find_if(history.begin(), history.end(), [&](const HistoryEntry& e) {
        return e.x == lastPos.x() && e.y == lastPos.y();
    });
    std::size_t first = 0;
    if (seen != history.end()) {
        first = static_cast<std::size_t>(seen - history.begin()) + 1;
    } else {
        while (first < n && history[first].time <= lastTime) ++first;
    }
    std::size_t last = n;
    // The test last > first comes first because it also keeps history[last - 1] from being read
    // when the range is empty.
    if (last > first && history[last - 1].x == here.x() && history[last - 1].y == here.y()) {
        --last;
    }
    std::vector<QPoint> missed;
    for (std::size_t i = first; i < last; ++i) {
        missed.emplace_back(history[i].x, history[i].y);
    }
    return missed;
}

void X11MotionHistory::begin(const QWidget& widget, const QMouseEvent& press) {
    m_active = true;
    m_lastTime = static_cast<unsigned long>(press.timestamp());
    m_lastWindowPos = windowPosition(widget, press);
}

std::vector<QPointF> X11MotionHistory::missedBefore(const QWidget& widget, const QMouseEvent& move) {
    std::vector<QPointF> missed;
    if (!m_active) {
        return missed;
    }
    const unsigned long time = static_cast<unsigned long>(move.timestamp());
    const QPoint here = windowPosition(widget, move);
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const QWidget* top = widget.window();
    // internalWinId reads the id without creating a native window, and the time check keeps the
    // requested interval from running backwards.
    if (x11 && x11->connection() && top && top->internalWinId() != 0 && time >= m_lastTime) {
        xcb_connection_t* c = x11->connection();
        const auto window = static_cast<xcb_window_t>(top->internalWinId());
        const auto cookie = xcb_get_motion_events(c, window, static_cast<xcb_timestamp_t>(m_lastTime),
                                                  static_cast<xcb_timestamp_t>(time));
        if (xcb_get_motion_events_reply_t* reply = xcb_get_motion_events_reply(c, cookie, nullptr)) {
            const xcb_timecoord_t* events = xcb_get_motion_events_events(reply);
            const int n = xcb_get_motion_events_events_length(reply);
            std::vector<HistoryEntry> history;
            history.reserve(static_cast<std::size_t>(std::max(n, 0)));
            for (int i = 0; i < n; ++i) {
                history.push_back({events[i].time, events[i].x, events[i].y});
            }
            for (const QPoint& p : missedEntries(history, m_lastWindowPos, m_lastTime, here)) {
                missed.push_back(widget.mapFrom(top, QPointF(p)));
            }
            // The events array lies inside the reply, so it is copied into history before this;
            // the caller owns an xcb reply and must free it.
            std::free(reply);
        }
    }
#endif
    m_lastTime = time;
    m_lastWindowPos = here;
    return missed;
}

}  // namespace tavrin::ink
