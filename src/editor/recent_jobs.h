// The File menu's "Recent Jobs": the job files last opened or saved, newest first, at most
// eight, each once; the menu's numbered captions, with files that are gone marked.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zeljob {

class RecentJobs {
 public:
  static constexpr std::size_t kMaxEntries = 8;

  RecentJobs() = default;
  // From stored paths (the settings'), blanks and repeats dropped, cut to the newest eight.
  explicit RecentJobs(const std::vector<std::string>& stored);

  // A job file was opened or saved: it moves to the front.
  void Add(const std::string& path);
  void Clear() { paths_.clear(); }
  const std::vector<std::string>& Paths() const { return paths_; }

  // "&1 /jobs/nightly.xml", ... ("&" doubled inside a path so that it shows), with
  // " (missing)" after a path for which `exists` says no.
  std::vector<std::string> Captions(const std::function<bool(const std::string&)>& exists) const;

 private:
  std::vector<std::string> paths_;
};

}  // namespace zeljob
