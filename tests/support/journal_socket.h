// The journal's side of its native protocol, for tests: a datagram socket of the test's own that
// takes entries as libsystemd sends them, and a private view of /run (a mount namespace of the
// program's own) in which that socket is where libsystemd looks.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zeljob::test {

using JournalEntry = std::map<std::string, std::string>;

// Parses one datagram of the native protocol ("NAME=value\n", or "NAME\n", a 64-bit
// little-endian length, the value's bytes and "\n"); false when it breaks the protocol.
bool ParseJournalDatagram(const std::string& datagram, JournalEntry& entry);

class JournalSocket {
 public:
  // Listens at `run_dir`/systemd/journal/socket, the path the program sees as the journal's
  // when `run_dir` is its /run (PrivateRun).
  explicit JournalSocket(const std::string& run_dir);
  ~JournalSocket();
  JournalSocket(const JournalSocket&) = delete;
  JournalSocket& operator=(const JournalSocket&) = delete;

  std::vector<JournalEntry> Entries() const;
  // Datagrams that broke the protocol.
  int Broken() const { return broken_; }

 private:
  void Read();

  int fd_ = -1;
  std::atomic<bool> done_{false};
  mutable std::mutex mutex_;
  std::vector<JournalEntry> entries_;
  std::atomic<int> broken_{0};
  std::thread reader_;
};

// For a child between fork and exec: a mount namespace of its own in which `run_dir` is /run and,
// when `journal_dir` is not empty, `journal_dir` is /var/log/journal (so that a journald started
// there writes nothing of the machine's). Root uses the namespace alone, another user a user
// namespace too that maps its own ids. Exits with kNoPrivateRun when that cannot be had.
std::function<void()> PrivateRun(const std::string& run_dir, const std::string& journal_dir = {});
inline constexpr int kNoPrivateRun = 125;
// True when PrivateRun works here (tried in a child).
bool PrivateRunPossible(const std::string& run_dir);

}  // namespace zeljob::test
