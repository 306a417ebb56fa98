/*
 * Plays a job through RunJob with the fake as both executor and clock, then reads back what the
 * run wrote. Line() registers a program with the fake under the very name it puts into the line,
 * so lines are made before Run() is called. Run() leaves the report inputs in admin_ and user_,
 * and Block() builds the expected text from the same step name and log path that Line() used.
 */
#include "support/fake_run_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/slot_locks.h"

namespace zeljob::test {

void FakeRunTest::SetUp() {
  ::setenv("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY, 1);
  std::filesystem::create_directory(dir_ / "log");
}

void FakeRunTest::TearDown() {
  ::unsetenv("ZELJOB_REGISTRY");
  // The flag is set only by UseSlotFolder(), so a value that came from outside the test is
  // otherwise left as it was.
  if (slot_folder_) ::unsetenv(kPoolFolderEnv);
}

void FakeRunTest::UseRegistry(const std::string& more) {
  WriteFile(dir_ / "registry.reg", ReadFile(ZELJOB_TEST_REGISTRY) + more);
  ::setenv("ZELJOB_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
}

void FakeRunTest::UseSlotFolder() {
  std::filesystem::create_directory(dir_ / "slots");
  ::setenv(kPoolFolderEnv, (dir_ / "slots").c_str(), 1);
  slot_folder_ = true;
}

LineSpec FakeRunTest::Line(const std::string& nr, std::vector<FakeRun> runs, bool status) {
  LineSpec l;
  l.nr = nr;
  l.description = "Step " + nr;
  l.own_batch_file = "p" + nr;
  l.int_log_file = Log(nr);
  if (status) l.int_err_file = Status(nr);
  fake_.Program(l.own_batch_file, std::move(runs));
  return l;
}

std::string FakeRunTest::Log(const std::string& nr) const {
  return dir_ / ("log" + nr + ".txt");
}

std::string FakeRunTest::Status(const std::string& nr) const {
  return dir_ / ("status" + nr + ".txt");
}

std::vector<std::string> FakeRunTest::Block(const std::string& nr, const std::string& outcome,
                                            const std::string& reason) const {
  return LineBlock("Step " + nr + " (User Batchfile)", outcome, Log(nr), reason);
}

std::int16_t FakeRunTest::Run(const std::vector<LineSpec>& lines, const std::string& cap) {
  JobLineTable table = MakeTable(lines);
  run_folder_ = dir_ / "log";
  // A copy, so a second Run() starts again from the test's own control_; the four pointers set
  // below replace whatever it held there.
  RunControl control = control_;
  control.events = &events_;
  control.stop_request = &stop_;
  control.executor = &fake_;
  control.clock = &fake_;
  const std::int16_t status =
      RunJob(JobOf(table, {description_, dir_ / "admin.htm", dir_ / "user.htm", run_folder_, cap}),
             run_folder_, control);
  admin_ = ReadReportInput(FindInFolder(run_folder_, "_RepDef.txt"));
  user_ = ReadReportInput(FindInFolder(run_folder_, "_UserDef.txt"));
  return status;
}

std::vector<std::string> FakeRunTest::Seen(const char* prefix) const {
  std::vector<std::string> seen;
  for (const std::string& e : events_.log)
    if (e.starts_with(prefix)) seen.push_back(e);
  return seen;
}

int FakeRunTest::MostAtOnce(const std::vector<std::string>& programs) const {
  int now = 0, most = 0;
  for (const auto& h : fake_.Log()) {
    if (std::find(programs.begin(), programs.end(), h.program) == programs.end()) continue;
    // Whatever is not a start lowers the count, since "end", "term" and "kill" each finish a run.
    // Start, start, end, start counts 1, 2, 1, 2, so the result is 2.
    now += h.what == "start" ? 1 : -1;
    most = std::max(most, now);
  }
  return most;
}

}  // namespace zeljob::test
