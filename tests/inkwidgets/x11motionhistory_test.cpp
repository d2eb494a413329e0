#include "ink/x11motionhistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrin::ink {
namespace {

struct Case {
    const char* name;
    std::vector<HistoryEntry> history;
    QPoint lastPos;
    unsigned long lastTime;
    QPoint here;
    std::vector<QPoint> missed;
};

TEST(X11MotionHistory, FindsTheReportsBetweenTheLastSeenAndThisOne) {
    const Case cases[] = {
        {"nothing merged", {{10, 1, 1}, {14, 2, 1}}, {1, 1}, 10, {2, 1}, {}},
        {"two merged", {{10, 1, 1}, {11, 2, 1}, {12, 3, 1}, {13, 4, 1}}, {1, 1}, 10, {4, 1}, {{2, 1}, {3, 1}}},
        // A server that stamps each position with the time of the report after it.
        {"stamped late", {{10, 0, 0}, {11, 1, 1}, {12, 2, 1}, {13, 3, 1}}, {1, 1}, 11, {4, 1},
         {{2, 1}, {3, 1}}},
        {"many in one millisecond", {{10, 1, 1}, {10, 2, 1}, {10, 3, 1}, {10, 4, 1}}, {1, 1}, 10, {4, 1},
         {{2, 1}, {3, 1}}},
        // The last report seen has left the history: the entries after its millisecond.
        {"history overflowed", {{10, 7, 7}, {11, 8, 8}, {12, 9, 9}}, {1, 1}, 10, {9, 9}, {{8, 8}}},
        {"no history", {}, {1, 1}, 10, {2, 1}, {}},
        {"the stroke returns to where it was", {{10, 1, 1}, {11, 2, 1}, {12, 1, 1}}, {1, 1}, 10, {1, 2},
         {{2, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(missedEntries(c.history, c.lastPos, c.lastTime, c.here), c.missed) << c.name;
    }
}

}  // namespace
}  // namespace tavrin::ink
