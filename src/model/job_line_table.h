// The editor's table of job lines: fourteen cells per row in the job file's attribute order,
// with the rows in use, the rows allocated and the bookmark functions the grid feed uses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/cell.h"

namespace zeljob {

// Column indexes, in the job file's attribute order.
enum JobLineColumn : int {
  kColBatchLine = 0,
  kColDescription = 1,
  kColType = 2,
  kColOptions = 3,
  kColWait = 4,
  kColStopOnError = 5,
  kColActive = 6,
  kColOwnBatchFile = 7,
  kColIntLogFile = 8,
  kColIntErrFile = 9,
  kColSkipOnError = 10,
  kColSkipOnSuccess = 11,
  kColRepeatOnError = 12,
  kColRepeatOnSuccess = 13,
};

// A bookmark names a row by its index as display text (" 3"); std::nullopt is the null value.
using Bookmark = std::optional<std::string>;

class JobLineTable {
 public:
  static constexpr std::int16_t TableColumnCount = 14;
  static constexpr std::int32_t kNoRow = -2000;  // a bookmark that names no row
  using Row = std::array<Cell, TableColumnCount>;

  JobLineTable();  // the initial shape: 2 rows allocated, none in use

  // Back to the initial shape (start-up and New): every cell nothing.
  void Reset();

  std::int32_t TableRowCapacity() const;
  std::int16_t JobLineCount() const;
  void SetJobLineCount(std::int16_t count);  // at most TableRowCapacity()
  // Reallocates to `capacity` rows (at least 2), keeping the cells of the rows that remain.
  void Resize(std::int32_t capacity);

  // Cell access; column 0..13, row 0..TableRowCapacity()-1.
  Cell& At(int column, std::int32_t row);
  const Cell& At(int column, std::int32_t row) const;
  Row& RowAt(std::int32_t row);
  const Row& RowAt(std::int32_t row) const;

  std::int16_t Get_BatchLine_Count() const;
  std::int32_t Get_BatchLine_Number(std::int16_t index) const;
  void SortJobLines();
  bool DeleteJobLineRow(std::int16_t index);
  std::int16_t FindJobLineRow(std::int32_t number) const;
  Bookmark GrowTable();
  static Bookmark MakeBookmark(std::int32_t row);
  std::int32_t IndexFromBookmark(const Bookmark& bookmark, bool reading_backwards) const;
  Bookmark GetRelativeBookmark(const Bookmark& bookmark, std::int16_t step) const;
  // The cell, or the null value when the bookmark or column names no cell in use.
  Cell GetCellValue(const Bookmark& bookmark, std::int16_t column) const;

 private:
  std::vector<Row> rows_;  // rows_.size() == TableRowCapacity()
  std::int16_t count_ = 0;
};

}  // namespace zeljob
