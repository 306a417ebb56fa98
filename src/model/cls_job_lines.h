// The job line records of one run, in insertion order, looked up by job line number, with the
// highest number ever added (retry copies are numbered from it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/cls_job_line.h"

namespace zeljob {

class clsJobLines {
 public:
  using LinePtr = std::shared_ptr<clsJobLine>;

  // Iterates by position, so records appended during the iteration leave it valid (and are
  // reached by it).
  class iterator {
   public:
    iterator(const clsJobLines* owner, std::size_t pos) : owner_(owner), pos_(pos) {}
    const LinePtr& operator*() const { return owner_->lines_[pos_]; }
    iterator& operator++() {
      ++pos_;
      return *this;
    }
    bool operator==(const iterator& o) const {
      return pos_ == o.end_pos() || o.pos_ == end_pos() ? AtEnd() == o.AtEnd() : pos_ == o.pos_;
    }

   private:
    std::size_t end_pos() const { return static_cast<std::size_t>(-1); }
    bool AtEnd() const { return pos_ == end_pos() || pos_ >= owner_->lines_.size(); }
    const clsJobLines* owner_;
    std::size_t pos_;
  };

  std::int16_t HighestJobLineNr() const { return highest_; }
  // The new record, or nullptr (and no change) when a record with that number is present.
  LinePtr Add(std::int16_t iJobLineNr);
  // Removes the record under that key (decimal text) or at that position (from 1); throws
  // std::invalid_argument when there is none. HighestJobLineNr is not lowered.
  void Delete(const std::string& key);
  void Delete(std::int32_t position);
  bool JobLineNrExists(std::int16_t iJobLineNr) const;
  // The first record in insertion order with that JobLineNr, or nullptr.
  LinePtr Line(std::int16_t iJobLineNr) const;
  // The record at a position counted from 1, or nullptr when out of range.
  LinePtr Item(std::int32_t index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(lines_.size()); }
  void Clear();

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, static_cast<std::size_t>(-1)); }

 private:
  std::vector<LinePtr> lines_;
  std::int16_t highest_ = -1;
  // Implementation's choice (O(1) average look-up that still answers "first record in
  // insertion order whose JobLineNr equals n").
  std::unordered_map<std::int16_t, std::vector<std::size_t>> index_;
};

}  // namespace zeljob
