/*
 * Finds the one stretch of rows that differs between a snapshot and the table, and later swaps one
 * side of that stretch for the other. The snapshot must be taken before the edit. Replace does not
 * compare rows, so changes must be undone and redone in order, on a table in the state they left.
 */
#include "editor/job_rows_change.h"

#include <algorithm>

namespace zeljob {

std::vector<JobLineTable::Row> RowsInUse(const JobLineTable& table) {
  std::vector<JobLineTable::Row> rows;
  rows.reserve(static_cast<std::size_t>(table.JobLineCount()));
  for (std::int32_t r = 0; r < table.JobLineCount(); ++r) rows.push_back(table.RowAt(r));
  return rows;
}

RowsChange RowsChange::Between(const std::vector<JobLineTable::Row>& before,
                               const JobLineTable& now) {
  const auto old_count = static_cast<std::int32_t>(before.size());
  const std::int32_t new_count = now.JobLineCount();
  std::int32_t head = 0;
  while (head < old_count && head < new_count &&
         before[static_cast<std::size_t>(head)] == now.RowAt(head))
    ++head;
  // The tail must not reach into the head, or equal rows would count twice: from A A to A A A the
  // head takes 2 and the tail 0, leaving one added A.
  std::int32_t tail = 0;
  while (tail < old_count - head && tail < new_count - head &&
         before[static_cast<std::size_t>(old_count - 1 - tail)] == now.RowAt(new_count - 1 - tail))
    ++tail;
  RowsChange change;
  change.first = head;
  change.before.assign(before.begin() + head, before.end() - tail);
  for (std::int32_t r = head; r < new_count - tail; ++r) change.after.push_back(now.RowAt(r));
  return change;
}

void RowsChange::Replace(JobLineTable& table, std::size_t remove,
                         const std::vector<JobLineTable::Row>& insert) const {
  const std::int32_t count = table.JobLineCount();
  const std::int32_t keep_from =
      std::min<std::int32_t>(count, first + static_cast<std::int32_t>(remove));
  // Copied out first, because a longer insert would overwrite these rows before they are moved.
  std::vector<JobLineTable::Row> tail;
  for (std::int32_t r = keep_from; r < count; ++r) tail.push_back(table.RowAt(r));
  const auto new_count =
      static_cast<std::int32_t>(first + static_cast<std::int32_t>(insert.size() + tail.size()));
  if (new_count > table.TableRowCapacity()) table.Resize(new_count);
  std::int32_t at = first;
  for (const JobLineTable::Row& row : insert) table.RowAt(at++) = row;
  for (JobLineTable::Row& row : tail) table.RowAt(at++) = std::move(row);
  table.SetJobLineCount(static_cast<std::int16_t>(new_count));
}

}  // namespace zeljob
