// The lines of one run in creation order (job lines as prepared, then retry copies as they are
// made), looked up by number, with the highest number ever added (copies are numbered from it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "engine/line_run.h"

namespace zeljob {

class RunLines {
 public:
  // Iterates by position, so lines appended during the iteration leave it valid (and are reached
  // by it); a reference to a line stays valid while lines are appended.
  template <typename Line, typename Owner>
  class Iter {
   public:
    Iter(Owner* owner, std::size_t pos) : owner_(owner), pos_(pos) {}
    Line& operator*() const { return owner_->lines_[pos_]; }
    Iter& operator++() {
      ++pos_;
      return *this;
    }
    // end() stands for "past the last line at the time of comparing".
    bool operator==(const Iter& o) const {
      if (AtEnd() || o.AtEnd()) return AtEnd() == o.AtEnd();
      return pos_ == o.pos_;
    }

   private:
    bool AtEnd() const { return pos_ == kEndPos || pos_ >= owner_->lines_.size(); }
    Owner* owner_;
    std::size_t pos_;
  };
  using iterator = Iter<LineRun, RunLines>;
  using const_iterator = Iter<const LineRun, const RunLines>;

  // The new line, its number and position set; nullptr (and no change) when that number is taken.
  LineRun* Add(std::int16_t number);
  LineRun* Find(std::int16_t number);
  const LineRun* Find(std::int16_t number) const;
  bool Has(std::int16_t number) const { return index_.count(number) != 0; }
  LineRun& At(std::size_t pos) { return lines_[pos]; }
  const LineRun& At(std::size_t pos) const { return lines_[pos]; }
  std::size_t Size() const { return lines_.size(); }
  std::int16_t Highest() const { return highest_; }
  void Clear();

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, kEndPos); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, kEndPos); }

 private:
  static constexpr std::size_t kEndPos = static_cast<std::size_t>(-1);
  std::deque<LineRun> lines_;
  std::int16_t highest_ = -1;
  // The position of each number's line; lines keep their numbers and are never removed.
  std::unordered_map<std::int16_t, std::size_t> index_;
};

}  // namespace zeljob
