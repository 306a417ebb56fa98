/*
 * Checks the reading of "year month day time" texts against lists of month names, and the writing
 * of durations. The parser takes the month names as an argument, so the German and French cases
 * need no such locale installed. Expected values are seconds since the epoch in UTC, which is why
 * the fixture sets the time zone around each parsing test and puts the old one back.
 */
#include "repbuilder/report_time_parse.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zeljob::repbuilder {
namespace {

class ReportTimeParse : public ::testing::Test {
 protected:
  // The old value is copied into a string because setenv may invalidate the pointer from getenv.
  // had_tz_ keeps an unset TZ apart from an empty one, and tzset makes the C library take up the
  // change.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? tz : "";
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::string saved_tz_;
  bool had_tz_ = false;
};

const MonthNames kEnglish = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const MonthNames kGerman = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                            "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
// The last name is written as two literals because the "c" after \xA9 would be read as another hex
// digit.
const MonthNames kFrench = {"janv.",
                            "f\xC3\xA9vr.",
                            "mars",
                            "avr.",
                            "mai",
                            "juin",
                            "juil.",
                            "ao\xC3\xBBt",
                            "sept.",
                            "oct.",
                            "nov.",
                            "d\xC3\xA9"
                            "c."};

// Both "Dez" and "Dec" give 1798761599 with the German list, one second before 2027 starts in UTC.
// Case and outer blanks do not matter, and 29 February is read in the leap year 2024.
TEST_F(ReportTimeParse, ReadsValidTexts) {
  struct Case {
    const char* text;
    const MonthNames* months;
    std::time_t expected;
  } cases[] = {
      {"2026 Mar 14 21:05:12", &kEnglish, 1773522312},
      {"2026 Mar 05 09:00:00", &kEnglish, 1772701200},
      {"2026 M\xC3\xA4r 14 21:05:12", &kGerman, 1773522312},
      {"2026 Dez 31 23:59:59", &kGerman, 1798761599},
      {"2026 Dec 31 23:59:59", &kGerman, 1798761599},  // English still read
      {"2026 d\xC3\xA9"
       "c. 31 23:59:59",
       &kFrench, 1798761599},
      {"2026 mar 14 21:05:12", &kEnglish, 1773522312},  // case of the month
      {"  2026 Mar 14 21:05:12 ", &kEnglish, 1773522312},
      {"2024 Feb 29 00:00:00", &kEnglish, 1709164800},
  };
  for (const Case& c : cases) {
    const auto t = ParseReportTime(c.text, *c.months);
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(*t, c.expected) << c.text;
  }
}

// Days are checked against the month and year, so 31 April and 29 February 2023 fail. Field widths
// are fixed too: "26" is no year and "1" is no day.
TEST_F(ReportTimeParse, RejectsWhatIsNoTimeText) {
  const char* cases[] = {
      "",
      "2026 Mar 14",
      "2026 Foo 14 21:05:12",
      "2026 Mar 32 21:05:12",
      "2026 Apr 31 10:00:00",
      "2023 Feb 29 10:00:00",
      "2026 Mar 14 24:00:00",
      "2026 Mar 14 21:60:00",
      "2026 Mar 14 21:05",
      "26 Mar 14 21:05:12",
      "2026 Mar 1 21:05:12",
      "2026-03-14 21:05:12",
      "\xFF\xFE binary \x01",
  };
  for (const char* text : cases) EXPECT_FALSE(ParseReportTime(text, kEnglish)) << text;
  // A month name of another locale is not guessed at.
  EXPECT_FALSE(ParseReportTime("2026 Dez 31 23:59:59", kEnglish));
}

TEST_F(ReportTimeParse, LocaleNamesFollowStrftime) {
  const MonthNames names = LocaleMonthNames();  // the tests run in the C locale
  EXPECT_EQ(names[0], "Jan");
  EXPECT_EQ(names[11], "Dec");
}

// 3725 is 3600 + 2 * 60 + 5, hence "1:02:05"; 90061 is one day of 86400 plus 3661, hence "1 d
// 1:01:01". A negative length is shown as zero.
TEST(Duration, FormatsHoursAndDays) {
  EXPECT_EQ(FormatDuration(0), "0:00:00");
  EXPECT_EQ(FormatDuration(3725), "1:02:05");
  EXPECT_EQ(FormatDuration(90061), "1 d 1:01:01");
  EXPECT_EQ(FormatDuration(-5), "0:00:00");
}

}  // namespace
}  // namespace zeljob::repbuilder
