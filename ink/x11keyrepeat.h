#pragma once

// Key repeats that the X11 platform lets through as real presses and releases.
//
// A key held down on X11 repeats as a release and a press that carry the same server time. Qt's X11
// platform (6.4) marks the pair as a repeat only when, handling the release, it finds the press
// already waiting in its queue; on a busy machine its event thread may not have queued the press
// yet, and the repeat comes through as a real release, then a real press. A view that ends at the
// space bar's release would end while the bar is still held. Here a release that Qt calls real is
// checked against the X server's key map (a key still down was not released), and the press that
// follows such a release (same key, same time) is a repeat too. On any other platform Qt's word
// stands.

#include <cstdint>

class QKeyEvent;

namespace tavrin::ink {

// The decisions, apart from where the events and the key map come from.
class KeyRepeatTracker {
public:
    // A release Qt marked as a repeat (`flagged`) or not; `stillDown` is whether the key is down
    // in the server's key map now.
    bool release(bool flagged, std::uint32_t keycode, unsigned long time, bool stillDown);
    bool press(bool flagged, std::uint32_t keycode, unsigned long time);

private:
    bool m_pending = false;  // a release taken for a repeat, whose press has not come yet
    std::uint32_t m_keycode = 0;
    unsigned long m_time = 0;
};

// Whether a key press or release is one of the X server's repeats of a held key.
bool isKeyRepeat(const QKeyEvent& event);

}  // namespace tavrin::ink
