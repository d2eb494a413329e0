/*
 * Supplies monotonic readings for measuring intervals, and separately the local time of day, which
 * can jump when the system clock is set.
 */
#include "forms/clock.h"

#include <ctime>

namespace tavrin::forms {

Clock::Duration SteadyClock::now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

Clock& steadyClock() {
    static SteadyClock clock;
    return clock;
}

std::int64_t ticksBetween(Clock::Duration start, Clock::Duration now) {
    // Equal or reversed readings give 0; otherwise the division drops the remainder, so 250 ms are
    // 2 ticks.
    if (now <= start) return 0;
    return (now - start) / std::chrono::milliseconds(100);
}

float secondsSinceMidnight() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    // 01:02:03.5 gives 3723.5.
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                           static_cast<double>(ts.tv_nsec) / 1e9;
    return static_cast<float>(seconds);
}

}  // namespace tavrin::forms
