/*
 * Takes journal datagrams on a socket, parses them into name and value maps, and builds the
 * function that puts a folder over /run in a child. The constructor binds the socket and starts a
 * thread in Read(), which shares entries_ with Entries() under mutex_; the destructor stops that
 * thread before it closes the socket. PrivateRun() prepares its strings in the caller and returns
 * a closure for the child, which PrivateRunPossible() tries out in a forked one.
 */
#include "support/journal_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace zeljob::test {

// Fields read before a break in the protocol stay in `entry`, and a name that comes twice keeps
// its last value. An empty datagram is a valid one without fields.
bool ParseJournalDatagram(const std::string& datagram, JournalEntry& entry) {
  std::size_t pos = 0;
  while (pos < datagram.size()) {
    const std::size_t eol = datagram.find('\n', pos);
    if (eol == std::string::npos) return false;
    const std::string line = datagram.substr(pos, eol - pos);
    const std::size_t eq = line.find('=');
    // Only the first '=' divides the line, so "A=b=c" gives A the value "b=c".
    if (eq != std::string::npos) {
      entry[line.substr(0, eq)] = line.substr(eq + 1);
      pos = eol + 1;
      continue;
    }
    // A value that holds line breaks: its length, then its bytes.
    if (eol + 1 + 8 > datagram.size()) return false;
    // The length is little-endian, so the loop goes from the last byte down: 03 00 00 00 00 00 00
    // 00 gives 3.
    std::uint64_t size = 0;
    for (int i = 7; i >= 0; --i)
      size = (size << 8) | static_cast<unsigned char>(datagram[eol + 1 + i]);
    const std::size_t start = eol + 1 + 8;
    // The size is held against the bytes left before it is added to `start`, so a huge length
    // cannot wrap the sum. The second test keeps room for the closing line break: with start 12
    // and size 3 the datagram needs at least 16 bytes.
    if (size > datagram.size() - start || start + size >= datagram.size() ||
        datagram[start + size] != '\n')
      return false;
    entry[line] = datagram.substr(start, size);
    pos = start + size + 1;
  }
  return true;
}

JournalSocket::JournalSocket(const std::string& run_dir) {
  const std::string folder = run_dir + "/systemd/journal";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/socket";
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    // Keeps the destructor from closing the descriptor again; the thread was not started, so there
    // is nothing to join either.
    fd_ = -1;
    return;
  }
  ::chmod(path.c_str(), 0666);  // as journald's: every user may send
  reader_ = std::thread([this] { Read(); });
}

JournalSocket::~JournalSocket() {
  // The reader sees this after one poll timeout at the latest when nothing arrives. It is joined
  // before the close, so it never polls a descriptor number that may already belong to something
  // else.
  done_ = true;
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) ::close(fd_);
}

void JournalSocket::Read() {
  std::string buffer(256 * 1024, '\0');
  while (!done_) {
    pollfd p{fd_, POLLIN, 0};
    // The timeout of 50 ms brings the loop back to done_ even when no datagram comes.
    if (::poll(&p, 1, 50) != 1) continue;
    // An entry too large for a datagram comes as a memory file.
    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd_, &message, MSG_CMSG_CLOEXEC);
    if (n < 0) continue;
    std::string datagram(buffer.data(), static_cast<std::size_t>(n));
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      int file = -1;
      std::memcpy(&file, CMSG_DATA(c), sizeof file);
      // The passed file holds the whole entry, so it replaces the datagram's own bytes.
      datagram.clear();
      char chunk[4096];
      ssize_t got;
      // Reads at the offset of what is already held, because the file position is shared with the
      // sender and may stand at the end after its writes.
      while ((got = ::pread(file, chunk, sizeof chunk, static_cast<off_t>(datagram.size()))) > 0)
        datagram.append(chunk, static_cast<std::size_t>(got));
      ::close(file);
    }
    JournalEntry entry;
    if (!ParseJournalDatagram(datagram, entry)) {
      ++broken_;
      continue;
    }
    // Parsing is done by now, so the lock covers just the append.
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
}

std::vector<JournalEntry> JournalSocket::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

namespace {

// write() of a whole text to a file, for the child: no allocation.
bool WriteTo(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // One write for the whole text, as the kernel takes an id map in a single write; a short write
  // counts as a failure.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

}  // namespace

std::function<void()> PrivateRun(const std::string& run_dir, const std::string& journal_dir) {
  // Everything the child needs is made here, before the fork.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  // Id inside, id outside, count: user 1000 gives "1000 1000 1", so the process keeps its own
  // number.
  const std::string uid_map = std::to_string(uid) + " " + std::to_string(uid) + " 1\n";
  const std::string gid_map = std::to_string(gid) + " " + std::to_string(gid) + " 1\n";
  const bool var_journal =
      !journal_dir.empty() && std::filesystem::is_directory("/var/log/journal");
  // Captures by value, so the strings live on with the closure after this function has returned.
  return [=] {
    // For a user other than root, setgroups must be denied before gid_map is written, or the
    // kernel refuses the map.
    if (uid == 0) {
      if (::unshare(CLONE_NEWNS) != 0) ::_exit(kNoPrivateRun);
    } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
               !WriteTo("/proc/self/setgroups", "deny\n") ||
               !WriteTo("/proc/self/uid_map", uid_map) || !WriteTo("/proc/self/gid_map", gid_map)) {
      ::_exit(kNoPrivateRun);
    }
    // The mounts are made private first; otherwise the bind over /run could spread to the
    // namespace the child came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(run_dir.c_str(), "/run", nullptr, MS_BIND | MS_REC, nullptr) != 0)
      ::_exit(kNoPrivateRun);
    if (var_journal &&
        ::mount(journal_dir.c_str(), "/var/log/journal", nullptr, MS_BIND, nullptr) != 0)
      ::_exit(kNoPrivateRun);
  };
}

bool PrivateRunPossible(const std::string& run_dir) {
  const std::function<void()> enter = PrivateRun(run_dir);
  const pid_t child = ::fork();
  if (child == 0) {
    enter();
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  // Death by a signal counts as not possible, just like the exit with kNoPrivateRun.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zeljob::test
