// SPDX-License-Identifier: GPL-3.0-or-later
// `make bench-windows`'s collector (on Wine; it builds for Linux too): how late
// each kind wakes at the exercise's paces. Each kind runs in a process of its
// own, all at once, their deadlines apart by a share of a pace on one timeline
// of the steady clock. Writes records into the folder named by its argument.
#include "bench/host.h"
#include "bench/records.h"
#include "platform/clock.h"
#include "platform/early_wake_alarm.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

using namespace bench;

constexpr const char *childVariable = "TARVELIN_WAKE_BENCH_CHILD";
constexpr int rounds = 3;

// The half cycles of the exercise at 2000, at 300 and at its fastest, and how
// many wake-ups each gets in a round: at least 100 in all rounds together.
struct Pace {
    int ms;
    int wakeUps;
};
constexpr std::array<Pace, 3> paces{{{1000, 34}, {150, 100}, {10, 100}}};

// Our two alarms (the system one on Windows: the high-resolution waitable
// timer), a plain precise QTimer, and the thread's own precise sleep (the
// program's clock's), the least late any wait of this system can be.
enum class Kind { System, Portable, PlainQt, Sleep };
constexpr std::array<Kind, 4> kinds{Kind::System, Kind::Portable, Kind::PlainQt, Kind::Sleep};
constexpr std::array<const char *, 4> kindNames{"system", "portable", "plainqt", "sleep"};

struct Wake {
    std::size_t pace;
    Nanos deadline;
};

// The whole timeline: every round runs the paces in turn, from `origin`.
std::vector<Wake> timeline(Nanos origin, Kind kind)
{
    std::vector<Wake> out;
    Nanos segment = origin;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t p = 0; p < paces.size(); ++p) {
            const Nanos step = std::chrono::milliseconds(paces[p].ms);
            for (int i = 1; i <= paces[p].wakeUps; ++i)
                out.push_back({p, segment + step * i + step * int(kind) / int(kinds.size())});
            segment += step * (paces[p].wakeUps + 1);
        }
    }
    return out;
}

// One kind: sleeps to each deadline in turn and writes a record a wake-up,
// how late it woke; then the CPU time of each pace.
int runChild(Kind kind, Nanos origin)
{
    std::FILE *out = openChildRecords();
    if (!out)
        return 2;
    const platform::Clock &clock = platform::systemClock();
    const std::vector<Wake> wakes = timeline(origin, kind);
    std::size_t next = 0;
    // Ours get the program's own time keeping, as it starts it; plain QTimer
    // gets none of it, as in a program of its own.
    const bool ours = kind == Kind::System || kind == Kind::Portable;
    platform::WakePlanner planner = kind != Kind::PlainQt ? platform::startKeepingTime(clock) : platform::WakePlanner(false);
    std::unique_ptr<platform::Alarm> alarm;
    QTimer plain;
    plain.setSingleShot(true);
    plain.setTimerType(Qt::PreciseTimer);
    std::function<void()> arm;
    // Read where a pace's run of wake-ups ends, so that reading costs nothing in between.
    std::array<Nanos, paces.size()> cpuOfPace{};
    Nanos cpuFrom{0};
    const auto onAlarm = [&] {
        const Nanos now = clock.now();
        const Wake &w = wakes[next];
        writeRecord(out, "wake", {{"pace", paces[w.pace].ms}, {"deadline", w.deadline.count()},
                                  {"late", std::int64_t{(now - w.deadline).count()}}});
        if (next + 1 == wakes.size() || wakes[next + 1].pace != w.pace) {
            const Nanos cpu = cpuNow();
            cpuOfPace[w.pace] += cpu - std::exchange(cpuFrom, cpu);
        }
        if (++next < wakes.size())
            return arm();
        for (std::size_t p = 0; p < paces.size(); ++p)
            writeRecord(out, "cpu", {{"pace", paces[p].ms}, {"cpu", cpuOfPace[p].count()}, {"wakes", paces[p].wakeUps * rounds}});
        QCoreApplication::quit();
    };
    if (kind == Kind::Sleep) {
        arm = [&] {
            QMetaObject::invokeMethod(qApp, [&] {
                clock.sleepUntil(wakes[next].deadline);
                onAlarm();
            }, Qt::QueuedConnection);
        };
    } else if (ours) {
        alarm = (kind == Kind::System ? platform::systemAlarms(planner) : platform::portableAlarms(planner))(clock, onAlarm);
        arm = [&] { alarm->wakeAt(wakes[next].deadline); };
    } else {
        QObject::connect(&plain, &QTimer::timeout, onAlarm);
        arm = [&] {
            const Nanos left = std::max(wakes[next].deadline - clock.now(), Nanos{0});
            plain.start(int(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        };
    }
    cpuFrom = cpuNow();
    arm();
    const int code = QCoreApplication::exec();
    return std::fclose(out) == 0 ? code : 2;
}

int runBench(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return 2;
    // Wine's sleeps end up to a millisecond late as a rule; a stall there is more.
    StallWatch stalls(onWine() ? std::chrono::milliseconds(2) : std::chrono::microseconds(100));
    // The children start their timelines together, 2 s on, when all have started.
    const Nanos origin = platform::systemClock().now() + std::chrono::seconds(2);
    std::vector<std::unique_ptr<QProcess>> children;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(childVariable), QStringLiteral("%1 %2").arg(kindNames[k]).arg(origin.count()));
        env.insert(QString::fromLatin1(recordsVariable), folder + QStringLiteral("/wakes-%1.jsonl").arg(kindNames[k]));
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessEnvironment(env);
        children.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        children.back()->start(QCoreApplication::applicationFilePath(), {});
    }
    bool fine = true;
    for (auto &child : children)
        fine = child->waitForFinished(600'000) && child->exitCode() == 0 && fine;
    std::FILE *out = std::fopen(qPrintable(folder + QStringLiteral("/machine.jsonl")), "w");
    if (!out)
        return 2;
    writeRecord(out, "machine", {{"wine", onWine()}, {"busy_per_mille", std::int64_t{platform::BusyBudget::perMille}},
                                 {"text", QSysInfo::prettyProductName().toStdString()}});
    stalls.write(out);
    std::fclose(out);
    return fine ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList child = qEnvironmentVariable(childVariable).split(u' ', Qt::SkipEmptyParts);
    if (child.size() == 2) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (child[0] == QString::fromLatin1(kindNames[k]))
                return runChild(kinds[k], Nanos(child[1].toLongLong()));
        }
        return 2;
    }
    return argc > 1 ? runBench(QString::fromLocal8Bit(argv[1])) : 2;
}
