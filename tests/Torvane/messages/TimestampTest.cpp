#include "Torvane/messages/Timestamp.h"

#include "Torvane/messages/TimeText.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace torvane::messages;
using namespace std::chrono;

namespace {

// 2025-06-01T08:15:30Z
const Instant reference = Instant(sys_days(2025y / June / 1)) + 8h + 15min + 30s;

TEST(Timestamp, ReadsInternetDateTimesToTheSameInstant) {
    const struct {
        const char* text;
        Instant expected;
    } cases[] = {
        {"2025-06-01T08:15:30Z", reference},
        {"2025-06-01T10:15:30+02:00", reference},
        {"2025-06-01T03:45:30-04:30", reference},
        {"2025-06-01T08:15:30.250Z", reference + 250ms},
        {"2025-06-01T08:15:30.2Z", reference + 200ms},
        {"2025-06-01T08:15:30.123456789Z", reference + 123456us},
        {"2025-06-01t08:15:30z", reference},
        {"2025-06-01T00:30:00+01:00", Instant(sys_days(2025y / May / 31)) + 23h + 30min},
        {"2024-02-29T00:00:00Z", Instant(sys_days(2024y / February / 29))},
    };
    for (const auto& c : cases) {
        const auto parsed = parseTimestamp(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(Timestamp, GivesNoneForAnythingLooser) {
    for (const char* text : {
             "",
             "hello",
             "2025-06-01",            // a date alone
             "2025-06-01T08:15:30",   // no zone
             "2025-06-01T08:15Z",     // no seconds
             "2025-06-01 08:15:30Z",  // a space for the T
             "2025-06-01T08:15:30.Z", // a point without digits
             "2025-06-01T08:15:30+0200",
             "2025-06-01T08:15:30+02",
             "2025-06-01T08:15:30Z ",
             " 2025-06-01T08:15:30Z",
             "2025-6-01T08:15:30Z",
             "2025-W22-7T08:15:30Z",
             "2025-04-31T08:15:30Z", // no such day
             "2025-02-29T08:15:30Z",
             "2025-13-01T08:15:30Z",
             "2025-06-01T24:00:00Z",
             "2025-06-01T08:60:00Z",
             "2025-06-01T23:59:60Z", // leap seconds are not kept apart
             "2025-06-01T08:15:30+24:00",
             "2025-06-01T08:15:30+02:60",
         }) {
        EXPECT_FALSE(parseTimestamp(text)) << '"' << text << '"';
    }
}

TEST(Timestamp, ComparesInstantsNotTexts) {
    // As texts these sort the other way round.
    const auto earlier = parseTimestamp("2025-06-01T10:15:30+02:00");
    const auto later = parseTimestamp("2025-06-01T08:15:31Z");
    ASSERT_TRUE(earlier && later);
    EXPECT_LT(*earlier, *later);
}

TEST(TimeText, ATimeOfDayHasHoursAndMinutesInTheLocalesFormButNeverSeconds) {
    // The C locale is what a system set to C or C.UTF-8 gives; its short form carries seconds.
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale::c(), "21:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "9:05\u202fPM"},
        {QLocale(QLocale::German, QLocale::Germany), "21:05"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "21.05"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "21:05"},
    };
    for (const auto& c : cases) {
        const auto text = timeOfDayText(QTime(21, 5, 47), c.locale);
        // Some releases of the locale data put a narrow space before "PM", others a plain one.
        const auto plain = [](QString t) { return t.replace(QChar(0x202f), u' '); };
        EXPECT_EQ(plain(text).toStdString(), plain(QString::fromUtf8(c.expected)).toStdString())
            << c.locale.name().toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("47"))) << c.locale.name().toStdString();
    }
}

TEST(TimeText, EveryLocalesTimeDropsJustItsSecondsFieldAndTheCharacterBeforeIt) {
    // Reference: the rule written as a pattern, held to every locale Qt knows and to forms
    // with a run of three, a field at the start and a seconds field after a space.
    static const QRegularExpression seconds(QStringLiteral("[^hHmaApP ]?s{1,2}"));
    QStringList forms{QStringLiteral("HH:mm:sss"), QStringLiteral("ss HH"),
                      QStringLiteral("h:mm ss a"), QStringLiteral("h.mm.s"),
                      QStringLiteral("HH'h'mm's'")};
    for (const auto& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                       QLocale::AnyTerritory)) {
        forms << locale.timeFormat(QLocale::ShortFormat);
    }
    for (const auto& form : forms) {
        auto expected = form;
        expected.remove(seconds);
        EXPECT_EQ(withoutSecondsField(form).toStdString(), expected.toStdString())
            << form.toStdString();
    }
}

} // namespace
