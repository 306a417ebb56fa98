// The Slurm executor's submission limits with the real program and an srun of the test's own on
// PATH: srun refuses a line's job with Slurm's own words for a per-user limit the first times,
// and the line waits and is submitted again instead of failing; under MaxSubmitted an srun that
// still winds up after its line ended holds its place until it has ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_line_fixture.h"

namespace zeljob {
namespace {

class SlurmSubmissionTest : public CommandLineTest {
 protected:
  void SetUp() override {
    CommandLineTest::SetUp();
    std::filesystem::create_directory(dir_ / "bin");
    // srun as this test plays it: it refuses the job of line N as often as refuse.N says, with
    // the two lines Slurm prints, else runs the program after "--" here and stays LINGER
    // seconds after it. Each step goes into srun_trace.txt.
    const std::string trace = dir_ / "srun_trace.txt";
    test::WriteFile(dir_ / "bin/srun",
                    "#!/bin/sh\n"
                    "for a; do case $a in --job-name=*) name=${a#--job-name=};; esac; done\n"
                    "line=${name##*_}\n"
                    "count='" +
                        (dir_ / "refused.") +
                        "'$line\n"
                        "n=$(cat \"$count\" 2>/dev/null || echo 0)\n"
                        "if [ \"$n\" -lt \"$(cat '" +
                        (dir_ / "refuse.") +
                        "'$line 2>/dev/null || echo 0)\" ]; then\n"
                        "  echo $((n+1)) > \"$count\"\n"
                        "  echo \"refused $line $(date +%s%N)\" >> '" +
                        trace +
                        "'\n"
                        "  echo 'srun: error: AssocMaxSubmitJobLimit' >&2\n"
                        "  echo \"srun: error: Unable to allocate resources: Job violates "
                        "accounting/QOS policy "
                        "(job submit limit, user's size and/or time limits)\" >&2\n"
                        "  exit 1\n"
                        "fi\n"
                        "echo \"srunstart $line $(date +%s%N)\" >> '" +
                        trace +
                        "'\n"
                        "while [ \"$1\" != -- ]; do shift; done; shift\n"
                        "\"$@\"; rc=$?\n"
                        "sleep \"${LINGER:-0}\"\n"
                        "echo \"srunend $line $(date +%s%N)\" >> '" +
                        trace +
                        "'\n"
                        "exit $rc\n",
                    true);
  }

  // The build's registry with the Slurm executor and MaxSubmitted (left out when empty).
  std::string Registry(const std::string& max_submitted) {
    std::string text =
        test::ReadFile(ZELJOB_TEST_REGISTRY) +
        "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n\"Executor\"=\"slurm\"\n";
    if (!max_submitted.empty()) text += "\"MaxSubmitted\"=\"" + max_submitted + "\"\n";
    test::WriteFile(dir_ / "registry.reg", text);
    return "ZELJOB_REGISTRY=" + (dir_ / "registry.reg");
  }

  struct Ran {
    int status;
    std::string err;
  };
  Ran Run(const std::string& job, const std::vector<std::string>& env) {
    std::vector<std::string> all = env;
    all.push_back("PATH=" + (dir_ / "bin") + ":/usr/bin:/bin");
    Program p = StartZeljob({job}, dir_, all);
    const int status = WaitExit(p);
    log_.Drain();
    return {status, test::ReadFile(p.stderr_path)};
  }

  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }
};

TEST_F(SlurmSubmissionTest, AJobRefusedForAPerUserLimitIsSubmittedAgainAndTheLineGoesOn) {
  test::WriteFile(dir_ / "refuse.10", "2\n");
  LineSpec follower = Step("20", "0", "ok");
  follower.wait = "10";
  const std::string job = WriteJob("job.xml", {Step("10", "0", "ok"), follower});
  const Ran r = Run(job, {Registry("")});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto trace = test::ReadTrace(dir_ / "srun_trace.txt");
  EXPECT_EQ(test::TraceCount(trace, "refused", "10"), 2);
  EXPECT_EQ(test::TraceCount(trace, "srunstart", "10"), 1);
  // Submitted again after a wait of some seconds, longer the second time.
  const long long first = test::TraceTime(trace, "refused", "10", 0);
  const long long second = test::TraceTime(trace, "refused", "10", 1);
  const long long ran = test::TraceTime(trace, "srunstart", "10");
  EXPECT_GE(second - first, 3'000'000'000LL);
  EXPECT_GE(ran - second, 6'000'000'000LL);
  EXPECT_GT(test::TraceTime(trace, "srunstart", "20"), ran);
  // Told once, with the limit; no failure anywhere.
  EXPECT_EQ(Count(r.err,
                  "line 10 waits for a submission place: Slurm did not take its job "
                  "(AssocMaxSubmitJobLimit), it is submitted again in 3 s"),
            1)
      << r.err;
  EXPECT_EQ(Count(r.err, "waits for a submission place"), 1) << r.err;
  EXPECT_EQ(Count(r.err, "FAILED"), 0) << r.err;
  EXPECT_NE(r.err.find("run result: Finished without errors"), std::string::npos) << r.err;
}

TEST_F(SlurmSubmissionTest, AnSrunStillWindingUpHoldsItsPlaceUnderMaxSubmitted) {
  const std::string job = WriteJob("job.xml", {Step("10", "0", "ok"), Step("20", "0", "ok")});
  const Ran r = Run(job, {Registry("1"), "LINGER=1"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<test::TraceEntry> trace;
  EXPECT_TRUE(test::WaitFor([&] {
    trace = test::ReadTrace(dir_ / "srun_trace.txt");
    return test::TraceCount(trace, "srunend", "20") == 1;
  }));
  // Line 10 was done by its status file while its srun still went: line 20's job came after.
  EXPECT_GT(test::TraceTime(trace, "srunstart", "20"), test::TraceTime(trace, "srunend", "10"));
  EXPECT_EQ(Count(r.err, "line 20 waits for a submission place (MaxSubmitted)"), 1) << r.err;
  // Without the limit both go at once.
  const Ran free = Run(job, {Registry(""), "LINGER=1"});
  EXPECT_EQ(free.status, 0) << free.err;
  std::vector<test::TraceEntry> both;
  EXPECT_TRUE(test::WaitFor([&] {  // the sruns may outlive the run
    both = test::ReadTrace(dir_ / "srun_trace.txt");
    return test::TraceCount(both, "srunend", "10") == 2 &&
           test::TraceCount(both, "srunend", "20") == 2;
  }));
  EXPECT_LT(test::TraceTime(both, "srunstart", "20", 1), test::TraceTime(both, "srunend", "10", 1));
}

}  // namespace
}  // namespace zeljob
