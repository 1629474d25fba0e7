// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/frm_hoofd.h"

#include "core/exercise_state.h"
#include "core/module1.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "tests/support/manual_time.h"
#include "tests/support/widget_helpers.h"
#include "windows/frm_werk.h"
#include "windows/window_slots.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <limits>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Drives the settings window that WindowSlots builds, on a ManualTime whose timers move only when
// a test runs them. init makes a fresh WindowSlots and shows its window before every test and
// every data row, and cleanup destroys it again. Layout, scaling, focus order and accessible names
// are checked against fixed values. The remaining tests type into the two boxes and press Start,
// using WhenShown to act inside the exercise window's modal display and MessageBoxCatcher to
// answer the error box, then read the shared ExerciseState to see what was stored.
class tst_FrmHoofd : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void window();
    void controls_data();
    void controls();
    void scaledToTheWindow_data();
    void scaledToTheWindow();
    void loadShowsTheState();
    void keyboardOrder();
    void accessibleNames_data();
    void accessibleNames();
    void startOpensTheExercise_data();
    void startOpensTheExercise();
    void badInputKeepsTheWindow_data();
    void badInputKeepsTheWindow();
    void extremeValuesSaturate_data();
    void extremeValuesSaturate();

private:
    // Looks a child up by object name anywhere under the settings window; findChild gives null
    // when nothing matches, so a wrong name fails at the use that follows.
    template<typename T>
    T *control(const char *name)
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }
    // Sets the text directly rather than by key presses; only what Start later reads from the box
    // matters here.
    void type(const char *field, const QString &text)
    {
        control<QLineEdit>(field)->setText(text);
    }

    platform::RandomSource m_random{platform::systemClock()};
    ManualTime m_time; // the exercise's timers run only when a test says so
    core::ExerciseState m_state;
    // Owns the windows; m_window points into it and must be reset whenever m_slots is.
    std::unique_ptr<windows::WindowSlots> m_slots;
    windows::frm_hoofd *m_window = nullptr;
};

void tst_FrmHoofd::init()
{
    // core::Main runs on the state before WindowSlots is built from it, giving the 2000 and 100
    // that controls_data expects in the text boxes.
    core::Main(m_state, {});
    m_slots = std::make_unique<windows::WindowSlots>(m_state, m_random, m_time.source);
    m_window = &m_slots->hoofd();
    m_window->show();
    // Waiting for activation, not just exposure, lets keyboardOrder find the focus on txt_start
    // and lets Alt+S reach the window.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_FrmHoofd::cleanup()
{
    // Destroys the windows before the next init builds new ones from the same state; m_window
    // would dangle otherwise.
    m_slots.reset();
    m_window = nullptr;
}

void tst_FrmHoofd::window()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Form1"));
    // The design size that scaledToTheWindow_data scales from.
    QCOMPARE(m_window->size(), QSize(369, 192));
    QVERIFY(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(m_window->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(m_window->windowFlags() & Qt::WindowCloseButtonHint);
}

void tst_FrmHoofd::controls_data()
{
    addControlColumns();
    QTest::newRow("Label1") << "Label1" << "Geef start interval" << QRect(16, 24, 107, 17) << true;
    QTest::newRow("txt_start") << "txt_start" << "2000" << QRect(136, 24, 105, 19) << true;
    QTest::newRow("Label3") << "Label3" << "Mili seconden" << QRect(256, 24, 81, 17) << true;
    QTest::newRow("Label2") << "Label2" << "Geef versnelling" << QRect(16, 64, 107, 17) << true;
    QTest::newRow("txt_speed") << "txt_speed" << "100" << QRect(136, 64, 105, 19) << true;
    QTest::newRow("Label4") << "Label4" << "Mili seconden" << QRect(256, 64, 81, 17) << true;
    QTest::newRow("cmd_start") << "cmd_start" << "&Start" << QRect(16, 144, 113, 33) << true;
    QTest::newRow("cmd_exit") << "cmd_exit" << "&Einde" << QRect(240, 144, 113, 33) << true;
}

void tst_FrmHoofd::controls()
{
    compareControl(*m_window);
}

// Today's pixels times the factor, each edge rounded, worked out by hand.
void tst_FrmHoofd::scaledToTheWindow_data()
{
    addScaledBoxColumns();
    // At the design size the factor is 1, so the box matches controls_data; the 8 pt font is
    // checked at 11 pixels.
    QTest::newRow("design size: Label1, 8 pt") << QSize(369, 192) << "Label1" << QRect(16, 24, 107, 17) << 11;
    // Twice: 738 x 384, 18 rows above and below.
    const QSize twice(738, 420);
    // Label1 at 16, 24, 107 x 17 doubles to 32, 48, 214 x 34 and moves 18 rows down to y 66.
    QTest::newRow("twice: Label1, 16 pt") << twice << "Label1" << QRect(32, 66, 214, 34) << 21;
    QTest::newRow("twice: txt_start") << twice << "txt_start" << QRect(272, 66, 210, 38) << 21;
    QTest::newRow("twice: Label3") << twice << "Label3" << QRect(512, 66, 162, 34) << 0;
    QTest::newRow("twice: Label2") << twice << "Label2" << QRect(32, 146, 214, 34) << 0;
    QTest::newRow("twice: txt_speed") << twice << "txt_speed" << QRect(272, 146, 210, 38) << 0;
    QTest::newRow("twice: Label4") << twice << "Label4" << QRect(512, 146, 162, 34) << 0;
    QTest::newRow("twice: cmd_start") << twice << "cmd_start" << QRect(32, 306, 226, 66) << 0;
    QTest::newRow("twice: cmd_exit") << twice << "cmd_exit" << QRect(480, 306, 226, 66) << 0;
    // Wide and low: 300 / 192 = 1.5625 sets it, 577 wide, 211 to the left.
    const QSize wide(1000, 300);
    // Left 16 × 1.5625 = 25 plus 211 is 236; the right edge 123 × 1.5625 = 192.2 rounds to 192,
    // plus 211 is 403, so 167 wide; top 24 × 1.5625 = 37.5 rounds to 38.
    QTest::newRow("wide: Label1, 12.5 pt") << wide << "Label1" << QRect(236, 38, 167, 26) << 17;
    QTest::newRow("wide: txt_start") << wide << "txt_start" << QRect(424, 38, 164, 29) << 0;
    // Left 240 × 1.5625 = 375 plus 211 is 586; the right edge 353 × 1.5625 = 551.6 rounds to 552,
    // giving 177 wide; bottom 177 × 1.5625 = 276.6 rounds to 277, giving 52 high.
    QTest::newRow("wide: cmd_exit") << wide << "cmd_exit" << QRect(586, 225, 177, 52) << 0;
    // Back from a larger size, everything stands exactly where it started.
    QTest::newRow("design size again: cmd_exit") << QSize(369, 192) << "cmd_exit" << QRect(240, 144, 113, 33) << 0;
}

void tst_FrmHoofd::scaledToTheWindow()
{
    compareScaledBox(*m_window);
}

void tst_FrmHoofd::loadShowsTheState()
{
    // Drops init's windows so the new ones are built from the edited state.
    m_slots.reset();
    // The stored values are shown in the boxes as they are, even where Start would reject or clamp
    // nothing about them on load.
    m_state.flash_interval = -40;
    m_state.speed_step = 2147483647;
    m_slots = std::make_unique<windows::WindowSlots>(m_state, m_random, m_time.source);
    m_window = &m_slots->hoofd();
    // The window is not shown here; the boxes already hold the state's values once WindowSlots has
    // built it.
    QCOMPARE(control<QLineEdit>("txt_start")->text(), QStringLiteral("-40"));
    QCOMPARE(control<QLineEdit>("txt_speed")->text(), QStringLiteral("2147483647"));
}

void tst_FrmHoofd::keyboardOrder()
{
    // Focus starts on txt_start, and the last Tab in the list wraps back to it.
    QCOMPARE(QApplication::focusWidget(), control<QWidget>("txt_start"));
    compareTabOrder({u"txt_speed"_s, u"cmd_start"_s, u"cmd_exit"_s, u"txt_start"_s});
}

void tst_FrmHoofd::accessibleNames_data()
{
    addAccessibleNameColumns();
    QTest::newRow("start interval box") << "txt_start" << "Geef start interval";
    QTest::newRow("acceleration box") << "txt_speed" << "Geef versnelling";
    QTest::newRow("Start") << "cmd_start" << "Start";
    QTest::newRow("Einde") << "cmd_exit" << "Einde";
    QTest::newRow("unit") << "Label3" << "Mili seconden";
}

void tst_FrmHoofd::accessibleNames()
{
    compareAccessibleName(*m_window);
}

void tst_FrmHoofd::startOpensTheExercise_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<bool>("byAccessKey");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("step");
    QTest::newRow("defaults, Alt+S") << "2000" << "100" << true << 2000 << 100;
    QTest::newRow("defaults, click") << "2000" << "100" << false << 2000 << 100;
    QTest::newRow("zero acceleration") << "1500" << "0" << false << 1500 << 0;
    QTest::newRow("negatives as typed") << "-5" << "-100" << false << -5 << -100;
    // Surrounding blanks, a tab and a plus sign are accepted and dropped when the text is read as
    // a number.
    QTest::newRow("blanks and sign") << " +300 " << "\t50" << false << 300 << 50;
    // The full 32-bit range reaches the state unchanged, both as start interval and as
    // acceleration.
    QTest::newRow("32-bit edges") << "-2147483648" << "2147483647" << true
                                  << std::numeric_limits<int>::min() << std::numeric_limits<int>::max();
}

void tst_FrmHoofd::startOpensTheExercise()
{
    QFETCH(QString, start);
    QFETCH(QString, speed);
    QFETCH(bool, byAccessKey);
    QFETCH(int, interval);
    QFETCH(int, step);
    type("txt_start", start);
    type("txt_speed", speed);

    bool settingsHidden = false;
    // WhenShown polls on a timer, so it runs inside the modal display that Start opens, before the
    // button's handler has returned.
    WhenShown opened(u"frm_werk"_s, [&](QWidget &exercise) {
        // Records whether the settings window was already hidden when the exercise window became
        // visible.
        settingsHidden = !m_window->isVisible();
        exercise.hide(); // ends the modal display, as the program itself never does
    });
    if (byAccessKey) // the access key presses the button after a short animation
        QTest::keyClick(m_window->windowHandle(), Qt::Key_S, Qt::AltModifier);
    else
        QTest::mouseClick(control<QPushButton>("cmd_start"), Qt::LeftButton);

    // Keeps the event loop running until the callback has hidden the exercise window and the modal
    // display has ended.
    QTRY_VERIFY(opened.hasActed());
    QVERIFY(settingsHidden);
    // m_time never advances here, so the exercise's timers do not fire and the state still holds
    // exactly what was typed.
    QCOMPARE(m_state.flash_interval, interval);
    QCOMPARE(m_state.speed_step, step);
}

void tst_FrmHoofd::badInputKeepsTheWindow_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("badField");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty start") << "" << "100" << "txt_start" << "Het start interval is niet ingevuld.";
    QTest::newRow("only blanks") << "   " << "100" << "txt_start" << "Het start interval is niet ingevuld.";
    QTest::newRow("letters") << "abc" << "100" << "txt_start" << "Het start interval \u201Eabc\u201D is geen geheel getal.";
    QTest::newRow("12abc") << "12abc" << "100" << "txt_start" << "Het start interval \u201E12abc\u201D is geen geheel getal.";
    // One above INT_MAX is reported as too large and one below INT_MIN as too small, not as "geen
    // geheel getal".
    QTest::newRow("too large") << "2147483648" << "100" << "txt_start" << "Het start interval \u201E2147483648\u201D is te groot.";
    QTest::newRow("too small") << "-2147483649" << "100" << "txt_start" << "Het start interval \u201E-2147483649\u201D is te klein.";
    QTest::newRow("fraction") << "1500,5" << "100" << "txt_start" << "Het start interval \u201E1500,5\u201D is geen geheel getal.";
    QTest::newRow("bad acceleration") << "2000" << "snel" << "txt_speed" << "De versnelling \u201Esnel\u201D is geen geheel getal.";
    QTest::newRow("empty acceleration") << "2000" << "" << "txt_speed" << "De versnelling is niet ingevuld.";
    // With both boxes bad, only the start interval is reported and focused.
    QTest::newRow("both bad: start first") << "x" << "y" << "txt_start" << "Het start interval \u201Ex\u201D is geen geheel getal.";
    // Markup stays literal because the box uses plain text, which the test checks through
    // catcher.plainText.
    QTest::newRow("markup shown as typed") << "<b>9</b>" << "100" << "txt_start" << "Het start interval \u201E<b>9</b>\u201D is geen geheel getal.";
}

void tst_FrmHoofd::badInputKeepsTheWindow()
{
    QFETCH(QString, start);
    QFETCH(QString, speed);
    QFETCH(QString, badField);
    QFETCH(QString, message);
    type("txt_start", start);
    type("txt_speed", speed);
    // A marker value: a rejected start interval must leave it in the state.
    m_state.flash_interval = 777;

    // The catcher must exist before the click, because the click returns only after the message
    // box has been answered from inside its own event loop.
    MessageBoxCatcher catcher;
    QTest::mouseClick(control<QPushButton>("cmd_start"), Qt::LeftButton);

    QCOMPARE(catcher.caught, 1);
    // Only the first line carries the specific message; the following text must mention whole
    // milliseconds.
    QCOMPARE(catcher.text.section(u'\n', 0, 0), message);
    QVERIFY(catcher.text.contains(u"geheel aantal milliseconden"_s));
    QVERIFY(catcher.plainText);
    QVERIFY(m_window->isVisible());
    QVERIFY(!topLevel(u"frm_werk"_s));
    QCOMPARE(control<QLineEdit>("txt_start")->text(), start);
    QCOMPARE(control<QLineEdit>("txt_speed")->text(), speed);
    auto *field = control<QLineEdit>(qPrintable(badField));
    // Focus comes back to the offending box with all of its text selected, so typing replaces it.
    QTRY_COMPARE(QApplication::focusWidget(), field); // the window is active again once the box is gone
    QCOMPARE(field->selectedText(), field->text());
    // Only checked for a bad start interval; with a bad acceleration the start text was valid, and
    // the test says nothing on whether it was stored.
    if (badField == u"txt_start")
        QCOMPARE(m_state.flash_interval, 777);
}

void tst_FrmHoofd::extremeValuesSaturate_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("speed");
    // Clicks on Command1, then on Command2, each moving the interval by 100 ms.
    QTest::addColumn<int>("faster");
    QTest::addColumn<int>("slower");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("shown"); // empty: no step comes within days
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    // 1000 faster clicks would take the interval 100000 below INT_MIN; it stops at INT_MIN instead
    // of wrapping.
    QTest::newRow("bottom edge, faster") << "-2147483648" << "100" << 1000 << 0 << lo << "-2147483648";
    // Held at INT_MIN by the faster clicks, then raised 1000 × 100 by the slower ones: -2147483648
    // + 100000 = -2147383648.
    QTest::newRow("bottom edge, both") << "-2147483648" << "-2147483648" << 1000 << 1000 << lo + 100000
                                       << "-2147383648";
    QTest::newRow("zero, both") << "0" << "0" << 1000 << 1000 << 0 << "0";
    // The typed -100 is not used: each click takes 100 off, so -5 − 100000 = -100005.
    QTest::newRow("negative acceleration, faster") << "-5" << "-100" << 1000 << 0 << -100005 << "-100005";
    // At INT_MAX the slower clicks saturate, and so long an interval brings no step within the 10
    // ms, leaving the display empty.
    QTest::newRow("top edge, slower") << "2147483647" << "-2147483648" << 0 << 1000 << hi << "";
    QTest::newRow("top edge, faster") << "2147483647" << "2147483647" << 1000 << 0 << hi - 100000 << "";
}

void tst_FrmHoofd::extremeValuesSaturate()
{
    QFETCH(QString, start);
    QFETCH(QString, speed);
    QFETCH(int, faster);
    QFETCH(int, slower);
    QFETCH(int, interval);
    QFETCH(QString, shown);
    type("txt_start", start);
    type("txt_speed", speed);

    QString displayed;
    std::int32_t afterRun = 0;
    WhenShown opened(u"frm_werk"_s, [&](QWidget &exercise) {
        auto *label = exercise.findChild<QLabel *>(u"Label1"_s);
        // All clicks happen inside the modal display before any tick, so they change only the
        // stored interval, not the display.
        for (int i = 0; i < faster; ++i)
            QTest::mouseClick(exercise.findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
        for (int i = 0; i < slower; ++i)
            QTest::mouseClick(exercise.findChild<QPushButton *>(u"Command2"_s), Qt::LeftButton);
        // The display follows at the next step: at these paces, the first tick.
        m_time.runUntil(m_time.now() + 10ms);
        // Read after one 10 ms run, once the first step has updated the display.
        displayed = label->text();
        m_time.runUntil(m_time.now() + 5s); // ticks, two series and a pause, but no speed-up yet
        // The stored interval after 5 s of ticks, which must still equal the clicked value.
        afterRun = m_state.flash_interval;
        exercise.hide();
    });
    QTest::mouseClick(control<QPushButton>("cmd_start"), Qt::LeftButton);
    QTRY_VERIFY(opened.hasActed());
    QCOMPARE(displayed, shown);
    QCOMPARE(afterRun, interval);
    QCOMPARE(m_state.speed_step, 100); // a speed click replaces the typed acceleration
}

QTEST_MAIN(tst_FrmHoofd)
#include "tst_frm_hoofd.moc"
