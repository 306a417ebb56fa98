// The fixture of the rule tests that run a job through RunJob on the fake executor: the build's
// registry (or one of the test's own), a scratch folder with the log folder, a private log
// socket, lines whose programs the fake plays, and the run's report inputs once it ran.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_job.h"
#include "support/engine_test_support.h"
#include "support/fake_executor.h"

namespace zeljob::test {

class FakeRunTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The build's registry with `more` (registry file text) after it, as the run's registry.
  void UseRegistry(const std::string& more);
  // A scratch slot folder for the pools, as the run's.
  void UseSlotFolder();

  // Line `nr`, whose program "p<nr>" plays `runs`; `status`: it has a status file.
  LineSpec Line(const std::string& nr, std::vector<FakeRun> runs, bool status = true);
  std::string Log(const std::string& nr) const;
  std::string Status(const std::string& nr) const;
  // Line nr's block of the administrators' report input.
  std::vector<std::string> Block(const std::string& nr, const std::string& outcome,
                                 const std::string& reason = {}) const;

  // Runs `lines` as the job `description_` under the cap `cap`, with `control_` and the fake as
  // executor and clock; then reads the report inputs, when the run wrote them.
  std::int16_t Run(const std::vector<LineSpec>& lines, const std::string& cap = "");

  int Starts(const std::string& nr) const { return fake_.Count("start", "p" + nr); }
  // The run's events that start with `prefix`.
  std::vector<std::string> Seen(const char* prefix) const;
  // The most of `programs` that ran at one time, from the fake's starts and ends.
  int MostAtOnce(const std::vector<std::string>& programs) const;

  std::string description_ = "Nightly";
  RunControl control_;  // what the run gets besides the fake, the events and the stop
  TempDir dir_;
  LogSocket log_{dir_ / "log.sock"};
  FakeExecutor fake_;
  RecordingEvents events_;
  StopRequest stop_;
  std::string run_folder_;  // the run's own, once it ran
  std::vector<std::string> admin_, user_;

 private:
  bool slot_folder_ = false;
};

}  // namespace zeljob::test
