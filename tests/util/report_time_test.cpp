// The report time texts: their form, the locale's month, and the stamp of now.
#include "util/report_time.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zeljob {
namespace {

TEST(ReportTime, FormatPadsDayAndHours) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 4;
  t.tm_sec = 3;
  EXPECT_EQ(FormatReportTime(t), "2024 Mar 05 09:04:03");
  t.tm_hour = 21;
  t.tm_mday = 14;
  EXPECT_EQ(FormatReportTime(t), "2024 Mar 14 21:04:03");
  t.tm_year = 999 - 1900;
  EXPECT_EQ(FormatReportTime(t), "0999 Mar 14 21:04:03");
}

TEST(ReportTime, MonthFollowsTheLocale) {
  // Build a German locale in a scratch folder, so the test needs no installed locales.
  const auto dir = std::filesystem::temp_directory_path() / "zeljob_locale_test";
  std::filesystem::create_directories(dir);
  const std::string cmd =
      "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE";
  setenv("LOCPATH", dir.c_str(), 1);
  const char* set = std::setlocale(LC_TIME, "de_DE.UTF-8");
  if (!set) GTEST_SKIP() << "de_DE.UTF-8 not loadable";
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 14;
  t.tm_hour = 21;
  t.tm_min = 5;
  t.tm_sec = 12;
  const std::string text = FormatReportTime(t);
  std::setlocale(LC_TIME, "C");
  unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(text, "2024 M\xC3\xA4r 14 21:05:12");
}

// "yyyy mmm dd hh:mm:ss" with any month text.
bool HasReportTimeForm(const std::string& s) {
  auto digits = [&s](std::size_t from, std::size_t n) {
    if (from + n > s.size()) return false;
    for (std::size_t i = from; i < from + n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
  };
  const auto month_end = s.find(' ', 5);
  if (s.size() < 20 || !digits(0, 4) || s[4] != ' ' || month_end == std::string::npos) {
    return false;
  }
  const std::size_t d = month_end + 1;
  return s.size() == d + 11 && digits(d, 2) && s[d + 2] == ' ' && digits(d + 3, 2) &&
         s[d + 5] == ':' && digits(d + 6, 2) && s[d + 8] == ':' && digits(d + 9, 2);
}

TEST(ReportTime, StampOfNowHasTheReportFormAndItsInstant) {
  const ReportStamp stamp = ReportStamp::Now();
  EXPECT_TRUE(HasReportTimeForm(stamp.text)) << stamp.text;
  ASSERT_TRUE(stamp.instant);
  EXPECT_EQ(ReportTimeText(*stamp.instant), stamp.text);
  EXPECT_TRUE(ReportStamp{}.text.empty());  // a line not started has no stamp yet
}

}  // namespace
}  // namespace zeljob
