// SPDX-License-Identifier: GPL-3.0-or-later
// `make bench`'s collector (Linux only): the real exercise window against its
// nominal timeline, at its handlers and at the X server's pixels, on our two
// alarms and plain Qt timers side by side; what it costs; how fast it starts;
// the machine's stalls. Writes records into the folder named by its argument.
//   bench_timing <folder>       the bench; each child is this program again
//   bench_timing <folder> soak  `make soak`: ten minutes at the fastest pace
#include "bench/records.h"
#include "core/exercise_state.h"
#include "core/module1.h"
#include "platform/clock.h"
#include "platform/early_wake_alarm.h"
#include "platform/program_end.h"
#include "platform/random_source.h"
#include "tests/support/exercise_rig.h"
#include "tests/support/show_hide_watch.h"
#include "windows/frm_werk.h"
#include "windows/program.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace bench;
using namespace std::chrono_literals;

// What `make bench` runs, and the timeline each run should give.
enum class TimerKind { Linux, Portable, PlainQt };
constexpr std::array<TimerKind, 3> timerKinds{TimerKind::Linux, TimerKind::Portable, TimerKind::PlainQt};
constexpr std::array<const char *, 3> kindNames{"linux", "portable", "plain"}; // for the command line

// One run of the real exercise window, in every timer kind at once, each in
// a process of its own with an X server of its own.
struct Scenario {
    std::string_view name;
    std::int32_t interval;
    std::int32_t speedStep;
    int seconds;                       // each run, from the moment the pacing timer starts
    int rounds = 1;                    // runs one after the other; a target must hold in each
    std::vector<int> holdUpSteps = {}; // steps a 60 ms hold-up of the thread lies over
    int clicks = 0;                    // "versnel" clicks, each in the last 50 ms before a step
    bool cpu = false;                  // measures CPU time instead of watching pixels
    bool soak = false;                 // a speed click pair every 250 ms; the resident memory every 10 s
    // Each kind starts only where its start-up falls on no onset of those started
    // before it, as a user's first series has no other program starting.
    bool quietStarts = false;
    // Plain Qt runs at the lowest priority, on an X server of its own at that priority:
    // its ticks drift against ours, and where one woke with one of ours, ours would
    // wait for the core. Where its CPU time is measured, at the normal priority.
    bool plainAside = false;
};

// A moment at which the stimulus area changes: a step ("show", "hide" or
// "pause_start") or the end of a pause ("pause_end").
struct Onset {
    std::string_view kind;
    std::int64_t atUs; // after the pacing timer started
};

struct Click {
    std::int64_t atUs;
    bool faster;
};

// A round of a scenario as planned: the state it starts from, its clicks and
// its timeline with the clicks at the moments planned.
struct PlannedRun {
    core::ExerciseState state;
    std::vector<Click> clicks;
    std::vector<Onset> onsets;
    std::int64_t untilUs;
};

const Scenario *scenarioNamed(std::string_view name)
{
    // The idle rounds start at 200 with an acceleration of 100, so they pass
    // through two paces and a speed-up, and each gives 175 onsets: eight
    // series and seven pause ends.
    static const std::vector<Scenario> table = {
        {.name = "idle", .interval = 200, .speedStep = 100, .seconds = 41, .rounds = 3, .quietStarts = true,
         .plainAside = true},
        {.name = "clicks", .interval = 200, .speedStep = 0, .seconds = 60, .clicks = 100, .plainAside = true},
        {.name = "holdups", .interval = 2000, .speedStep = 100, .seconds = 21, .holdUpSteps = {3, 7, 11, 15, 19},
         .plainAside = true},
        {.name = "cpu20", .interval = 20, .speedStep = 0, .seconds = 30, .cpu = true}, // every tick a step
        {.name = "cpu300", .interval = 300, .speedStep = 0, .seconds = 25, .cpu = true},
        {.name = "cpu2000", .interval = 2000, .speedStep = 0, .seconds = 25, .cpu = true},
        {.name = "soak", .interval = 20, .speedStep = 0, .seconds = 600, .cpu = true, .soak = true}, // `make soak`
    };
    const auto it = std::find_if(table.begin(), table.end(), [&](const Scenario &s) { return s.name == name; });
    return it == table.end() ? nullptr : &*it;
}

// The exact timeline: the real engine on the real timers, on hand-stepped
// time whose wake-ups are never late, with the clicks at the moments given.
std::vector<Onset> nominalOnsets(const core::ExerciseState &start, const std::vector<Click> &clicks,
                                 std::int64_t untilUs)
{
    ExerciseRig rig(start.flash_interval, start.speed_step);
    const auto at = [&](std::int64_t us) { return rig.origin + std::chrono::microseconds(us); };
    std::vector<Onset> onsets;
    bool shown = false;
    bool paused = false;
    rig.view.onCall = [&](std::string_view what, std::string_view detail) {
        const bool on = detail == "shown";
        bool &was = what == "stimulus" ? shown : paused;
        if ((what != "stimulus" && what != "pause") || on == was)
            return;
        was = on;
        const std::string_view kind = what == "stimulus" ? (on ? "show" : "hide") : (on ? "pause_start" : "pause_end");
        onsets.push_back({kind, std::chrono::duration_cast<std::chrono::microseconds>(rig.elapsed()).count()});
    };
    for (const Click &click : clicks) {
        if (click.atUs > untilUs)
            break;
        rig.time.runUntil(at(click.atUs));
        click.faster ? rig.exercise.Command1_Click() : rig.exercise.Command2_Click();
    }
    rig.time.runUntil(at(untilUs));
    return onsets;
}

constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

// The time of the `number`th step (1-based), or never if it does not come by `untilUs`.
std::int64_t stepTime(const core::ExerciseState &start, const std::vector<Click> &clicks, int number,
                      std::int64_t untilUs)
{
    int seen = 0;
    for (const Onset &onset : nominalOnsets(start, clicks, untilUs)) {
        if (onset.kind != "pause_end" && ++seen == number)
            return onset.atUs;
    }
    return never;
}

// "versnel" clicks at random moments in the last 50 ms before steps 2, 4, …, 20
// of each series, each followed 5 ms after the next step by a "vertraag" that
// puts the interval back. Each "versnel" is the one in its pair that is judged.
std::vector<Click> plannedClicks(const core::ExerciseState &start, int count, unsigned seed)
{
    constexpr int stepsPerSeries = 21;
    constexpr std::int64_t lookUs = 60'000'000; // far beyond the next step at any pace
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> lead(500, 49'500); // µs before the step
    std::vector<Click> clicks;
    for (int series = 0; int(clicks.size()) < 2 * count; ++series) {
        for (int local = 2; local < stepsPerSeries && int(clicks.size()) < 2 * count; local += 2) {
            const int step = series * stepsPerSeries + local;
            const std::int64_t horizon = (clicks.empty() ? 0 : clicks.back().atUs) + lookUs;
            clicks.push_back({stepTime(start, clicks, step, horizon) - lead(random), true});
            clicks.push_back({stepTime(start, clicks, step + 1, horizon) + 5000, false});
        }
    }
    return clicks;
}

PlannedRun plannedRun(const Scenario &s, int round)
{
    PlannedRun run;
    core::fillDefaults(run.state);
    run.state.flash_interval = s.interval;
    run.state.speed_step = s.speedStep;
    if (s.clicks)
        run.clicks = plannedClicks(run.state, s.clicks, unsigned(round + 1));
    run.untilUs = std::int64_t{s.seconds} * 1'000'000;
    run.onsets = nominalOnsets(run.state, run.clicks, run.untilUs);
    return run;
}

constexpr const char *childVariable = "TARVELIN_BENCH_CHILD";

// How long the calling thread has been ready to run but waiting for a core, all told.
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

// The application, noting when each repaint of a window starts.
class RecordingApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            repaints.push_back(steadyNow());
        return QApplication::notify(receiver, event);
    }
    std::vector<Nanos> repaints;
};

// A child of the bench ends with it, also when the bench is stopped by a
// signal. At the lowest priority it never holds up a process at the normal one
// that wakes with it, as two woken by one timer interrupt would otherwise take
// their core in turn; every thread it starts inherits that.
void startAsChild(QProcess &process, bool lowPriority)
{
    process.setChildProcessModifier([lowPriority] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (lowPriority)
            setpriority(PRIO_PROCESS, 0, 19);
    });
}

std::unique_ptr<QProcess> startChild(const QString &mode, const QProcessEnvironment &base, bool lowPriority = false)
{
    auto child = std::make_unique<QProcess>();
    auto env = base;
    env.insert(QString::fromLatin1(childVariable), mode);
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startAsChild(*child, lowPriority);
    child->start(QCoreApplication::applicationFilePath(), {});
    return child;
}

// When each child starts making its window: 267 ms after the one before, when
// that one has shown its window (50-100 ms of work that would fall on the
// other's first steps), 17 ms along the 50 ms grid of the steps, so that the
// kinds' steps, spins and repaints do not meet on the two cores. For quiet
// starts, on along that grid until no onset of those before falls in it.
std::vector<Nanos> startOffsets(const std::vector<const Scenario *> &scenarios, int round)
{
    using std::chrono::milliseconds;
    constexpr Nanos apart = milliseconds(267);
    constexpr Nanos grid = milliseconds(50);
    constexpr Nanos startUp = milliseconds(150); // making the window, then its first show
    constexpr Nanos makingVaries = milliseconds(100); // how far an onset may move with the making
    std::vector<Nanos> offsets;
    std::vector<std::vector<Onset>> timelines;
    const auto quiet = [&](Nanos at) {
        for (std::size_t j = 0; j < offsets.size(); ++j) {
            for (const Onset &onset : timelines[j]) {
                const Nanos when = offsets[j] + std::chrono::microseconds(onset.atUs);
                if (when + makingVaries >= at && when <= at + startUp)
                    return false;
            }
        }
        return true;
    };
    for (const Scenario *s : scenarios) {
        const std::vector<Onset> onsets = plannedRun(*s, round).onsets;
        for (std::size_t k = 0; k < std::size(timerKinds); ++k) {
            Nanos at = offsets.empty() ? Nanos{0} : offsets.back() + apart;
            while (s->quietStarts && !quiet(at) && at < std::chrono::seconds(s->seconds))
                at += grid;
            offsets.push_back(at);
            timelines.push_back(onsets);
        }
    }
    return offsets;
}

// The bench's X servers: one a timer kind, so that each program is alone on
// its screen, as on a user's, and no kind waits for another's requests; and
// one more at the lowest priority, for plain Qt where it runs aside.
class Displays {
public:
    Displays()
    {
        for (std::size_t k = 0; k <= timerKinds.size(); ++k) {
            auto &server = *m_servers.emplace_back(std::make_unique<QProcess>());
            startAsChild(server, k == timerKinds.size());
            server.start(QStringLiteral(TARVELIN_XSERVER), {}); // it ends when its input closes, with us
            server.waitForReadyRead(20'000);
            m_names.push_back(QString::fromLatin1(server.readLine()).trimmed());
        }
    }
    ~Displays()
    {
        for (auto &server : m_servers) {
            server->closeWriteChannel();
            server->waitForFinished(5000);
        }
    }
    [[nodiscard]] bool isRunning() const
    {
        return m_runtime.isValid() && std::none_of(m_names.begin(), m_names.end(), [](const QString &n) { return n.isEmpty(); });
    }
    [[nodiscard]] QProcessEnvironment environment(TimerKind kind, bool aside) const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), aside ? m_names.back() : m_names[std::size_t(kind)]);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        return env;
    }

private:
    QTemporaryDir m_runtime;
    std::vector<std::unique_ptr<QProcess>> m_servers; // by timerKinds, then plain Qt's aside
    std::vector<QString> m_names;
};

// One round of the scenarios named, all at once, each in every timer kind.
bool run(std::initializer_list<std::string_view> names, int round, const Displays &displays, const QString &folder)
{
    std::vector<const Scenario *> scenarios;
    for (const std::string_view name : names) {
        scenarios.push_back(scenarioNamed(name));
        std::fprintf(stderr, "%s ", name.data());
    }
    std::fprintf(stderr, "(round %d): every timer kind at once\n", round + 1);
    const Nanos start = steadyNow() + std::chrono::milliseconds(1500);
    const std::vector<Nanos> offsets = startOffsets(scenarios, round);
    std::size_t slot = 0;
    std::vector<std::unique_ptr<QProcess>> children;
    for (const Scenario *scenario : scenarios) {
        const QString name = QString::fromLatin1(scenario->name.data(), qsizetype(scenario->name.size()));
        for (std::size_t k = 0; k < std::size(timerKinds); ++k) {
            const QString mode = QStringLiteral("timeline %1 %2 %3 %4")
                                     .arg(name, QString::fromLatin1(kindNames[k]))
                                     .arg(round)
                                     .arg((start + offsets[slot++]).count());
            const bool aside = timerKinds[k] == TimerKind::PlainQt && scenario->plainAside;
            QProcessEnvironment env = displays.environment(timerKinds[k], aside);
            env.insert(QString::fromLatin1(recordsVariable),
                       QStringLiteral("%1/%2-%3-%4.jsonl").arg(folder, name).arg(round).arg(QString::fromLatin1(kindNames[k])));
            children.push_back(startChild(mode, env, aside));
        }
    }
    bool fine = true;
    for (auto &child : children) {
        const bool finished = child->waitForFinished(300'000) && child->exitCode() == 0;
        if (!finished)
            std::fprintf(stderr, "  a child failed: %s\n", qPrintable(child->processEnvironment().value(QString::fromLatin1(childVariable))));
        fine = fine && finished;
    }
    return fine;
}

constexpr auto holdUpLength = 60ms;
constexpr auto holdUpLead = 30ms; // it starts this long before the step is due

// What a window would have on plain QTimers, to measure ours against: one
// handler call per timeout of a default (coarse) QTimer, counted from each
// start in wall time, with nothing caught up.
class PlainQtTimeSource final : public platform::TimeSource {
public:
    std::unique_ptr<platform::TimerBackend> makeTimer(std::function<void()> onTick) override
    {
        return std::make_unique<Timer>(std::move(onTick));
    }
    void runBetweenTicks(const std::function<void()> &event) override { event(); }

private:
    class Timer final : public platform::TimerBackend {
    public:
        explicit Timer(std::function<void()> onTick)
        {
            QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(onTick));
        }
        void setInterval(std::int32_t milliseconds) override { m_timer.setInterval(milliseconds); }
        void setEnabled(bool enabled) override
        {
            if (enabled && !m_timer.isActive())
                m_timer.start();
            else if (!enabled)
                m_timer.stop();
        }
        void setLookahead(std::function<std::int64_t()>) override {}

    private:
        QTimer m_timer;
    };
};

// Runs actions at set moments on an alarm of its own, so the clicks and the
// hold-ups are on time whatever timers the window has.
class Schedule {
public:
    explicit Schedule(platform::WakePlanner &planner)
        : m_alarm(platform::systemAlarms(planner)(platform::systemClock(), [this] { fire(); }))
    {
    }
    void at(Nanos when, std::function<void()> action) { m_actions.emplace(when, std::move(action)); }
    void start() { m_alarm->wakeAt(m_actions.begin()->first); }

private:
    void fire()
    {
        auto action = std::move(m_actions.begin()->second);
        m_actions.erase(m_actions.begin());
        action();
        if (!m_actions.empty())
            start();
    }

    std::multimap<Nanos, std::function<void()>> m_actions;
    std::unique_ptr<platform::Alarm> m_alarm;
};

// The X server's DAMAGE of the stimulus area, watched by a process of its own
// that writes a record a change once its input closes.
class PixelWatch {
public:
    PixelWatch(const QWidget &window, QRect area)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/damage_watch"),
                        {QString::number(window.winId()), QString::number(area.x()), QString::number(area.y()),
                         QString::number(area.width()), QString::number(area.height())});
        if (!m_process.waitForReadyRead(10'000) || !m_process.readLine().startsWith("watching"))
            std::fprintf(stderr, "  damage_watch did not start: no pixels\n");
    }
    void stopInto(std::FILE *out)
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10'000);
        const QByteArray records = m_process.readAllStandardOutput();
        std::fwrite(records.constData(), 1, std::size_t(records.size()), out);
    }

private:
    QProcess m_process;
};

int runTimelineChild(RecordingApplication &app, const Scenario &s, TimerKind kind, int round, Nanos start)
{
    PlannedRun plan = plannedRun(s, round);
    core::ExerciseState state = plan.state;
    std::vector<Click> &clicks = plan.clicks;
    // The program's own time keeping, as it starts it; the schedule's alarm shares it.
    platform::WakePlanner planner = platform::startKeepingTime(platform::systemClock());

    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(start));
    PlainQtTimeSource plainQt;
    std::optional<platform::ClockTimeSource> ours;
    if (kind != TimerKind::PlainQt)
        ours.emplace(platform::systemClock(), kind == TimerKind::Linux ? platform::systemAlarms(planner)
                                                                        : platform::portableAlarms(planner));
    // The window's timers, watched from the time source they are made on: when
    // the first is enabled (the pacing timer, whose start is the origin of the
    // nominal timeline), when each tick's handler starts, and when each click
    // comes to the engine.
    TimeSourceTap source(ours ? static_cast<platform::TimeSource &>(*ours) : plainQt);
    std::optional<Nanos> enabledAt;
    std::optional<Nanos> tickStart;
    std::vector<Nanos> clickTimes;
    source.onEnabled = [&] {
        if (!enabledAt)
            enabledAt = steadyNow();
    };
    source.aroundTick = [&](const std::function<void()> &tick) {
        tickStart = steadyNow();
        tick();
        tickStart.reset();
    };
    // Just before the engine reads the clock to judge which ticks come first: read after
    // those, a tick that fell due meanwhile would be replayed on the click's other side.
    source.beforeEvent = [&] { clickTimes.push_back(steadyNow()); };
    platform::RandomSource random(platform::systemClock());
    // As the settings window's Start does: make the window, then show it at once.
    windows::frm_werk window(state, random, source);
    const Nanos origin = enabledAt.value_or(steadyNow());
    const Nanos cpuFrom = cpuNow();
    auto *stimulus = window.findChild<QLabel *>(QStringLiteral("txt_string"));
    auto *picture = window.findChild<QLabel *>(QStringLiteral("Picture1"));
    // Each onset: when its handler started, and the thread's wait for a core all told then.
    std::vector<std::pair<Nanos, Nanos>> handled;
    handled.reserve(1 << 14);
    // When the handler that makes an onset started: the tick it is in, if any.
    const auto onset = [&](bool) { handled.emplace_back(tickStart.value_or(steadyNow()), runQueueWaitNow()); };
    const ShowHideWatch stimulusWatch(stimulus, onset);
    const ShowHideWatch pauseWatch(picture, onset);
    std::optional<PixelWatch> pixels;
    if (!s.cpu && QGuiApplication::platformName() == u"xcb")
        pixels.emplace(window, stimulus->geometry().united(picture->geometry()));
    const Nanos waitedAtStart = runQueueWaitNow();
    window.show();

    Schedule schedule(planner);
    const auto at = [&](std::int64_t us) { return origin + std::chrono::microseconds(us); };
    std::vector<std::pair<Nanos, Nanos>> holdUps;
    int stepNumber = 0;
    for (const Onset &onset : plan.onsets) {
        if (onset.kind == "pause_end" || std::count(s.holdUpSteps.begin(), s.holdUpSteps.end(), ++stepNumber) == 0)
            continue;
        const Nanos from = at(onset.atUs) - holdUpLead;
        holdUps.emplace_back(from, from + holdUpLength);
        schedule.at(from, [] { std::this_thread::sleep_for(holdUpLength); }); // a slow handler
    }
    auto *faster = window.findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *slower = window.findChild<QPushButton *>(QStringLiteral("Command2"));
    for (const Click &click : clicks)
        schedule.at(at(click.atUs), [=] { (click.faster ? faster : slower)->click(); });
    // The soak clicks too, so that path runs as well; each pair leaves the interval as it was.
    std::vector<std::pair<std::int64_t, long>> resident; // s, kB
    for (std::int64_t ms = 250; s.soak && ms < plan.untilUs / 1000; ms += 250) {
        schedule.at(at(ms * 1000), [=] {
            faster->click();
            slower->click();
        });
        if (ms % 10'000 == 0) {
            schedule.at(at(ms * 1000), [&resident, ms] {
                QFile statm(QStringLiteral("/proc/self/statm")); // pages: size, resident, …
                const long pages = statm.open(QIODevice::ReadOnly) ? statm.readAll().split(' ').value(1).toLong() : -1;
                resident.emplace_back(ms / 1000, pages * (sysconf(_SC_PAGESIZE) / 1024));
            });
        }
    }
    QEventLoop loop;
    schedule.at(at(plan.untilUs), [&] { loop.quit(); });
    schedule.start();
    loop.exec();

    const Nanos cpu = cpuNow() - cpuFrom;
    const Nanos wall = steadyNow() - origin;
    // The timeline the engine should have had with the clicks at the moments they came.
    for (std::size_t i = 0; i < clicks.size() && i < clickTimes.size(); ++i)
        clicks[i].atUs = std::chrono::duration_cast<std::chrono::microseconds>(clickTimes[i] - origin).count();
    const std::vector<Onset> nominal = clicks.empty() ? plan.onsets : nominalOnsets(plan.state, clicks, plan.untilUs);

    std::FILE *out = openChildRecords();
    if (!out)
        return 2;
    writeRecord(out, "run", {{"scenario", s.name}, {"round", std::int64_t{round}}, {"kind", kindNames[std::size_t(kind)]},
                             {"origin", origin.count()}, {"waited_at_start", waitedAtStart.count()}});
    for (const Onset &onset : nominal)
        writeRecord(out, "nominal", {{"onset", onset.kind}, {"at", onset.atUs * 1000}});
    for (const auto &[when, waited] : handled)
        writeRecord(out, "handled", {{"at", when.count()}, {"waited", waited.count()}});
    if (pixels)
        pixels->stopInto(out);
    for (const Nanos when : app.repaints)
        writeRecord(out, "repaint", {{"at", when.count()}});
    for (const auto &[from, until] : holdUps)
        writeRecord(out, "holdup", {{"from", from.count()}, {"until", until.count()}});
    for (const Click &click : clicks)
        writeRecord(out, "click", {{"at", click.atUs * 1000}, {"faster", click.faster}});
    for (const auto &[second, kb] : resident)
        writeRecord(out, "resident", {{"at_s", second}, {"kb", std::int64_t{kb}}});
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    writeRecord(out, "usage", {{"cpu", cpu.count()}, {"wall", wall.count()}, {"max_rss_kb", std::int64_t{usage.ru_maxrss}}});
    return std::fclose(out) == 0 ? 0 : 2;
}

int runStartupChild()
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("frm_hoofd") && w->windowHandle() && w->windowHandle()->isExposed()) {
                std::printf("shown %lld\n", static_cast<long long>(steadyNow().count()));
                std::fflush(stdout);
                poll->stop();
                platform::endProgram(0);
            }
        }
    });
    poll->start(1);
    return windows::runProgram();
}

int runBench(const QString &folder, bool soak)
{
    if (!QDir().mkpath(folder))
        return 2;
    const Displays displays;
    if (!displays.isRunning()) {
        std::fprintf(stderr, "bench: could not start an X server\n");
        return 2;
    }
    StallWatch stalls(std::chrono::microseconds(100));
    if (soak)
        return run({"soak"}, 0, displays, folder) ? 0 : 2;
    bool fine = true;
    for (int round = 0; round < scenarioNamed("idle")->rounds; ++round)
        fine = run({"idle"}, round, displays, folder) && fine;
    // The hold-ups at 2000 leave the cores idle nearly all the time, so they
    // run beside the clicks. They start first: their first step is a second
    // away, so the clicks' start-ups fall before it.
    fine = run({"holdups", "clicks"}, 0, displays, folder) && fine;
    fine = run({"cpu20"}, 0, displays, folder) && fine; // every tick a step: alone
    fine = run({"cpu300", "cpu2000"}, 0, displays, folder) && fine;
    std::FILE *out = std::fopen(qPrintable(folder + QStringLiteral("/machine.jsonl")), "w");
    if (!out)
        return 2;
    for (int i = 0; i < 5; ++i) {
        const Nanos asked = steadyNow();
        auto child = startChild(QStringLiteral("startup"), displays.environment(TimerKind::Linux, false));
        child->waitForFinished(60'000);
        const QString text = QString::fromLatin1(child->readAllStandardOutput());
        if (text.startsWith(QStringLiteral("shown ")))
            writeRecord(out, "startup", {{"asked", asked.count()}, {"shown", text.mid(6).trimmed().toLongLong()}});
    }
#ifdef NDEBUG
    writeRecord(out, "machine", {{"qt", qVersion()}, {"build", "optimised"}});
#else
    writeRecord(out, "machine", {{"qt", qVersion()}, {"build", "debug"}});
#endif
    stalls.write(out);
    std::fclose(out);
    return fine ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray child = qgetenv(childVariable);
    if (child.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the parent shows nothing; its children run on the bench's Xvfb
    else
        windows::setDisplayOptions(); // as the program does
    RecordingApplication app(argc, argv);
    if (child == "startup")
        return runStartupChild();
    if (!child.isEmpty()) {
        const QList<QByteArray> words = child.split(' '); // timeline, scenario, kind, round, start
        const Scenario *s = scenarioNamed(std::string_view(words.value(1).constData()));
        for (std::size_t k = 0; k < timerKinds.size(); ++k) {
            if (s && words.value(0) == "timeline" && words.value(2) == kindNames[k])
                return runTimelineChild(app, *s, timerKinds[k], words.value(3).toInt(), Nanos(words.value(4).toLongLong()));
        }
        return 2;
    }
    return argc > 1 ? runBench(QString::fromLocal8Bit(argv[1]), argc > 2 && qstrcmp(argv[2], "soak") == 0) : 2;
}
