// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings_input.h"

#include "core/exercise_state.h"

#include <QTest>

#include <string>

// Table-driven checks of reading one settings field from typed text and of taking both fields into
// an exercise state; QtTest runs each slot once for every row its _data function adds.
class tst_SettingsInput : public QObject {
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void takingSettings_data();
    void takingSettings();
};

// Every row is worked out by hand; the first line of the message is what
// the user reads first, the rest names the range and the field's example.
void tst_SettingsInput::reading_data()
{
    QTest::addColumn<bool>("acceleration");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");      // when accepted
    QTest::addColumn<QString>("message"); // first line; empty when accepted

    QTest::newRow("default") << false << "2000" << 2000 << "";
    QTest::newRow("blanks and plus") << true << " \t+300 " << 300 << "";
    // Written as -2147483647 - 1 so that it stays an int: the literal 2147483648 does not fit in
    // int, so -2147483648 would have a wider type and not match the int column.
    QTest::newRow("lowest") << false << "-2147483648" << -2147483647 - 1 << "";
    QTest::newRow("empty") << false << "" << 0 << "Het start interval is niet ingevuld.";
    QTest::newRow("no-break spaces only") << true << "\u00A0\u3000" << 0 << "De versnelling is niet ingevuld.";
    QTest::newRow("letters") << true << "snel" << 0 << "De versnelling \u201Esnel\u201D is geen geheel getal.";
    QTest::newRow("Dutch decimal comma") << false << "1500,5" << 0
                                         << "Het start interval \u201E1500,5\u201D is geen geheel getal.";
    QTest::newRow("grouping dot") << false << "1.500" << 0
                                  << "Het start interval \u201E1.500\u201D is geen geheel getal.";
    // The blanks around the text (here a no-break space and an em space) are left out of the
    // quote, while the space between 12 and abc stays.
    QTest::newRow("quoted without its blanks") << false << "\u00A0 12 abc\u2003" << 0
                                               << "Het start interval \u201E12 abc\u201D is geen geheel getal.";
    // 2147483648 is one past the largest int, and -2147483649 below is one under the smallest, so
    // each is refused for its size, not its form.
    QTest::newRow("too large") << false << "2147483648" << 0 << "Het start interval \u201E2147483648\u201D is te groot.";
    QTest::newRow("too small, after blanks") << true << "  -2147483649" << 0
                                             << "De versnelling \u201E-2147483649\u201D is te klein.";
    QTest::newRow("long text cut at 40") << false << QString(45, u'x') << 0
                                         << "Het start interval \u201E" + QString(40, u'x') + "\u2026\u201D is geen geheel getal.";
    QTest::newRow("40 exactly, not cut") << false << QString(40, u'x') << 0
                                         << "Het start interval \u201E" + QString(40, u'x') + "\u201D is geen geheel getal.";
    // toStdString hands over UTF-8, where each é takes two bytes: 41 letters are 82 bytes, yet the
    // cut falls after 40 letters, not after 40 bytes.
    QTest::newRow("cut at whole letters") << false << QString(41, u'\u00E9') << 0
                                          << "Het start interval \u201E" + QString(40, u'\u00E9') + "\u2026\u201D is geen geheel getal.";
    QTest::newRow("markup stays text") << false << "<b>9</b>" << 0
                                       << "Het start interval \u201E<b>9</b>\u201D is geen geheel getal.";
}

void tst_SettingsInput::reading()
{
    QFETCH(bool, acceleration);
    QFETCH(QString, typed);
    QFETCH(int, value);
    QFETCH(QString, message);

    // The field chosen decides the message's opening words and the example in its advice, both
    // checked below.
    const core::SettingsField &field = acceleration ? core::accelerationField : core::startIntervalField;
    const core::FieldReading reading = core::readSettingsField(field, typed.toStdString());
    // An empty message marks an accepted row: the value must match, and no message may come with
    // it.
    if (message.isEmpty()) {
        QVERIFY(reading.value.has_value());
        QCOMPARE(*reading.value, value);
        QVERIFY(reading.message.empty());
        return;
    }
    QVERIFY(!reading.value.has_value());
    const QString text = QString::fromStdString(reading.message);
    // Only the first line and everything from the third line on are compared; the second line is
    // not checked.
    QCOMPARE(text.section(u'\n', 0, 0), message);
    const QString advice = acceleration ? QStringLiteral("bijvoorbeeld 100.") : QStringLiteral("bijvoorbeeld 2000.");
    QCOMPARE(text.section(u'\n', 2),
             QStringLiteral("Geef een geheel aantal milliseconden tussen -2147483648 en 2147483647, ") + advice);
}

// Start from a state of 1234 and 56; what is stored, and which field is refused.
void tst_SettingsInput::takingSettings_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("refused"); // "", "start" or "speed"
    QTest::newRow("both good") << "2000" << "100" << 2000 << 100 << "";
    QTest::newRow("negatives as typed") << "-40" << "-100" << -40 << -100 << "";
    // With a bad acceleration the interval is still stored and the step keeps its 56; with a bad
    // interval neither changes, and when both are bad the interval is the one reported.
    QTest::newRow("bad acceleration: the interval is stored") << "700" << "snel" << 700 << 56 << "speed";
    QTest::newRow("bad interval: nothing is stored") << "zes" << "100" << 1234 << 56 << "start";
    QTest::newRow("both bad: the interval is the one refused") << "" << "" << 1234 << 56 << "start";
}

void tst_SettingsInput::takingSettings()
{
    QFETCH(QString, start);
    QFETCH(QString, speed);
    QFETCH(int, interval);
    QFETCH(int, step);
    QFETCH(QString, refused);
    // These differ from every value a row stores, so a field that is left alone shows up as 1234
    // or 56.
    core::ExerciseState state;
    state.flash_interval = 1234;
    state.speed_step = 56;
    const auto refusal = core::takeSettings(state, start.toStdString(), speed.toStdString());
    QCOMPARE(state.flash_interval, interval);
    QCOMPARE(state.speed_step, step);
    // A refusal must come exactly when the row names a refused field, and never otherwise.
    QCOMPARE(refusal.has_value(), !refused.isEmpty());
    if (!refusal)
        return;
    const bool isStart = refusal->field == core::SettingsRefusal::Field::StartInterval;
    QCOMPARE(isStart ? QStringLiteral("start") : QStringLiteral("speed"), refused);
    // The refusal's message must open with the refused field's name, as the reading rows' messages
    // do.
    QVERIFY(QString::fromStdString(refusal->message).startsWith(isStart ? QStringLiteral("Het start interval") : QStringLiteral("De versnelling")));
}

// Builds main() without creating a QApplication.
QTEST_APPLESS_MAIN(tst_SettingsInput)
#include "tst_settings_input.moc"
