/*
 * Starts the program under test with fork and execve, then lets the test wait for its end or for
 * text in its standard error. The environment and argument list are built completely before the
 * fork, which leaves the child little more than the redirection, the caller's hook and the exec.
 * The returned pid and stderr path are what the waiting functions work on. A wait that collects
 * the exit status reaps the child, so it can be done just once per process.
 */
#include "support/zeljob_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace zeljob::test {
namespace {

std::string NameOf(const std::string& assignment) {
  return assignment.substr(0, assignment.find('='));
}

// Goes through the status file word by word until the label, whose next word is the size. A
// process that has gone or is a zombie has no such entry and counts as 0.
long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
  }
  return 0;
}

ZeljobProcess Start(const std::string& stderr_path, const std::vector<std::string>& args,
                    const TempDir& dir, const std::vector<std::string>& extra_env,
                    const std::function<void()>& in_child, const std::string& program) {
  ZeljobProcess p;
  p.stderr_path = stderr_path;
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v = *e;
    if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("ZELJOB_"))
      continue;
    env_text.push_back(v);
  }
  std::vector<std::string> settings = {std::string("ZELJOB_REGISTRY=") + ZELJOB_TEST_REGISTRY,
                                       "ZELJOB_EVENTLOG_SOCKET=" + (dir / "log.sock")};
  for (const std::string& extra : extra_env) {
    // Dropping the same name first lets an extra setting override a default, and a later extra
    // override an earlier one.
    std::erase_if(settings, [&](const std::string& s) { return NameOf(s) == NameOf(extra); });
    settings.push_back(extra);
  }
  // A name the test sets is not also inherited: the first of two would win.
  std::erase_if(env_text, [&](const std::string& v) {
    return std::any_of(settings.begin(), settings.end(),
                       [&](const std::string& s) { return NameOf(s) == NameOf(v); });
  });
  env_text.insert(env_text.end(), settings.begin(), settings.end());
  // These pointers refer to the strings in env_text, so that vector must not change from here
  // until the exec; the same holds for argv and argv_text.
  std::vector<char*> env;
  for (auto& v : env_text) env.push_back(v.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_text = {program.empty() ? ZELJOB_TEST_PROGRAM : program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Opened before the fork so that a failure reaches the caller as pid -1. The close-on-exec flag
  // does not pass to the copy made by dup2, so the program keeps its standard error but not this
  // descriptor.
  const int err = ::open(p.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (err < 0) return p;
  p.pid = ::fork();
  if (p.pid == 0) {
    ::dup2(err, STDERR_FILENO);
    // Comes after the redirection, so anything the hook prints lands in the stderr file, and
    // before execve, so limits it sets apply to the program. A failed execve shows as exit status
    // 127.
    if (in_child) in_child();
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
  ::close(err);
  return p;
}

}  // namespace

ZeljobProcess StartZeljob(const std::vector<std::string>& args, const TempDir& dir,
                          const std::vector<std::string>& extra_env,
                          const std::function<void()>& in_child, const std::string& program) {
  return Start(dir / "stderr.txt", args, dir, extra_env, in_child, program);
}

ZeljobProcess StartZeljobWritingTo(const std::string& stderr_path,
                                   const std::vector<std::string>& args, const TempDir& dir) {
  return Start(stderr_path, args, dir, {}, {}, {});
}

int WaitExit(const ZeljobProcess& p) {
  int status = 0;
  ::waitpid(p.pid, &status, 0);
  // A program ended by SIGKILL (9) gives 137, as a shell would report it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Outcome WaitExitWithin(const ZeljobProcess& p, int seconds, long rss_limit_kb) {
  Outcome out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    if (::waitpid(p.pid, &status, WNOHANG) == p.pid) {
      out.ended = true;
      out.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return out;
    }
    // Sampled about every 20 ms, so a short peak between two looks can be missed.
    out.peak_rss_kb = std::max(out.peak_rss_kb, ResidentKb(p.pid));
    if (out.peak_rss_kb > rss_limit_kb || std::chrono::steady_clock::now() > deadline) {
      ::kill(p.pid, SIGKILL);
      ::waitpid(p.pid, &status, 0);
      return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

char MainThreadState(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // "pid (comm) state ...": comm may hold blanks and parentheses, so read after the last ')'.
  const std::size_t close = stat.rfind(')');
  // In "7 (a) b) S 1" the last ')' is followed by a blank and then the state, hence the offset of
  // 2.
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

bool AwaitStderr(const ZeljobProcess& p, const std::string& text, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The whole file is read again on every look, so text that arrives in several writes is still
  // found.
  while (ReadFile(p.stderr_path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace zeljob::test
