#include "model/job_line_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

#include "model/job_line_number.h"

namespace zeljob {
namespace {

constexpr std::int32_t kInitialCapacity = 2;
constexpr std::int16_t kMaxRows = std::numeric_limits<std::int16_t>::max();

}  // namespace

JobLineTable::JobLineTable() {
  Reset();
}

// The rows are owned through unique_ptr, so each one is cloned; spare rows are cloned too, which
// keeps the capacity equal.
JobLineTable::JobLineTable(const JobLineTable& other) : count_(other.count_) {
  rows_.reserve(other.rows_.size());
  for (const auto& row : other.rows_) rows_.push_back(std::make_unique<Row>(*row));
}

JobLineTable& JobLineTable::operator=(const JobLineTable& other) {
  // The copy is built in full before it is moved in, so a failed allocation leaves this table as
  // it was.
  if (this != &other) *this = JobLineTable(other);
  return *this;
}

void JobLineTable::Reset() {
  rows_.clear();
  // The rows were cleared first, so Resize builds new ones whose cells are all nothing.
  Resize(kInitialCapacity);
  count_ = 0;
}

std::int32_t JobLineTable::TableRowCapacity() const {
  return static_cast<std::int32_t>(rows_.size());
}

std::int16_t JobLineTable::JobLineCount() const {
  return count_;
}

void JobLineTable::SetJobLineCount(std::int16_t count) {
  // Clamped as 32-bit values: the capacity can be larger than a 16-bit count can hold.
  count_ = static_cast<std::int16_t>(
      std::clamp<std::int32_t>(count, 0, std::min(TableRowCapacity(), std::int32_t{kMaxRows})));
}

void JobLineTable::Resize(std::int32_t capacity) {
  const auto rows = static_cast<std::size_t>(std::max(capacity, kInitialCapacity));
  if (rows < rows_.size()) rows_.resize(rows);
  rows_.reserve(rows);
  while (rows_.size() < rows) rows_.push_back(std::make_unique<Row>());
  // A shrink may cut off rows in use; the count must follow, or loops up to count_ would run past
  // the vector.
  if (count_ > TableRowCapacity()) count_ = static_cast<std::int16_t>(TableRowCapacity());
}

Cell& JobLineTable::At(int column, std::int32_t row) {
  return RowAt(row).at(static_cast<std::size_t>(column));
}

const Cell& JobLineTable::At(int column, std::int32_t row) const {
  return RowAt(row).at(static_cast<std::size_t>(column));
}

JobLineTable::Row& JobLineTable::RowAt(std::int32_t row) {
  return *rows_.at(static_cast<std::size_t>(row));
}

const JobLineTable::Row& JobLineTable::RowAt(std::int32_t row) const {
  return *rows_.at(static_cast<std::size_t>(row));
}

std::int32_t JobLineTable::LineNumberAt(std::int16_t index) const {
  if (index < 0 || index >= count_) return 0;
  return JobLineNumberRounded((*rows_[static_cast<std::size_t>(index)])[kColNumber]).value_or(0);
}

void JobLineTable::SortJobLines() {
  if (count_ < 2) return;
  const auto n = static_cast<std::size_t>(count_);
  // Key per row: rows without a number first (false < true), then by the integer part.
  std::vector<std::pair<bool, double>> keys(n);
  for (std::size_t r = 0; r < n; ++r) {
    std::optional<double> v = JobLineNumberFloor((*rows_[r])[kColNumber]);
    keys[r] = {v.has_value(), v.value_or(0.0)};
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<std::unique_ptr<Row>> sorted;
  sorted.reserve(rows_.size());
  for (std::size_t r : order) sorted.push_back(std::move(rows_[r]));
  for (std::size_t r = n; r < rows_.size(); ++r) sorted.push_back(std::move(rows_[r]));
  rows_ = std::move(sorted);
}

bool JobLineTable::DeleteJobLineRow(std::int16_t index) {
  if (index < 0 || index >= count_) return false;
  const std::int16_t old_count = count_;
  std::int32_t capacity = TableRowCapacity();
  if (capacity > kInitialCapacity) --capacity;
  --count_;
  // The rows behind the deleted one move up by one, keeping their order; the deleted row's
  // cells end up behind the rows in use, where nothing reads them.
  if (old_count != 1) {
    // With 3 of 5 rows in use and index 0, rows 0 1 2 3 4 become 1 2 0 3 4; Resize then drops the
    // last, spare one. In a full table the last one is the deleted row itself.
    std::rotate(rows_.begin() + index, rows_.begin() + index + 1, rows_.begin() + old_count);
  } else {
    // Row 1 is there because Resize never goes below two rows.
    std::swap(rows_[0], rows_[1]);  // the only row: row 0 takes the cells of row 1
  }
  Resize(capacity);
  return true;
}

std::int16_t JobLineTable::FindJobLineRow(std::int32_t number) const {
  for (std::int16_t r = 0; r < count_; ++r) {
    std::optional<double> v = JobLineNumberFloor((*rows_[static_cast<std::size_t>(r)])[kColNumber]);
    if (v && *v == static_cast<double>(number)) return r;
  }
  return 0;
}

std::int32_t JobLineTable::AppendRow() {
  // Checked before the increment, as count_ is 16-bit and has no room beyond this.
  if (count_ == kMaxRows) return -1;
  ++count_;
  if (count_ > TableRowCapacity()) rows_.push_back(std::make_unique<Row>());
  return count_ - 1;
}

Bookmark JobLineTable::MakeBookmark(std::int32_t row) {
  std::string text = std::to_string(row);
  if (row >= 0) text.insert(text.begin(), ' ');
  return text;
}

std::int32_t JobLineTable::IndexFromBookmark(const Bookmark& bookmark) const {
  if (!bookmark) return -1;
  // ReadLeadingNumber skips the blank MakeBookmark puts in front. A text with no number reads as 0
  // and so names row 0.
  const double index = std::nearbyint(ReadLeadingNumber(*bookmark));
  // The limit is the capacity, not count_, so a spare row can be named too. Comparing as double
  // keeps huge values away from the cast.
  if (index < 0 || index >= static_cast<double>(TableRowCapacity())) return kNoRow;
  return static_cast<std::int32_t>(index);
}

}  // namespace zeljob
