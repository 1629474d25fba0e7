// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace platform {

// Every moment and span the timers handle, on a monotonic clock.
using Duration = std::chrono::nanoseconds;

// A monotonic time source; tests put a frozen or hand-stepped one in its place.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual Duration now() const = 0;

    // Blocks the calling thread until about `at`, or less: it may return
    // early. One that cannot be waited on returns at once.
    virtual void sleepUntil(Duration /*at*/) const {}
};

// The system's steady clock: on a desktop (time_qt.cpp) the standard steady
// clock, sleeping as the system does (system_time.h); in a browser
// (time_web.cpp) the page's clock, which never sleeps.
class SteadyClock final : public Clock {
public:
    [[nodiscard]] Duration now() const override;
    void sleepUntil(Duration at) const override;
};

// The one clock the running program reads.
[[nodiscard]] Clock &systemClock();

// Whether sleepUntil() on `clock` ends within a fraction of a millisecond after
// its moment, so that it can stand in for a busy wait. Tries a few sleeps.
[[nodiscard]] bool sleepsPrecisely(const Clock &clock);

} // namespace platform
