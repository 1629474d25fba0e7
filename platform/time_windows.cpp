// SPDX-License-Identifier: GPL-3.0-or-later
// How the program keeps time on Windows: it wakes and sleeps on a
// high-resolution waitable timer (Windows 10 1803 and later), precise to a
// fraction of a millisecond at no CPU cost, and asks for a 1 ms system tick.
#include "platform/clock.h"
#include "platform/system_time.h"

#include <QObject>
#include <QThread>
#include <QWinEventNotifier>

#include <windows.h>
#include <timeapi.h>

#include <memory>
#include <utility>

// Older MinGW headers lack it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {

namespace {

// Auto-reset: a wait that it satisfies resets it, so it fires once a setting. Null where none.
using HighResolutionTimer = std::unique_ptr<void, decltype(&CloseHandle)>;

HighResolutionTimer makeHighResolutionTimer()
{
    return {CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS),
            &CloseHandle};
}

// Relative, so it counts on the steady clock's interrupt time, whatever the wall clock does.
void fireAt(HANDLE timer, Duration now, Duration at)
{
    LARGE_INTEGER due;
    due.QuadPart = relativeDueTime(now, at);
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
}

class WaitableTimerWait final : public Alarm {
public:
    WaitableTimerWait(HighResolutionTimer timer, const Clock &clock, std::function<void()> onWake)
        : m_clock(clock)
        , m_timer(std::move(timer))
        , m_notifier(std::make_unique<QWinEventNotifier>(m_timer.get()))
    {
        QObject::connect(m_notifier.get(), &QWinEventNotifier::activated, m_notifier.get(), std::move(onWake));
    }
    void wakeAt(Duration at) override { fireAt(m_timer.get(), m_clock.now(), at); }
    void cancel() override { CancelWaitableTimer(m_timer.get()); }

private:
    const Clock &m_clock;
    HighResolutionTimer m_timer;
    std::unique_ptr<QWinEventNotifier> m_notifier; // after the handle it watches, so it goes first
};

} // namespace

std::unique_ptr<Alarm> makeSystemWait(const Clock &clock, std::function<void()> onWake)
{
    HighResolutionTimer timer = makeHighResolutionTimer();
    return timer ? std::make_unique<WaitableTimerWait>(std::move(timer), clock, std::move(onWake)) : nullptr;
}

void sleepThreadUntil(Duration at)
{
    // A plain handle, which the system closes with the process: at a thread's end MinGW frees
    // a thread_local's storage before running its destructor, which would read freed memory.
    thread_local const HANDLE timer = makeHighResolutionTimer().release();
    if (!timer) {
        sleepOnQt(at);
        return;
    }
    fireAt(timer, systemClock().now(), at);
    WaitForSingleObject(timer, INFINITE);
}

void keepTimeOnThisThread()
{
    // Timed waits and timer messages end on the system's timer tick, 15.6 ms
    // unless a program asks for less; Windows drops the request when the process ends.
    static const bool finerTick [[maybe_unused]] = timeBeginPeriod(1) == TIMERR_NOERROR;
    // A higher priority within the normal class gets the woken thread a core sooner.
    QThread::currentThread()->setPriority(QThread::HighestPriority);
}

} // namespace platform
