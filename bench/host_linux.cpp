// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace bench {

Nanos cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + Nanos(t.tv_nsec);
}

Nanos runQueueWaitNow()
{
    // Kept open: reading again costs a few µs, opening again many more.
    thread_local const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char text[96] = {};
    if (fd < 0 || ::pread(fd, text, sizeof text - 1, 0) <= 0)
        return Nanos{0};
    char *rest = nullptr;
    std::strtoull(text, &rest, 10); // time on a core
    return Nanos(std::strtoull(rest, nullptr, 10));
}

bool onWine()
{
    return false;
}

} // namespace bench
