// `zeljob --check`, run as the real program on job files written by the job file writer: each
// finding with its exit status, the plan, and nothing written (no run folder, report or log).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/secret_store.h"
#include "support/command_line_fixture.h"

namespace zeljob {
namespace {

// Each test writes a job file, runs the real program on it through Check and compares exit status
// and output. The lines of standard output are compared whole, so wording and order of the
// findings are part of what is tested.
class CheckCommandTest : public CommandLineTest {
 protected:
  struct Result {
    int status = -1;
    std::vector<std::string> out;  // standard output, line by line
    std::string err;
  };

  // `zeljob --check` on the job file, run in `folder` (default: where the tests run).
  Result Check(const std::string& job_path, const std::string& folder = {},
               const std::vector<std::string>& env = {}) {
    const std::string out_path = dir_ / "stdout.txt";
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The callback runs in the child before the program starts. dup2 makes descriptor 1 a copy
    // without the close-on-exec flag, so it outlives the exec while the original does not.
    Program p = StartZeljob({"--check", job_path}, dir_, env, [out, folder] {
      ::dup2(out, 1);
      // A failed change of folder ends the child with 125, a status that no test here expects, so
      // it can't pass for a result of the check.
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(125);
    });
    ::close(out);
    Result r;
    const test::Outcome o = test::WaitExitWithin(p, 60, 1 << 20);
    r.status = o.exit_status;
    // Read only after the program has ended, when the file is complete. Splitting by getline
    // leaves no empty last entry, and empty output gives an empty vector.
    std::istringstream lines(test::ReadFile(out_path));
    for (std::string line; std::getline(lines, line);) r.out.push_back(line);
    r.err = test::ReadFile(p.stderr_path);
    return r;
  }

  // Writes job.xml with absolute paths below the test folder. Each call replaces the file of the
  // call before, so a job must be checked before the next one is written.
  std::string Write(const std::vector<LineSpec>& lines,
                    const std::function<void(JobDocument&)>& header = {}) {
    JobDocument doc;
    doc.JobDescription = "Check job";
    doc.LogFile = dir_ / "admin report.htm";
    doc.UserFile = dir_ / "user report.htm";
    doc.LogFileDir = dir_ / "log";
    doc.Table = test::MakeTable(lines);
    // Called last, so that a case can override any of the values set above.
    if (header) header(doc);
    const std::string path = dir_ / "job.xml";
    EXPECT_TRUE(Export(doc, path, false));
    return path;
  }

  // The plain line that the cases start from: without a wait list it brings no finding of its own,
  // so what a test reports comes from what it changes.
  LineSpec Line(const std::string& nr, const std::string& wait = "") {
    LineSpec l = Step(nr, "0", "ok");
    l.wait = wait;
    return l;
  }
};

// Runs a table of jobs and compares the complete output of each: findings on the job, findings on
// the lines, the waves, the widest point and the totals. The expected status is 0 without
// findings, 1 with warnings only and 4 as soon as there is an error.
TEST_F(CheckCommandTest, FindingsPlanAndExitStatus) {
  test::WriteFile(dir_ / "binary",
                  std::string("\x7f"
                              "ELF\0\0\0",
                              7),
                  false);
  const std::string missing = dir_ / "missing.sh";
  struct Case {
    const char* name;
    std::vector<LineSpec> lines;
    // Left empty, it makes Write keep its default header.
    std::function<void(JobDocument&)> header;
    int status;
    std::vector<std::string> out;
  };
  // Takes the line by value and returns the changed copy, so that a case can alter a line inside
  // its initializer list.
  auto with = [this](LineSpec l, const std::function<void(LineSpec&)>& change) {
    change(l);
    return l;
  };
  const std::vector<Case> cases = {
      {"clean: a chain and a line beside it",
       {Line("10"), Line("20", "10"), Line("30")},
       {},
       0,
       {"wave 1: 10, 30", "wave 2: 20", "widest: 2 lines at once", "0 error(s), 0 warning(s)"}},
      {"a chain runs one line at a time",
       {Line("10"), Line("20", "10")},
       {},
       0,
       {"wave 1: 10", "wave 2: 20", "widest: 1 line at once", "0 error(s), 0 warning(s)"}},
      {"the cap bounds the widest",
       {Line("10"), Line("20"), Line("30")},
       [](JobDocument& d) { d.MaxParallelLines = "2"; },
       0,
       {"wave 1: 10, 20, 30", "widest: 2 lines at once", "0 error(s), 0 warning(s)"}},
      {"warnings only",
       {with(Line("10", "99"), [](LineSpec& l) { l.repeat_on_error = "10"; }),
        with(Line("20", "30"), [](LineSpec& l) { l.skip_on_success = "x"; }),
        with(Line("30"), [](LineSpec& l) { l.active = "false"; })},
       [](JobDocument& d) {
         // A single blank is expected to count as an empty description.
         d.JobDescription = " ";
         d.UserFile = "";
       },
       1,
       {"job: warning: the description is empty",
        "job: warning: the end users' report file name is empty",
        "line 10: warning: its wait list item \"99\" names no line of the job: the run passes it "
        "over",
        "line 10: warning: its repeat on error list names the line itself: it is repeated until "
        "the numbers run out",
        "line 20: warning: its wait list names the inactive line 30: the run passes it over",
        "line 20: warning: its skip on success list item \"x\" names no line of the job: the run "
        "passes it over",
        "wave 1: 10, 20", "widest: 2 lines at once", "0 error(s), 6 warning(s)"}},
      {"numbers, cycles and programs",
       {Line("0"), Line("abc"), Line("10", "30"), Line("10"), Line("20", "10"), Line("30", "20"),
        Line("40", "40"), with(Line("50"), [](LineSpec& l) { l.type = "Odd"; }),
        with(Line("60"), [](LineSpec& l) { l.own_batch_file = ""; }),
        with(Line("70"), [&](LineSpec& l) { l.own_batch_file = missing; }),
        with(Line("80"), [this](LineSpec& l) { l.own_batch_file = dir_ / "binary"; }),
        Line("90", "40")},
       {},
       4,
       {"line 0: error: the job line number \"0\" is not a whole number from 1 to 32767",
        "line abc: error: the job line number \"abc\" is not a whole number from 1 to 32767",
        "line 10: error: the lines 10, 20, 30 wait for each other in a cycle",
        "line 10: error: job line number 10 is also that of the active line in row 3",
        "line 40: error: it waits for itself", "line 50: error: the type \"???\" has no program",
        "line 60: error: a \"User Batchfile\" line without a batch file",
        "line 70: error: the program " + missing + " is missing",
        "line 80: error: the program " + (dir_ / "binary") + " is not executable",
        "wave 1: 50, 60, 70, 80", "widest: 4 lines at once", "9 error(s), 0 warning(s)"}},
      {"limits and the header's folders",
       {with(Line("10"), [](LineSpec& l) { l.time_limit = "0"; }),
        with(Line("20"), [](LineSpec& l) { l.time_limit = "604801"; }),
        with(Line("30"), [](LineSpec& l) { l.time_limit = "604800"; })},
       [this](JobDocument& d) {
         // A refused cap does not bound the plan: the widest point is still 3. The time limits lie
         // at and just beyond the edges: 0 and 604801 are refused, 604800 is accepted.
         d.MaxParallelLines = "0";
         d.LogFileDir = dir_ / "no log";
         d.LogFile = dir_ / "no folder/admin.htm";
       },
       4,
       {"job: error: MaxParallelLines \"0\" is not a whole number from 1 to 32767",
        "job: error: the log file directory " + (dir_ / "no log") + " does not exist",
        "job: error: the administrators' report " + (dir_ / "no folder/admin.htm") +
            " lies in a folder that does not exist",
        "line 10: error: the time limit \"0\" is not a whole number of seconds from 1 to 604800",
        "line 20: error: the time limit \"604801\" is not a whole number of seconds from 1 to "
        "604800",
        "wave 1: 10, 20, 30", "widest: 3 lines at once", "5 error(s), 0 warning(s)"}},
      {"what a run does beside other runs",
       {Line("10")},
       [](JobDocument& d) {
         // The value must match in case: "Skip" is refused although "skip" is allowed.
         d.IfStillRunning = "Skip";
         // One above the largest accepted value; the next case shows that 100000 itself passes.
         d.KeepRuns = "100001";
         d.KeepDays = "0";
       },
       4,
       {"job: error: IfStillRunning \"Skip\" is not one of start, skip, wait",
        "job: error: KeepRuns \"100001\" is not a whole number from 1 to 100000",
        "job: error: KeepDays \"0\" is not a whole number from 1 to 36500", "wave 1: 10",
        "widest: 1 line at once", "3 error(s), 0 warning(s)"}},
      {"the largest values",
       {Line("10")},
       [](JobDocument& d) {
         // Blanks around the value are expected to be ignored.
         d.IfStillRunning = " wait ";
         d.KeepRuns = "100000";
         d.KeepDays = "36500";
       },
       0,
       {"wave 1: 10", "widest: 1 line at once", "0 error(s), 0 warning(s)"}},
  };
  // Standard error must stay empty even for jobs with errors, since findings belong to standard
  // output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Check(Write(c.lines, c.header));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  // Nothing was written: no run folder, no report, no log entry.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "log"));
  // Write names this path as the administrators' report, so a real run would have made it.
  EXPECT_FALSE(test::FileExists(dir_ / "admin report.htm"));
  EXPECT_TRUE(log_.Drain().empty());
}

// A password in the clear is a warning that says how to keep it as a secret; a named secret that
// the checking user cannot read is an error with the reason, never with a value.
TEST_F(CheckCommandTest, SecretsAndPasswordsInTheClear) {
  const std::string creds = dir_ / "credentials";
  ASSERT_EQ(::mkdir(creds.c_str(), 0700), 0);
  // One secret that only its owner can read and one that others can read too, so that the first is
  // accepted and the second refused. chmod sets the exact mode, whatever mode the file was created
  // with.
  for (const auto& [name, mode] : {std::pair{"db", 0600}, std::pair{"open", 0644}}) {
    test::WriteFile(creds + "/" + name, "Kp2-check-value\n");
    ASSERT_EQ(::chmod((creds + "/" + name).c_str(), mode), 0);
  }
  // Turns the plain line into one of another type and empties its batch file and error file
  // fields, so that nothing of a batch file line is left in it.
  const auto tool = [this](const char* nr, const char* type, const char* options) {
    LineSpec l = Line(nr);
    l.type = type;
    l.options = options;
    l.own_batch_file = l.int_err_file = "";
    return l;
  };
  LineSpec own = Line("30");
  // No file of this name is put into the folder, and a line with its own batch file shows that
  // references are looked up there too.
  own.options += " ${secret:missing}";
  const std::string job =
      Write({tool("10", "Run Varo Job (UNIX)", "-user x -pswd clear"),
             tool("20", "Run Varo Job (UNIX)", "-pswd ${secret:db}"), own,
             tool("40", "Run Quillon script", "-pwd ${secret:open}"),
             tool("50", "Run Varo Job (NT)", "-pswd not-masked-for-this-type")});
  // Points the program at the test's own folder of secrets, which the expected messages name.
  const Result r = Check(job, {}, {"CREDENTIALS_DIRECTORY=" + creds});
  EXPECT_EQ(r.status, 4) << r.err;
  const std::vector<std::string> expected = {
      "line 10: warning: the options hold a password in the clear, and so does every copy of the "
      "job file: keep it as a secret (Job Line Details, \"Keep as Secret ...\", or its value in " +
          UserSecretsFolder() + "/NAME with mode 0600 and ${secret:NAME} in its place)",
      "line 30: error: the secret \"missing\" is in neither " + creds +
          " (CREDENTIALS_DIRECTORY) nor " + UserSecretsFolder(),
      "line 40: error: the secret \"open\" is refused: " + creds +
          "/open may be used by group or others (mode 0644); only its owner may read it",
      "wave 1: 10, 20, 30, 40, 50",
      "widest: 5 lines at once",
      "2 error(s), 1 warning(s)"};
  EXPECT_EQ(r.out, expected);
  // Both secret files hold this same text, so one search finds a leak of either.
  for (const std::string& line : r.out) EXPECT_EQ(line.find("Kp2-check-value"), std::string::npos);
}

// A line's srun options that cannot be split are an error wherever the job runs; valid ones are
// a warning where no srun starts the lines.
TEST_F(CheckCommandTest, SlurmArgumentsByExecutor) {
  LineSpec more = Line("10");
  more.slurm_arguments = "--mem=8G --cpus-per-task=4";
  LineSpec broken = Line("20");
  broken.slurm_arguments = "bigmem";
  const std::string job = Write({more, broken, Line("30")});
  // Shared by both cases, because the text must not depend on the executor.
  const std::string error =
      "line 20: error: slurm_arguments \"bigmem\" cannot be split into srun options: \"bigmem\" "
      "is no option (srun would run it as the program)";
  struct Case {
    const char* executor;
    std::vector<std::string> out;
  } cases[] = {
      {"local",
       {"line 10: warning: its slurm_arguments have no effect: the job lines run on this machine "
        "(executor local)",
        error, "wave 1: 10, 20, 30", "widest: 3 lines at once", "1 error(s), 1 warning(s)"}},
      {"slurm",
       {error, "wave 1: 10, 20, 30", "widest: 3 lines at once", "1 error(s), 0 warning(s)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executor);
    const Result r = Check(job, {}, {std::string("ZELJOB_EXECUTOR=") + c.executor});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// A file that cannot be read as a job ends with 3, apart from the 4 of a job with errors. There is
// no plan then, so standard output is empty and the reason goes to standard error.
TEST_F(CheckCommandTest, FileThatCannotBeLoaded) {
  test::WriteFile(dir_ / "bad.xml", "<not a job", false);
  const Result r = Check(dir_ / "bad.xml");
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("Job file does not exist"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cannot be loaded: it is no well-formed XML"), std::string::npos) << r.err;
}

// Relative report and log paths are taken in the folder the check (and a run) starts in: the
// findings name that folder, and from another folder than the job file's a warning says so.
TEST_F(CheckCommandTest, RelativePathsNameTheirFolder) {
  // The jobs folder gets "out" but no "log" yet, so a check started there misses just the log
  // folder. The other folder has neither.
  const std::filesystem::path jobs = dir_.path() / "jobs";
  std::filesystem::create_directories(jobs / "out");
  std::filesystem::create_directories(dir_.path() / "elsewhere");
  JobDocument doc;
  doc.JobDescription = "Relative";
  doc.LogFile = "out/admin.htm";
  // Absolute, so the warning about relative paths must leave it out.
  doc.UserFile = dir_ / "user.htm";
  doc.LogFileDir = "log";
  doc.Table = test::MakeTable({Line("10")});
  const std::string job = (jobs / "job.xml").string();
  ASSERT_TRUE(Export(doc, job, false));

  // From the job file's folder: the missing log folder is named with the folder, no warning.
  Result r = Check(job, jobs.string());
  EXPECT_EQ(r.status, 4) << r.err;
  // Stops the test here when there is no output, since the first line is read next.
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out[0],
            "job: error: the log file directory log (in " + jobs.string() + ") does not exist");
  EXPECT_EQ(r.out.back(), "1 error(s), 0 warning(s)");

  // From elsewhere: both relative paths are missing there, and the warning names both folders.
  const std::string elsewhere = (dir_.path() / "elsewhere").string();
  r = Check(job, elsewhere);
  EXPECT_EQ(r.status, 4) << r.err;
  const std::vector<std::string> want = {
      "job: error: the log file directory log (in " + elsewhere + ") does not exist",
      "job: error: the administrators' report out/admin.htm (in " + elsewhere +
          ") lies in a folder that does not exist",
      "job: warning: the report and log paths out/admin.htm and log are relative: a run takes "
      "them in the folder it is started in (" +
          elsewhere + "), not in the job file's (" + jobs.string() + ")"};
  // Must be an ASSERT: with fewer than three lines, begin() + 3 below would pass the end.
  ASSERT_GE(r.out.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(r.out.begin(), r.out.begin() + 3), want);
  EXPECT_EQ(r.out.back(), "2 error(s), 1 warning(s)");

  // The job file named relative to the folder the check runs in: the same folder.
  std::filesystem::create_directories(jobs / "log");
  r = Check("jobs/job.xml", dir_.path().string());
  EXPECT_EQ(r.status, 4) << r.err;  // out/ is the job file's folder's, not dir_'s
  // Searched for by its end, so neither the position of the warning nor its opening words matter.
  // Both folders must appear in full although the job file was named by a relative path.
  EXPECT_NE(std::find_if(r.out.begin(), r.out.end(),
                         [&](const std::string& line) {
                           return line.ends_with(
                               "in the folder it is started in (" + dir_.path().string() +
                               "), not in the job file's (" + jobs.string() + ")");
                         }),
            r.out.end());
  // A bare file name has no folder part, so the job file's folder is the one the check starts in.
  // Both "out" and "log" exist there by now, which leaves nothing to report.
  r = Check("job.xml", jobs.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.back(), "0 error(s), 0 warning(s)");
}

}  // namespace
}  // namespace zeljob
