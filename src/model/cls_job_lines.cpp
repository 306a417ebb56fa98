#include "model/cls_job_lines.h"

#include <charconv>
#include <stdexcept>

namespace zeljob {

const std::unordered_map<std::int16_t, std::size_t>& clsJobLines::Index() const {
  const std::uint64_t changes = clsJobLine::JobLineNrChanges();
  if (index_stale_ || changes != index_changes_) {
    index_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) index_.emplace(lines_[i]->JobLineNr(), i);
    index_changes_ = changes;
    index_stale_ = false;
  }
  return index_;
}

clsJobLines::LinePtr clsJobLines::Add(std::int16_t iJobLineNr) {
  if (JobLineNrExists(iJobLineNr)) return nullptr;
  auto line = std::make_shared<clsJobLine>();
  line->JobLineNr_ = iJobLineNr;
  lines_.push_back(line);
  keys_.push_back(iJobLineNr);
  index_.emplace(iJobLineNr, lines_.size() - 1);  // Index() above left it current
  if (iJobLineNr > highest_) highest_ = iJobLineNr;
  return line;
}

void clsJobLines::RemoveAt(std::size_t pos) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(pos));
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(pos));
  index_stale_ = true;  // positions behind it moved
}

void clsJobLines::Delete(const std::string& key) {
  // A key is the canonical decimal text of a 16-bit number ("20", "-5").
  std::int16_t nr = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), nr);
  if (ec == std::errc() && end == key.data() + key.size() && std::to_string(nr) == key) {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == nr) {
        RemoveAt(i);
        return;
      }
    }
  }
  throw std::invalid_argument("clsJobLines::Delete: no record under key \"" + key + "\"");
}

void clsJobLines::Delete(std::int32_t position) {
  if (position < 1 || position > Count()) {
    throw std::invalid_argument("clsJobLines::Delete: no record at position " +
                                std::to_string(position));
  }
  RemoveAt(static_cast<std::size_t>(position - 1));
}

bool clsJobLines::JobLineNrExists(std::int16_t iJobLineNr) const {
  return Index().count(iJobLineNr) != 0;
}

clsJobLines::LinePtr clsJobLines::Line(std::int16_t iJobLineNr) const {
  const auto& index = Index();
  auto it = index.find(iJobLineNr);
  return it == index.end() ? nullptr : lines_[it->second];
}

clsJobLines::LinePtr clsJobLines::Item(std::int32_t index) const {
  if (index < 1 || index > Count()) return nullptr;
  return lines_[static_cast<std::size_t>(index - 1)];
}

void clsJobLines::Clear() {
  lines_.clear();
  keys_.clear();
  index_.clear();
  index_stale_ = false;
  highest_ = -1;
}

}  // namespace zeljob
