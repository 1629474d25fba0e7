// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// What the benches read of the system they run on; one file a system.
namespace bench {

using Nanos = std::chrono::nanoseconds;

[[nodiscard]] inline Nanos steadyNow()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}
[[nodiscard]] Nanos cpuNow(); // of this process, all threads
// Whether this is Wine, whose waits end on whole milliseconds as a rule.
[[nodiscard]] bool onWine();

} // namespace bench
