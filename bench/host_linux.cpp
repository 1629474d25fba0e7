// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/host.h"

#include <ctime>

namespace bench {

Nanos cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // tv_sec 2 and tv_nsec 500 give 2,000,000,500 ns of process CPU time.
    return std::chrono::seconds(t.tv_sec) + Nanos(t.tv_nsec);
}

bool onWine()
{
    // Never Wine on a Linux build.
    return false;
}

} // namespace bench
