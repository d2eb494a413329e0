#include "ink/x11keyrepeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrin::ink {
namespace {

// One key event as the tracker sees it, and what it must decide.
struct Event {
    bool press;
    bool flagged;          // Qt's own word
    std::uint32_t keycode;
    unsigned long time;
    bool stillDown;        // the server's key map at a release
    bool repeat;
};

struct Case {
    const char* name;
    std::vector<Event> events;
};

TEST(KeyRepeatTracker, TellsRepeatsOfAHeldKeyFromRealPressesAndReleases) {
    constexpr std::uint32_t space = 65;
    constexpr std::uint32_t a = 38;
    const Case cases[] = {
        {"a tap", {{true, false, space, 100, false, false}, {false, false, space, 180, false, false}}},
        {"repeats Qt caught",
         {{true, false, space, 100, false, false},
          {false, true, space, 350, true, true},
          {true, true, space, 350, false, true},
          {false, false, space, 400, false, false}}},
        // Qt's event thread had not queued the press yet: the server still holds the key.
        {"a repeat Qt missed",
         {{true, false, space, 100, false, false},
          {false, false, space, 350, true, true},
          {true, false, space, 350, false, true},
          {false, true, space, 380, true, true},
          {true, true, space, 380, false, true},
          {false, false, space, 400, false, false}}},
        // After a missed repeat only the press of that key at that time is one.
        {"another key after a missed repeat",
         {{false, false, space, 350, true, true}, {true, false, a, 350, false, false}}},
        {"a later press after a missed repeat",
         {{false, false, space, 350, true, true}, {true, false, space, 351, false, false}}},
        {"a press after a real release",
         {{false, false, space, 350, false, false}, {true, false, space, 350, false, false}}},
        // A missed repeat whose press went to another window: the next press is a real one.
        {"the press went elsewhere",
         {{false, false, space, 350, true, true},
          {false, false, space, 500, false, false},
          {true, false, space, 350, false, false}}},
    };
    for (const Case& c : cases) {
        KeyRepeatTracker tracker;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            const bool repeat = e.press ? tracker.press(e.flagged, e.keycode, e.time)
                                        : tracker.release(e.flagged, e.keycode, e.time, e.stillDown);
            EXPECT_EQ(repeat, e.repeat) << c.name << ", event " << i;
        }
    }
}

}  // namespace
}  // namespace tavrin::ink
