// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/host.h"

#include <windows.h>

#include <cstdint>

namespace bench {

Nanos cpuNow()
{
    FILETIME created, exited, kernel, user;
    // If the call fails, the CPU time reads as zero instead of an error.
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return Nanos{0};
    const auto ticks = [](const FILETIME &t) { return (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // FILETIME counts 100 ns ticks in two 32-bit halves: kernel plus user ticks, times 100, give
    // ns.
    return Nanos((ticks(kernel) + ticks(user)) * 100);
}

bool onWine()
{
    // Its ntdll says who it is.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace bench
