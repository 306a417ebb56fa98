#include "platform/activity_waiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/process_table.h"

namespace zeljob {
namespace {

// How often a wait looks at children whose end nothing announces (no descriptor was left).
constexpr int kPollChildrenMs = 25;
constexpr std::uint32_t kWatchMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_ONLYDIR;

}  // namespace

struct ActivityWaiter::Impl {
  int inotify_fd = -1;
  int wake_fd = -1;  // told by the table of ends that another thread reaped
  std::vector<int> extra_fds;
  std::map<std::string, int> folder_watch;  // folder -> watch descriptor
  // (watch descriptor, file name) -> the paths given for it (several spellings may meet)
  std::map<std::pair<int, std::string>, std::vector<std::string>> watched;
  std::uint64_t children_ended = 0;
  std::uint32_t end_list = 0;     // made at the first WatchProcess
  std::set<std::string> changed;  // bounded by the watched paths
  bool events_lost = false;

  void DrainWake() const {
    if (wake_fd < 0) return;
    std::uint64_t told = 0;
    [[maybe_unused]] const ssize_t n = read(wake_fd, &told, sizeof told);
  }

  // The descriptors a wait polls: the children's, the wake, inotify's (at `inotify_at`), then
  // the extra ones, from the index returned.
  std::size_t PollSet(int children_fd, std::vector<pollfd>& fds, std::size_t& inotify_at) const {
    fds.clear();
    if (children_fd >= 0) fds.push_back({children_fd, POLLIN, 0});
    if (wake_fd >= 0) fds.push_back({wake_fd, POLLIN, 0});
    inotify_at = fds.size();
    if (inotify_fd >= 0) fds.push_back({inotify_fd, POLLIN, 0});
    const std::size_t extra_at = fds.size();
    for (int fd : extra_fds) fds.push_back({fd, POLLIN, 0});
    return extra_at;
  }

  // Reads every queued event; true when one names a watched file.
  bool DrainEvents() {
    bool hit = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = read(inotify_fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t off = 0; off < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + off);
        if (event->len > 0) {
          auto it = watched.find({event->wd, std::string(event->name)});
          if (it != watched.end()) {
            hit = true;
            changed.insert(it->second.begin(), it->second.end());
          }
        }
        if (event->mask & IN_Q_OVERFLOW) {  // events were lost: better look
          hit = true;
          events_lost = true;
        }
        off += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return hit;
  }
};

ActivityWaiter::ActivityWaiter() : impl_(new Impl) {
  impl_->inotify_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  impl_->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  impl_->children_ended = process_table::ReapEnded();
}

ActivityWaiter::~ActivityWaiter() {
  if (impl_->inotify_fd >= 0) close(impl_->inotify_fd);
  if (impl_->wake_fd >= 0) close(impl_->wake_fd);
  if (impl_->end_list != 0) process_table::DropEndList(impl_->end_list);
  delete impl_;
}

namespace {

std::pair<std::string, std::string> FolderAndName(const std::string& path) {
  const std::filesystem::path file(path);
  std::string folder = file.parent_path().string();
  if (folder.empty()) folder.assign(1, '.');
  return {folder, file.filename().string()};
}

}  // namespace

bool ActivityWaiter::WatchFile(const std::string& path) {
  if (path.empty()) return true;  // nothing to look at
  if (impl_->inotify_fd < 0) return false;
  const auto [folder, name] = FolderAndName(path);
  if (name.empty()) return false;
  auto it = impl_->folder_watch.find(folder);
  if (it == impl_->folder_watch.end()) {
    const int wd = inotify_add_watch(impl_->inotify_fd, folder.c_str(), kWatchMask);
    if (wd < 0) return false;  // no such folder (yet), or no watches left
    it = impl_->folder_watch.emplace(folder, wd).first;
  }
  std::vector<std::string>& paths = impl_->watched[{it->second, name}];
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  return true;
}

void ActivityWaiter::UnwatchFile(const std::string& path) {
  if (path.empty()) return;
  const auto [folder, name] = FolderAndName(path);
  auto it = impl_->folder_watch.find(folder);
  if (it == impl_->folder_watch.end()) return;
  auto paths = impl_->watched.find({it->second, name});
  if (paths == impl_->watched.end()) return;
  std::erase(paths->second, path);
  if (paths->second.empty()) impl_->watched.erase(paths);
}

void ActivityWaiter::UnwatchAll() {
  if (impl_->inotify_fd < 0) return;
  for (const auto& [folder, wd] : impl_->folder_watch) inotify_rm_watch(impl_->inotify_fd, wd);
  impl_->folder_watch.clear();
  impl_->watched.clear();
}

void ActivityWaiter::WatchProcess(std::int32_t handle) {
  if (impl_->end_list == 0) impl_->end_list = process_table::NewEndList();
  process_table::ReportEndTo(handle, impl_->end_list);
}

void ActivityWaiter::TakeEnded(std::vector<std::int32_t>& into) {
  if (impl_->end_list == 0) return;
  // What has been taken in need not wake the next Wait again; what ends after it will.
  impl_->children_ended = process_table::TakeEnds(impl_->end_list, into);
}

bool ActivityWaiter::TakeChangedFiles(std::vector<std::string>& into) {
  if (impl_->inotify_fd >= 0) impl_->DrainEvents();
  into.insert(into.end(), impl_->changed.begin(), impl_->changed.end());
  impl_->changed.clear();
  const bool lost = impl_->events_lost;
  impl_->events_lost = false;
  return lost;
}

void ActivityWaiter::AlsoWakeOn(int fd) {
  if (fd >= 0) impl_->extra_fds.push_back(fd);
}

void ActivityWaiter::StopWakingOn(int fd) {
  auto& fds = impl_->extra_fds;
  fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
}

bool ActivityWaiter::Wait(int timeout_ms) {
  // Marked first: an end reaped by another thread before this is seen by the counter below.
  process_table::WaitBegins(impl_->wake_fd);
  struct WaitEnds {
    int fd;
    ~WaitEnds() { process_table::WaitEnds(fd); }
  } wait_ends{impl_->wake_fd};
  using Clock = std::chrono::steady_clock;
  const bool forever = timeout_ms < 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(forever ? 0 : timeout_ms);
  std::vector<pollfd> fds;
  bool woken = false;
  for (bool first = true;; first = false) {
    // Emptied before the look at the counter: an end reaped after it makes it readable again.
    impl_->DrainWake();
    const std::uint64_t ended = process_table::ReapEnded();
    if (ended != impl_->children_ended) {
      woken = true;
      break;
    }
    const int children_fd = process_table::ActivityDescriptor();
    // Asleep until something happens; only children that nothing announces are looked at
    // now and then.
    int step = children_fd < 0 || process_table::NeedsPolling() ? kPollChildrenMs : -1;
    if (!forever) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 && !first) break;  // Wait(0) still looks once
      const int bounded = left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
      if (step < 0 || bounded < step) step = bounded;
    }
    std::size_t inotify_at = 0;
    const std::size_t extra_at = impl_->PollSet(children_fd, fds, inotify_at);
    const int r = poll(fds.data(), fds.size(), step);
    if (r < 0 && errno == EINTR) {
      woken = true;  // a signal: the caller may have a flag to look at
      break;
    }
    if (r < 0) {
      usleep(static_cast<useconds_t>(step < 0 ? kPollChildrenMs : step) * 1000);
      continue;  // poll itself failed: keep a pace
    }
    if (r == 0) continue;
    if (std::any_of(fds.begin() + static_cast<std::ptrdiff_t>(extra_at), fds.end(),
                    [](const pollfd& p) { return p.revents != 0; })) {
      woken = true;
      break;
    }
    if (impl_->inotify_fd >= 0 && fds[inotify_at].revents != 0 && impl_->DrainEvents()) {
      woken = true;
      break;
    }
    // A child descriptor that stays readable without an end to reap (a foreign child's
    // SIGCHLD is drained by the reap) must not make this loop spin.
    if (children_fd >= 0 && (fds[0].revents & POLLIN) &&
        process_table::ReapEnded() == impl_->children_ended)
      usleep(10 * 1000);
  }
  // Whatever woke us, the caller looks at every line now: ends seen so far are taken in.
  impl_->children_ended = process_table::ReapEnded();
  return woken;
}

}  // namespace zeljob
