// The job line records of one run, in insertion order, looked up by job line number, with the
// highest number ever added (retry copies are numbered from it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

#include "model/cls_job_line.h"

namespace zeljob {

class clsJobLines {
 public:
  using LinePtr = std::shared_ptr<clsJobLine>;

  // Iterates by position, so records appended during the iteration leave it valid (and are
  // reached by it). The records sit in a deque, so a reference taken from an iterator also
  // stays valid while records are appended.
  class iterator {
   public:
    iterator(const clsJobLines* owner, std::size_t pos) : owner_(owner), pos_(pos) {}
    const LinePtr& operator*() const { return owner_->lines_[pos_]; }
    iterator& operator++() {
      ++pos_;
      return *this;
    }
    // end() stands for "past the last record at the time of comparing".
    bool operator==(const iterator& o) const {
      if (AtEnd() || o.AtEnd()) return AtEnd() == o.AtEnd();
      return pos_ == o.pos_;
    }

   private:
    static constexpr std::size_t kEndPos = static_cast<std::size_t>(-1);
    bool AtEnd() const { return pos_ == kEndPos || pos_ >= owner_->lines_.size(); }
    const clsJobLines* owner_;
    std::size_t pos_;
    friend class clsJobLines;
  };

  std::int16_t HighestJobLineNr() const { return highest_; }
  // The new record, or nullptr (and no change) when a record with that number is present.
  LinePtr Add(std::int16_t iJobLineNr);
  bool JobLineNrExists(std::int16_t iJobLineNr) const;
  // The first record in insertion order with that JobLineNr, or nullptr. O(1) on average.
  LinePtr Line(std::int16_t iJobLineNr) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(lines_.size()); }
  void Clear();

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, iterator::kEndPos); }

 private:
  std::deque<LinePtr> lines_;
  std::int16_t highest_ = -1;
  // The position of each number's record; records keep their numbers and are never removed.
  std::unordered_map<std::int16_t, std::size_t> index_;
};

}  // namespace zeljob
