#include "x11keyrepeat.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace tavrin::ink {

namespace {

// Whether the X server holds the key down now; false off X11 or when it cannot say.
bool serverKeyDown(std::uint32_t keycode) {
#if QT_CONFIG(xcb)
    if (keycode == 0 || keycode > 255) return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* c = x11->connection();
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!reply) return false;
    const bool down = (reply->keys[keycode / 8] >> (keycode % 8)) & 1u;
    std::free(reply);
    return down;
#else
    (void)keycode;
    return false;
#endif
}

}  // namespace

bool KeyRepeatTracker::release(bool flagged, std::uint32_t keycode, unsigned long time, bool stillDown) {
    m_pending = false;
    if (flagged) return true;
    if (!stillDown) return false;
    m_pending = true;
    m_keycode = keycode;
    m_time = time;
    return true;
}

bool KeyRepeatTracker::press(bool flagged, std::uint32_t keycode, unsigned long time) {
    const bool follows = m_pending && keycode == m_keycode && time == m_time;
    m_pending = false;
    return flagged || follows;
}

bool isKeyRepeat(const QKeyEvent& event) {
    static KeyRepeatTracker tracker;
    const std::uint32_t keycode = event.nativeScanCode();
    const auto time = static_cast<unsigned long>(event.timestamp());
    if (event.type() == QEvent::KeyRelease) {
        // The server is asked only about releases Qt calls real: a round trip, and only X11 answers.
        const bool stillDown = !event.isAutoRepeat() && serverKeyDown(keycode);
        return tracker.release(event.isAutoRepeat(), keycode, time, stillDown);
    }
    return tracker.press(event.isAutoRepeat(), keycode, time);
}

}  // namespace tavrin::ink
