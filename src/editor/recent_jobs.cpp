/*
 * Keeps a newest-first list of distinct job file paths and turns it into numbered menu captions,
 * asking the caller's predicate about each file instead of looking at the disk itself.
 */
#include "editor/recent_jobs.h"

#include <algorithm>

#include "util/number_text.h"

namespace zeljob {

RecentJobs::RecentJobs(const std::vector<std::string>& stored) {
  // Oldest first, so that Add leaves the stored order.
  for (auto it = stored.rbegin(); it != stored.rend(); ++it) Add(*it);
}

void RecentJobs::Add(const std::string& path) {
  if (TrimBlanks(path).empty()) return;
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
  paths_.insert(paths_.begin(), path);
  // Cutting after the insert drops the oldest entry: a ninth path pushes out the eighth, while
  // adding a listed one again leaves the count as it was.
  if (paths_.size() > kMaxEntries) paths_.resize(kMaxEntries);
}

std::vector<std::string> RecentJobs::Captions(
    const std::function<bool(const std::string&)>& exists) const {
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    std::string shown;
    for (const char c : paths_[i]) {
      if (c == '&') shown += '&';
      shown += c;
    }
    std::string caption = "&" + std::to_string(i + 1) + " " + shown;
    if (!exists(paths_[i])) caption += " (missing)";
    captions.push_back(std::move(caption));
  }
  return captions;
}

}  // namespace zeljob
