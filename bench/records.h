// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/host.h"
#include "platform/clock.h"
#include "platform/system_time.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

// What the benches' collectors saw, written as records, one JSON object a
// line, for the judge (bench/judge.py) to read. Times are ns on the steady clock.
namespace bench {

using Value = std::variant<std::int64_t, bool, std::string_view>;

// Where a child of a bench writes its records: the file its parent names.
inline constexpr const char *recordsVariable = "TARVELIN_BENCH_RECORDS";

// Opens the file a child was given, buffered whole, so that no write reaches
// the system while the child measures; nullptr where none was given.
inline std::FILE *openChildRecords()
{
    const char *path = std::getenv(recordsVariable);
    std::FILE *out = path ? std::fopen(path, "w") : nullptr;
    if (out)
        std::setvbuf(out, nullptr, _IOFBF, std::size_t{1} << 24);
    return out;
}

// One record: {"type": type, "key": value, …} and a new line. Keys and
// texts are the bench's own, plain ASCII with no quotes to escape.
inline void writeRecord(std::FILE *out, std::string_view type, std::initializer_list<std::pair<const char *, Value>> fields)
{
    std::fprintf(out, "{\"type\": \"%.*s\"", int(type.size()), type.data());
    for (const auto &[key, value] : fields) {
        if (const auto *i = std::get_if<std::int64_t>(&value))
            std::fprintf(out, ", \"%s\": %lld", key, static_cast<long long>(*i));
        else if (const auto *b = std::get_if<bool>(&value))
            std::fprintf(out, ", \"%s\": %s", key, *b ? "true" : "false");
        else if (const auto *text = std::get_if<std::string_view>(&value))
            std::fprintf(out, ", \"%s\": \"%.*s\"", key, int(text->size()), text->data());
    }
    std::fputs("}\n", out);
}

// The machine's stalls: a thread a core sleeps 1 ms at a time on the program's
// own precise sleep and notes every wake-up more than `threshold` late. A
// virtual machine's cores stall apart; a sleeper sees the stalls of the core its
// timer is on. Pinned, they would take a busy core from the program measured.
class StallWatch {
public:
    explicit StallWatch(Nanos threshold)
        : m_stalls(std::max(1U, std::thread::hardware_concurrency()))
    {
        for (auto &stalls : m_stalls)
            m_threads.emplace_back([this, threshold, &stalls] { watch(threshold, stalls); });
    }
    ~StallWatch() { stop(); }
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    // Stops watching and writes a record a stall: which sleeper, when its wake-up was due, and how late it came.
    void write(std::FILE *out)
    {
        stop();
        writeRecord(out, "sleeper", {{"period", std::int64_t{1'000'000}}, {"wakes", m_wakes.load()}});
        for (std::size_t sleeper = 0; sleeper < m_stalls.size(); ++sleeper) {
            for (const auto &[due, late] : m_stalls[sleeper])
                writeRecord(out, "stall", {{"sleeper", std::int64_t(sleeper)}, {"at", due.count()}, {"late", late.count()}});
        }
    }

private:
    void watch(Nanos threshold, std::vector<std::pair<Nanos, Nanos>> &stalls)
    {
        platform::keepTimeOnThisThread(); // as the program asks for its own thread
        const platform::Clock &clock = platform::systemClock();
        constexpr Nanos period = std::chrono::milliseconds(1);
        for (Nanos due = clock.now() + period; !m_stop; due += period, ++m_wakes) {
            clock.sleepUntil(due);
            const Nanos late = clock.now() - due;
            if (late > threshold)
                stalls.emplace_back(due, late);
            if (late > period)
                due += late; // the next wake-ups count from here, not from the stall
        }
    }
    void stop()
    {
        m_stop = true;
        for (std::thread &thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

    std::vector<std::vector<std::pair<Nanos, Nanos>>> m_stalls; // by sleeper
    std::atomic<std::int64_t> m_wakes = 0;
    std::atomic<bool> m_stop = false;
    std::vector<std::thread> m_threads;
};

} // namespace bench
