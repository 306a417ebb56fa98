// One change to the job's rows in use, kept small for undo: the rows before and after it with
// the unchanged rows at both ends left out. Add, Change, Delete and Duplicate each make one; a
// sort that moves a line far makes it as wide as the move.
#pragma once

#include <cstdint>
#include <vector>

#include "model/job_line_table.h"

namespace zeljob {

// The rows in use, in table order.
std::vector<JobLineTable::Row> RowsInUse(const JobLineTable& table);

struct RowsChange {
  std::int32_t first = 0;                 // the first row that differs
  std::vector<JobLineTable::Row> before;  // rows first.. before the change
  std::vector<JobLineTable::Row> after;   // rows first.. after it
  bool Empty() const { return before.empty() && after.empty(); }

  // The change from `before` (RowsInUse taken earlier) to the table as it is now.
  static RowsChange Between(const std::vector<JobLineTable::Row>& before, const JobLineTable& now);
  // Puts the `before` rows back in place of the `after` rows (undo), or the other way (redo).
  void Undo(JobLineTable& table) const { Replace(table, after.size(), before); }
  void Redo(JobLineTable& table) const { Replace(table, before.size(), after); }

 private:
  void Replace(JobLineTable& table, std::size_t remove,
               const std::vector<JobLineTable::Row>& insert) const;
};

}  // namespace zeljob
