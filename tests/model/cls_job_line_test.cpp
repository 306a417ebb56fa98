/*
 * Checks the record that holds one job line and the report time it is stamped with. A record
 * starts out blank, gives texts back as they were set, and takes its start and stop stamps from
 * the current time in the form year, month name, day and clock. The month name depends on the
 * process-wide LC_TIME locale, so the test that switches it puts it back before it compares.
 */
#include "model/cls_job_line.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "model/report_time.h"

namespace zeljob {
namespace {

TEST(clsJobLine, NewRecordHoldsZerosEmptyTextsAndFalse) {
  clsJobLine l;
  EXPECT_EQ(l.JobLineNr(), 0);
  EXPECT_EQ(l.OriginalJobLineNr(), 0);
  EXPECT_EQ(l.ProcessId(), 0);
  // The loop takes addresses, so these getters have to return references to the stored strings; a
  // getter returning by value would not compile here.
  for (const std::string* s :
       {&l.JobDescription(), &l.ProgramType(), &l.ProgramExecuter(), &l.CleanProgramOptions(),
        &l.ProgramOptions(), &l.SkipOnError(), &l.SkipOnSuccess(), &l.RepeatOnError(),
        &l.RepeatOnSuccess(), &l.Precedence(), &l.UserProgramName(), &l.LogFileName(),
        &l.StatusFileName(), &l.SummayFileName(), &l.StartingTime(), &l.StopTime()}) {
    EXPECT_TRUE(s->empty());
  }
  for (bool b : {l.Repeated(), l.StopOnError(), l.IsSkipped(), l.AlreadyRun(), l.ErrorOccured(),
                 l.IsRunning()}) {
    EXPECT_FALSE(b);
  }
}

TEST(ReportTime, FormatPadsDayAndHours) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so month 2 is March.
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
  // A year below 1000 is padded to four digits, which keeps the text's width.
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
  // glibc looks for locales in LOCPATH, so it has to be set before setlocale is called.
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
  // Locale and environment belong to the whole process; left as they are, tests that run later
  // would get German month names.
  std::setlocale(LC_TIME, "C");
  unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(text, "2024 M\xC3\xA4r 14 21:05:12");
}

TEST(clsJobLine, StampsTakeTheCurrentTimeAndAreReplaced) {
  clsJobLine l;
  // The month is matched as any run of non-blanks, so the form holds in other locales too.
  const std::regex form(R"(\d{4} \S+ \d{2} \d{2}:\d{2}:\d{2})");
  l.SetStartingTime();
  EXPECT_TRUE(std::regex_match(l.StartingTime(), form)) << l.StartingTime();
  EXPECT_TRUE(l.StopTime().empty());
  l.SetStopTime();
  EXPECT_TRUE(std::regex_match(l.StopTime(), form)) << l.StopTime();
  const std::string now = ReportTimeNow();
  // Just the year is compared, as the clock may move on between the stamp and this call.
  EXPECT_EQ(l.StopTime().substr(0, 4), now.substr(0, 4));
}

TEST(clsJobLine, TextsComeBackUnchanged) {
  clsJobLine l;
  l.SetJobDescription("  padded  ");
  l.SetProgramOptions("-a \"b c\"\t");
  l.SetJobLineNr(-32768);
  EXPECT_EQ(l.JobDescription(), "  padded  ");
  EXPECT_EQ(l.ProgramOptions(), "-a \"b c\"\t");
  EXPECT_EQ(l.JobLineNr(), -32768);
}

}  // namespace
}  // namespace zeljob
