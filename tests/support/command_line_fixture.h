// The fixture of the tests that run the zeljob program: a scratch folder with a log folder, the
// step script, a private log socket, and job files written through the job file writer.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jobfile/job_file.h"
#include "model/job_document.h"
#include "support/engine_test_support.h"
#include "support/wait_for.h"
#include "support/zeljob_process.h"

namespace zeljob {

using test::LineSpec;
using Program = test::ZeljobProcess;
using test::StartZeljob;
using test::WaitExit;

// A socket where a display would be: it answers the program's probe and closes every connection
// at once, as a display that refuses us does. Name it in WAYLAND_DISPLAY.
class RefusingDisplay {
 public:
  explicit RefusingDisplay(const std::string& path) : path_(path) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof addr.sun_path);
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
    refuser_ = std::thread([this] {
      while (!done_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) == 1) {
          const int c = ::accept(listener_, nullptr, nullptr);
          if (c >= 0) ::close(c);
        }
      }
    });
  }
  ~RefusingDisplay() {
    done_ = true;
    refuser_.join();
    ::close(listener_);
  }
  RefusingDisplay(const RefusingDisplay&) = delete;
  RefusingDisplay& operator=(const RefusingDisplay&) = delete;
  std::string Env() const { return "WAYLAND_DISPLAY=" + path_; }

 private:
  std::string path_;
  int listener_ = -1;
  std::atomic<bool> done_{false};
  std::thread refuser_;
};

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    step_ = test::WriteStepScript(dir_);
    std::filesystem::create_directory(dir_ / "log");
  }

  // Writes a job file with the given lines through the job file writer.
  std::string WriteJob(const std::string& name, const std::vector<LineSpec>& lines) {
    JobDocument doc;
    doc.JobDescription = "CLI job";
    doc.LogFile = dir_ / "admin report.htm";
    doc.UserFile = dir_ / "user report.htm";
    doc.LogFileDir = dir_ / "log";
    doc.Table = test::MakeTable(lines);
    const std::string path = dir_ / name;
    EXPECT_TRUE(Export(doc, path, false));
    return path;
  }

  // A job whose one line copies the memory map of the program that started it into maps.txt.
  std::string WriteMapsJob() {
    test::WriteFile(dir_ / "maps.sh",
                    "#!/bin/sh\ncat /proc/$PPID/maps > '" + (dir_ / "maps.txt") + "'\n", true);
    LineSpec line = Step("10", "0", "ok");
    line.own_batch_file = dir_ / "maps.sh";
    line.options = "";
    line.int_err_file = "";
    return WriteJob("job.xml", {line});
  }

  LineSpec Step(const std::string& nr, const std::string& secs, const std::string& status) {
    LineSpec l;
    l.nr = nr;
    l.description = "Step " + nr;
    l.own_batch_file = step_;
    l.int_err_file = dir_ / ("status" + nr + ".txt");
    l.options = (dir_ / "trace.txt") + " " + nr + " " + secs + " " + l.int_err_file + " " + status;
    return l;
  }

  // The administrators' report input of the one run below the log folder; empty when none.
  std::vector<std::string> AdminInput() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "log")) {
      const std::string input = test::FindInFolder(entry.path().string(), "_RepDef.txt");
      if (!input.empty()) return test::ReadReportInput(input);
    }
    return {};
  }

  // Ends the sleeps of step scripts that a stopped run has left running, and waits until those
  // scripts are through, so that their last writes (trace, status file) cannot reach the next
  // run of the same test.
  void EndLeftoverSleeps() const {
    std::vector<pid_t> scripts;
    for (const auto& e : test::ReadTrace(dir_ / "trace.txt")) {
      if (e.what != "sleeppid") continue;
      const auto sleeper = static_cast<pid_t>(e.ns);
      const pid_t script = ParentOf(sleeper);  // looked up while the sleep still holds it
      if (::kill(sleeper, SIGTERM) == 0 && script > 1 && script != ::getpid())
        scripts.push_back(script);
    }
    for (const pid_t script : scripts) {
      // Gone, or a zombie that nobody has reaped yet.
      EXPECT_TRUE(test::WaitFor([&] {
        const char state = test::MainThreadState(script);
        return state == '\0' || state == 'Z';
      })) << "step script "
          << script;
    }
  }

  // The parent process id of `pid`; 0 when it has gone.
  static pid_t ParentOf(pid_t pid) {
    const std::string stat = test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
  }

  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};
  std::string step_;
};

}  // namespace zeljob
