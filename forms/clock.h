#pragma once

#include <chrono>
#include <cstdint>

namespace tavrin::forms {

// A monotonic clock. Handlers read it once at their start; timers only wake them. Tests step a
// ManualClock instead of waiting.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    virtual ~Clock() = default;
    virtual Duration now() const = 0;
};

class SteadyClock final : public Clock {
public:
    Duration now() const override;
};

class ManualClock final : public Clock {
public:
    Duration now() const override { return m_now; }
    void advance(Duration d) { m_now += d; }
    void set(Duration d) { m_now = d; }

private:
    Duration m_now{};
};

// The process's steady clock.
Clock& steadyClock();

// Whole 100 ms periods between two readings (never negative).
std::int64_t ticksBetween(Clock::Duration start, Clock::Duration now);

// The number of seconds since midnight, local time, as the platform's Timer gives it: the seed.
float secondsSinceMidnight();

}  // namespace tavrin::forms
