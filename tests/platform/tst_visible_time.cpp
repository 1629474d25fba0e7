// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/visible_time.h"

#include <QList>
#include <QTest>

#include <chrono>

using platform::VisibleTime;
using platform::Duration;
using namespace std::chrono_literals;

// Checks that VisibleTime's clock stands still while the page is hidden. Each row replays a script
// of hide, show and read events at browser times in milliseconds. An 'h' or 's' calls setHidden
// and checks isHidden right after. An 'r' compares fromBrowser at that moment with the expected
// value. The expected entries at hide and show positions are never read.
class tst_VisibleTime : public QObject {
    Q_OBJECT

private slots:
    void hiddenSpansDoNotCount_data();
    void hiddenSpansDoNotCount();
};

// A script of the browser's events, in ms: "h" hides at `at`, "s" shows at
// `at`, "r" reads the page's time at `at` and expects `expected`.
void tst_VisibleTime::hiddenSpansDoNotCount_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QList<int>>("at");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("never hidden: the browser's time") << "rr" << QList<int>{0, 5000} << QList<int>{0, 5000};
    // Hidden from 5500 to 11500 takes 6000 ms out: the reads at 6000 and 11400 both give 5500, and
    // the read at 11600 gives 11600 − 6000 = 5600.
    QTest::newRow("hidden for 6 s: stands still, then goes on")
        << "rhrrsr" << QList<int>{4000, 5500, 6000, 11400, 11500, 11600} << QList<int>{4000, 0, 5500, 5500, 0, 5600};
    QTest::newRow("two spans add up")
        << "hshsr" << QList<int>{1000, 3000, 4000, 4500, 10000} << QList<int>{0, 0, 0, 0, 7500};
    // Hidden from the first hide at 1000 to the show at 3000, so 3500 − 2000 = 1500; the second
    // hide did not restart the span.
    QTest::newRow("a second hide while hidden keeps the first")
        << "hhsr" << QList<int>{1000, 2000, 3000, 3500} << QList<int>{0, 0, 0, 1500};
    QTest::newRow("a show while shown changes nothing") << "sr" << QList<int>{1000, 2000} << QList<int>{0, 2000};
    QTest::newRow("a frame stamped before the hide keeps its time")
        << "hr" << QList<int>{1000, 990} << QList<int>{0, 990};
    QTest::newRow("a show stamped before its hide counts nothing")
        << "hsr" << QList<int>{1000, 900, 1500} << QList<int>{0, 0, 1500};
}

void tst_VisibleTime::hiddenSpansDoNotCount()
{
    QFETCH(QString, events);
    QFETCH(QList<int>, at);
    QFETCH(QList<int>, expected);
    VisibleTime time;
    for (qsizetype i = 0; i < events.size(); ++i) {
        // The three lists are indexed by the same position, so each row's lists must be as long as
        // its script.
        const Duration moment = std::chrono::milliseconds(at[i]);
        switch (events[i].toLatin1()) {
        case 'h':
        case 's':
            time.setHidden(events[i] == u'h', moment);
            QCOMPARE(time.isHidden(), events[i] == u'h');
            break;
        default:
            QCOMPARE(time.fromBrowser(moment), Duration(std::chrono::milliseconds(expected[i])));
        }
    }
}

QTEST_APPLESS_MAIN(tst_VisibleTime)
#include "tst_visible_time.moc"
