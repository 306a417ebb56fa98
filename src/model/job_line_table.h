// The editor's table of job lines: twenty-one cells per row in the job file's attribute order,
// with the rows in use, the rows allocated and the bookmarks that name the grid's current row.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/cell.h"

namespace zeljob {

// Column indexes, in the job file's attribute order.
enum JobLineColumn : int {
  kColNumber = 0,
  kColDescription = 1,
  kColType = 2,
  kColOptions = 3,
  kColWait = 4,
  kColStopOnError = 5,
  kColActive = 6,
  kColOwnProgram = 7,
  kColIntLogFile = 8,
  kColIntErrFile = 9,
  kColSkipOnError = 10,
  kColSkipOnSuccess = 11,
  kColRepeatOnError = 12,
  kColRepeatOnSuccess = 13,
  kColTimeLimit = 14,  // whole seconds; empty or absent: no limit
  kColPool = 15,       // the pool whose slot the line takes; empty or absent: none
  // The line's attempts (attempt_rule.h); empty or absent: tried once.
  kColRetries = 16,
  kColRetryDelay = 17,
  kColRetryBackoff = 18,
  kColRetryOn = 19,
  kColSlurmArguments = 20,  // more srun options for the line; empty or absent: none
};

// A bookmark names a row by its index as display text (" 3"); std::nullopt is the null value.
using Bookmark = std::optional<std::string>;

class JobLineTable {
 public:
  static constexpr std::int16_t TableColumnCount = 21;
  static constexpr std::int32_t kNoRow = -2000;  // a bookmark that names no row
  using Row = std::array<Cell, TableColumnCount>;

  JobLineTable();  // the initial shape: 2 rows allocated, none in use
  JobLineTable(const JobLineTable& other);
  JobLineTable& operator=(const JobLineTable& other);
  JobLineTable(JobLineTable&&) noexcept = default;
  JobLineTable& operator=(JobLineTable&&) noexcept = default;

  // Back to the initial shape (start-up and New): every cell nothing.
  void Reset();

  std::int32_t TableRowCapacity() const;
  std::int16_t JobLineCount() const;
  void SetJobLineCount(std::int16_t count);  // clamped to 0..TableRowCapacity()
  // Reallocates to `capacity` rows (at least 2), keeping the cells of the rows that remain.
  void Resize(std::int32_t capacity);

  // Cell access; column 0..19, row 0..TableRowCapacity()-1.
  Cell& At(int column, std::int32_t row);
  const Cell& At(int column, std::int32_t row) const;
  Row& RowAt(std::int32_t row);
  const Row& RowAt(std::int32_t row) const;

  // Job line numbers (sorting, FindJobLineRow, LineNumberAt) are read from column 0 as
  // decimal text, blanks around it ignored, "." as the decimal point (see job_line_number.h).
  // A cell without such a number (nothing, null, empty, letters, "1,5", out of range; possible
  // only after loading a foreign job file) never raises an error:
  //  - SortJobLines puts it before every numbered row, such rows keeping their order, so the
  //    last row still carries the highest number and the odd rows stand out at the top;
  //  - FindJobLineRow never matches it;
  //  - LineNumberAt gives 0 for it (also for numbers beyond 32 bits).

  // Column 0 of that row rounded to the nearest integer; 0 for a row not in use.
  std::int32_t LineNumberAt(std::int16_t index) const;
  // Ascending by the integer part of column 0; rows with equal numbers keep their order.
  // O(n log n).
  void SortJobLines();
  bool DeleteJobLineRow(std::int16_t index);
  // The first row in use whose column 0, cut to its integer part, equals `number`; else 0.
  std::int16_t FindJobLineRow(std::int32_t number) const;
  // The Add command's append step: one more row in use, growing the table when it is full.
  // Returns the index of the new row (its old cells are left for the caller to overwrite);
  // -1 when the table already holds 32767 rows.
  std::int32_t AppendRow();
  // The row index as display text: " 3" for 3, "-1" for -1.
  static Bookmark MakeBookmark(std::int32_t row);
  // The bookmark's row, or kNoRow; -1 without a bookmark.
  std::int32_t IndexFromBookmark(const Bookmark& bookmark) const;

 private:
  // One allocation per row, so that sorting and deleting move pointers, not 20 cells each.
  // rows_.size() == TableRowCapacity(); no entry is null.
  std::vector<std::unique_ptr<Row>> rows_;
  std::int16_t count_ = 0;
};

}  // namespace zeljob
