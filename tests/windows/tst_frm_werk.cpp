// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/frm_werk.h"

#include "core/exercise_state.h"
#include "core/module1.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "tests/support/manual_time.h"
#include "tests/support/show_hide_watch.h"
#include "tests/support/widget_helpers.h"
#include "windows/window_font.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Tests the exercise window on its own, built straight from an ExerciseState, a RandomSource
// seeded from the system clock and a ManualTime whose timers move only through runFor. Each test
// starts from openWindow, which rebuilds the window on a fresh ManualTime with the default state
// and a chosen flash interval; init opens it at 2000 ms. Layout, scaling, fonts, focus and
// accessible names are checked against fixed numbers. The timing tests advance time by exact spans
// and watch the stimulus label's show and hide events, which mark the exercise's steps.
class tst_FrmWerk : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void window();
    void controls_data();
    void controls();
    void stimulusFont();
    void scaledToTheWindow_data();
    void scaledToTheWindow();
    void pausePictureDrawnForItsSize_data();
    void pausePictureDrawnForItsSize();
    void f11TogglesFullScreen();
    void resizeKeepsTheStimulusShowing();
    void keyboardOrder();
    void accessibleNames_data();
    void accessibleNames();
    void shortenedExercise();
    void speedButtonsActOnTheNextStep();
    void lateClickBeforeASleptThroughStep_data();
    void lateClickBeforeASleptThroughStep();

private:
    template<typename T>
    T *control(const char *name)
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }
    void openWindow(std::int32_t interval);
    // Runs every timer of the current ManualTime that falls due within the span, counted from its
    // present time.
    void runFor(std::chrono::nanoseconds span) { m_time->runUntil(m_time->now() + span); }

    platform::RandomSource m_random{platform::systemClock()};
    // Declared before m_window, so the window and its timers are destroyed first when the test
    // object goes away.
    std::unique_ptr<ManualTime> m_time;
    core::ExerciseState m_state;
    std::unique_ptr<windows::frm_werk> m_window;
};

void tst_FrmWerk::init()
{
    core::fillDefaults(m_state);
    openWindow(2000);
}

void tst_FrmWerk::cleanup()
{
    m_window.reset();
}

void tst_FrmWerk::openWindow(std::int32_t interval)
{
    // The old window goes first, so none of its timers outlives the ManualTime it was made from.
    m_window.reset();
    m_time = std::make_unique<ManualTime>(); // the window's timers run only when a test says so
    // Resets the state each time, so a reopened window does not inherit changes from earlier
    // clicks.
    core::fillDefaults(m_state);
    m_state.flash_interval = interval;
    m_window = std::make_unique<windows::frm_werk>(m_state, m_random, m_time->source);
    m_window->show();
    // Only exposure is awaited; tests that need keyboard focus wait for activation themselves.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_FrmWerk::window()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tarvelin"));
    QCOMPARE(m_window->size(), QSize(1016, 734));
    const auto flags = m_window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // A maximum width above the design width shows the window can grow; the exact maximum is not
    // checked.
    QVERIFY(m_window->maximumSize().width() > 1016); // resizable
}

void tst_FrmWerk::controls_data()
{
    addControlColumns();
    // An extra column read by controls() alongside the shared checks.
    QTest::addColumn<QString>("className");
    // Twips divided by 15, worked out by hand.
    // The stimulus label holds the stimulus drawn at load: its text is not checked.
    QTest::newRow("txt_string") << "txt_string" << QString() << QRect(352, 288, 225, 97) << false << "QLabel";
    QTest::newRow("Picture1") << "Picture1" << "" << QRect(384, 280, 153, 113) << false << "QLabel";
    // The caption keeps its run of spaces, while accessibleNames_data expects the name with a
    // single space.
    QTest::newRow("Command2") << "Command2" << "vertraag      100 msec" << QRect(904, 504, 81, 33) << true
                              << "windows::WrappingButton";
    QTest::newRow("Command1") << "Command1" << "versnel        100 msec" << QRect(904, 552, 81, 33) << true
                              << "windows::WrappingButton";
    QTest::newRow("cmd_exit") << "cmd_exit" << "&Einde" << QRect(760, 608, 113, 33) << true << "QPushButton";
    QTest::newRow("Label4") << "Label4" << "reeks" << QRect(896, 616, 33, 17) << true << "QLabel";
    QTest::newRow("Label3") << "Label3" << "" << QRect(952, 616, 49, 17) << true << "QLabel";
    QTest::newRow("Label5") << "Label5" << "tijd" << QRect(904, 656, 25, 17) << true << "QLabel";
    QTest::newRow("Label1") << "Label1" << "" << QRect(952, 656, 49, 17) << true << "QLabel";
}

void tst_FrmWerk::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    compareControl(*m_window);
    // Compares the exact class name, so a plain QPushButton does not pass where a WrappingButton
    // is expected, nor the reverse.
    QCOMPARE(QString::fromLatin1(m_window->findChild<QWidget *>(name)->metaObject()->className()), className);
}

void tst_FrmWerk::stimulusFont()
{
    auto *stimulus = control<QLabel>("txt_string");
    // The design-size font; scaledToTheWindow_data checks the pixels at other sizes.
    QCOMPARE(stimulus->font().pointSize(), 24);
    QCOMPARE(stimulus->font().weight(), QFont::Bold);
    QCOMPARE(stimulus->alignment(), Qt::AlignCenter);
    // Where "MS Sans Serif" or the desktop's face is missing, one of our sans
    // serifs stands in, never whatever the system falls back on (a serif on Wine).
    const QStringList sansSerifs = windows::sansSerifFallbacks() << u"MS Sans Serif"_s << QApplication::font().family();
    for (const QWidget *text : {static_cast<QWidget *>(stimulus), static_cast<QWidget *>(control<QLabel>("Label4"))})
        QVERIFY2(sansSerifs.contains(QFontInfo(text->font()).family()), qPrintable(QFontInfo(text->font()).family()));
    // The first stimulus is drawn at load, into the hidden label.
    QVERIFY(stimulus->text().size() >= 2 && stimulus->text().size() <= 3);
}

// Every box is today's pixels times the factor, each edge rounded, worked out
// by hand; the design is centred in what is left over.
void tst_FrmWerk::scaledToTheWindow_data()
{
    addScaledBoxColumns();
    const QSize design(1016, 734);
    // At the design size the factor is 1, and the stimulus's 24 pt is checked at 32 pixels.
    QTest::newRow("design size: stimulus") << design << "txt_string" << QRect(352, 288, 225, 97) << 32;
    QTest::newRow("design size: Label1") << design << "Label1" << QRect(952, 656, 49, 17) << 0;
    // 1.25 times: 1270 x 917.5 rounds to 918 high, leaving 82 rows, 41 above.
    const QSize larger(1270, 1000);
    // Left 352 × 1.25 = 440; top 288 × 1.25 = 360, plus 41 is 401; right 577 × 1.25 = 721.25
    // rounds to 721, so 281 wide; bottom 385 × 1.25 = 481.25 rounds to 481, so 121 high.
    QTest::newRow("1270 x 1000: stimulus, 30 pt") << larger << "txt_string" << QRect(440, 401, 281, 121) << 40;
    QTest::newRow("1270 x 1000: Picture1") << larger << "Picture1" << QRect(480, 391, 191, 141) << 0;
    QTest::newRow("1270 x 1000: Command2") << larger << "Command2" << QRect(1130, 671, 101, 41) << 0;
    QTest::newRow("1270 x 1000: Command1") << larger << "Command1" << QRect(1130, 731, 101, 41) << 0;
    QTest::newRow("1270 x 1000: cmd_exit, 10 pt") << larger << "cmd_exit" << QRect(950, 801, 141, 41) << 13;
    QTest::newRow("1270 x 1000: Label4") << larger << "Label4" << QRect(1120, 811, 41, 21) << 0;
    QTest::newRow("1270 x 1000: Label3") << larger << "Label3" << QRect(1190, 811, 61, 21) << 0;
    QTest::newRow("1270 x 1000: Label5") << larger << "Label5" << QRect(1130, 861, 31, 21) << 0;
    QTest::newRow("1270 x 1000: Label1") << larger << "Label1" << QRect(1190, 861, 61, 21) << 0;
    // A board's 1920 x 1080: the height sets 1080 / 734 = 1.4714, 1495 wide, 212 to the left.
    const QSize board(1920, 1080);
    // Left 352 × 1.4714 = 517.9 rounds to 518, plus 212 is 730; top 288 × 1.4714 = 423.8 rounds to
    // 424, with no rows left over above.
    QTest::newRow("board: stimulus, 35.3 pt") << board << "txt_string" << QRect(730, 424, 331, 142) << 47;
    QTest::newRow("board: Picture1") << board << "Picture1" << QRect(777, 412, 225, 166) << 0;
    QTest::newRow("board: cmd_exit") << board << "cmd_exit" << QRect(1330, 895, 167, 48) << 0;
    QTest::newRow("board: Label1") << board << "Label1" << QRect(1613, 965, 72, 25) << 0;
    // Smaller than the design: half of it, centred across.
    QTest::newRow("half, 12 pt") << QSize(600, 367) << "txt_string" << QRect(222, 144, 113, 49) << 16;
}

void tst_FrmWerk::scaledToTheWindow()
{
    compareScaledBox(*m_window);
}

void tst_FrmWerk::pausePictureDrawnForItsSize_data()
{
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<QSize>("pictureSize");
    // The picture follows the factor: doubled at twice, and 150 × 1.4714 = 220.7 and 112 × 1.4714
    // = 164.8 round to 221 × 165 on the board.
    QTest::newRow("design size") << QSize(1016, 734) << QSize(150, 112);
    QTest::newRow("twice") << QSize(2032, 1468) << QSize(300, 224);
    QTest::newRow("board") << QSize(1920, 1080) << QSize(221, 165);
}

void tst_FrmWerk::pausePictureDrawnForItsSize()
{
    QFETCH(QSize, clientSize);
    QFETCH(QSize, pictureSize);
    m_window->resize(clientSize);
    QTRY_COMPARE(m_window->size(), clientSize);
    const QPixmap picture = control<QLabel>("Picture1")->pixmap();
    QCOMPARE(picture.deviceIndependentSize().toSize(), pictureSize);
    // The pixmap holds devicePixelRatio times its logical size in pixels, so it is drawn for the
    // screen's pixels rather than scaled up.
    QCOMPARE(picture.size(), (QSizeF(pictureSize) * picture.devicePixelRatio()).toSize());
    // The face in the middle, yellow, at every size.
    const QColor middle = picture.toImage().pixelColor(picture.width() / 2, picture.height() / 4);
    // Loose bounds accept any strong yellow; the colour's name is printed on failure.
    QVERIFY2(middle.red() > 200 && middle.green() > 170 && middle.blue() < 100, qPrintable(middle.name()));
}

void tst_FrmWerk::f11TogglesFullScreen()
{
    // Key events reach the window only once it is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    QTRY_VERIFY(m_window->windowState() & Qt::WindowFullScreen);
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    QTRY_VERIFY(!(m_window->windowState() & Qt::WindowFullScreen));
}

void tst_FrmWerk::resizeKeepsTheStimulusShowing()
{
    // At 2000 ms a half cycle is 1000 ms, so the first step has just shown the stimulus.
    runFor(1000ms);
    auto *stimulus = control<QLabel>("txt_string");
    QVERIFY(stimulus->isVisible());
    const QString shown = stimulus->text();
    m_window->resize(1920, 1080);
    QTRY_COMPARE(m_window->size(), QSize(1920, 1080));
    QVERIFY(stimulus->isVisible());
    // Resizing neither draws a new stimulus nor hides the current one.
    QCOMPARE(stimulus->text(), shown);
    runFor(1000ms); // and the exercise goes on
    // The step at 2000 ms hides it.
    QVERIFY(!stimulus->isVisible());
}

void tst_FrmWerk::keyboardOrder()
{
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Focus starts on cmd_exit; Tab runs Command1, Command2, then back to cmd_exit.
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("cmd_exit"));
    compareTabOrder({u"Command1"_s, u"Command2"_s, u"cmd_exit"_s});
    m_window->setPauseVisible(true); // the picture box takes focus only while visible
    compareTabOrder({u"Picture1"_s, u"Command1"_s, u"Command2"_s, u"cmd_exit"_s});
    // A focused picture that hides at the end of a pause hands the focus on.
    compareTabOrder({u"Picture1"_s});
    m_window->setPauseVisible(false);
    // Focus passes to the control after Picture1 in the Tab chain.
    QCOMPARE(QApplication::focusWidget()->objectName(), u"Command1"_s);
}

void tst_FrmWerk::accessibleNames_data()
{
    addAccessibleNameColumns();
    QTest::newRow("Einde") << "cmd_exit" << "Einde";
    // The spoken name has one space where the caption has a run of them.
    QTest::newRow("versnel") << "Command1" << "versnel 100 msec";
    QTest::newRow("vertraag") << "Command2" << "vertraag 100 msec";
    QTest::newRow("pause picture") << "Picture1" << "pauze";
    QTest::newRow("reeks") << "Label4" << "reeks";
    QTest::newRow("tijd") << "Label5" << "tijd";
}

void tst_FrmWerk::accessibleNames()
{
    compareAccessibleName(*m_window);
}

void tst_FrmWerk::shortenedExercise()
{
    openWindow(200); // half cycles of 100 ms: a series lasts 2.1 s
    auto *stimulus = control<QLabel>("txt_string");
    auto *picture = control<QLabel>("Picture1");
    int shows = 0;
    const ShowHideWatch counter(stimulus, [&](bool shown) { shows += shown ? 1 : 0; });

    // Nothing shows before the first half cycle ends at 100 ms, and Label1 is still empty.
    runFor(99ms);
    QVERIFY(!stimulus->isVisible());
    QVERIFY(control<QLabel>("Label1")->text().isEmpty());
    runFor(1ms);
    QVERIFY(stimulus->isVisible());
    // Label1 shows the interval in use and Label3 the number of the series.
    QCOMPARE(control<QLabel>("Label1")->text(), QStringLiteral("200"));
    QCOMPARE(control<QLabel>("Label3")->text(), QStringLiteral("1"));
    // The stimulus on screen is announced by its text.
    QCOMPARE(accessibleName(stimulus), stimulus->text());

    runFor(2000ms); // the 21st step, at 2.1 s
    QVERIFY(picture->isVisible());
    // The steps at 100, 300, …, 1900 ms show the stimulus and those between hide it: 10 shows in
    // 20 steps, and the 21st starts the pause.
    QCOMPARE(shows, 10);
    QVERIFY(!stimulus->isVisible());

    // The pause lasts 3.5 s, from 2.1 s to 5.6 s.
    runFor(3499ms);
    QVERIFY(picture->isVisible());
    runFor(1ms); // the pause ends at 5.6 s
    QVERIFY(!picture->isVisible());
    QVERIFY(!stimulus->isVisible());
    runFor(99ms);
    QVERIFY(!stimulus->isVisible());
    // The next series begins a half cycle after the pause, at 5.7 s, as series 2.
    runFor(1ms);
    QVERIFY(stimulus->isVisible());
    QCOMPARE(shows, 11);
    QCOMPARE(control<QLabel>("Label3")->text(), QStringLiteral("2"));
}

void tst_FrmWerk::speedButtonsActOnTheNextStep()
{
    auto *interval = control<QLabel>("Label1");
    runFor(1000ms);
    QCOMPARE(interval->text(), QStringLiteral("2000"));
    // Each click takes 100 ms off the stored interval at once; the display keeps the old value
    // until the next step.
    QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton);
    QCOMPARE(m_state.flash_interval, 1800);
    QCOMPARE(interval->text(), QStringLiteral("2000"));
    // Two clicks after the step at 1000 ms leave a half cycle of 1800 / 2 = 900 ms, so the next
    // step at 1900 ms updates the display.
    runFor(900ms);
    QCOMPARE(interval->text(), QStringLiteral("1800"));

    QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
    // Command2 adds 100 back; neither button changes speed_step.
    QCOMPARE(m_state.flash_interval, 1900);
    QCOMPARE(m_state.speed_step, 100);
}

// "versnel" at 2000 while the pacing timer sleeps towards the first step (due
// at 1000 ms): every tick before the click counts at 2000, so the step comes on
// the first tick after the click, and the half cycle after it has 95 ticks.
void tst_FrmWerk::lateClickBeforeASleptThroughStep_data()
{
    QTest::addColumn<int>("clickUs");
    QTest::addColumn<QList<int>>("stepsMs");
    QTest::newRow("60 ms before: the 95th tick") << 940'000 << QList<int>{950, 1900};
    // 95 ticks have counted by 950 ms, so the click at 950.5 makes the tick at 960 the step, and
    // 95 more ticks bring the next at 1910.
    QTest::newRow("49.5 ms before") << 950'500 << QList<int>{960, 1910};
    QTest::newRow("25 ms before") << 975'000 << QList<int>{980, 1930};
    // The tick at 970 ms runs before the click and counts at 2000; the step follows at 980.
    QTest::newRow("on the 97th tick: that tick first") << 970'000 << QList<int>{980, 1930};
    // 99 ticks counted before the click, so the step comes on the 100th tick at 1000, where it was
    // due anyway.
    QTest::newRow("0.1 ms before") << 999'900 << QList<int>{1000, 1950};
}

void tst_FrmWerk::lateClickBeforeASleptThroughStep()
{
    QFETCH(int, clickUs);
    QFETCH(QList<int>, stepsMs);
    // Each step shows or hides the stimulus.
    std::vector<std::int64_t> stepsUs;
    const auto start = m_time->now();
    // Records each show or hide of the stimulus label, in microseconds since the test's start.
    const ShowHideWatch steps(control<QLabel>("txt_string"), [&](bool) {
        stepsUs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(m_time->now() - start).count());
    });
    // Runs in microseconds so the click can land between two 10 ms ticks.
    runFor(std::chrono::microseconds(clickUs));
    QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton);
    // One second covers the stepped-through step and the one after it, but not a third.
    runFor(1s);
    QCOMPARE(stepsUs.size(), std::size_t{2});
    QCOMPARE(QList<int>({int(stepsUs[0] / 1000), int(stepsUs[1] / 1000)}), stepsMs);
    QCOMPARE(stepsUs[0] % 1000, 0); // on a tick, not at the click
}

QTEST_MAIN(tst_FrmWerk)
#include "tst_frm_werk.moc"
