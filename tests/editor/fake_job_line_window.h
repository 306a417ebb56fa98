// The main window as the job line commands see it, over a JobDocument of its own, recording
// what the commands asked of the grid.
#pragma once

#include <string>
#include <vector>

#include "editor/job_line_commands.h"

namespace zeljob::test {

// The window: a document, a grid current row, and a record of what the commands asked for.
class FakeWindow : public JobLineWindow {
 public:
  JobDocument doc;
  bool header_ok = true;
  Bookmark current;
  int position = 0;
  std::vector<std::int32_t> selected;
  int reads = 0;
  int sorts = 0;

  JobDocument& Document() override { return doc; }
  bool ValidateJobHeader() override { return header_ok; }
  std::int32_t AppendRow(const JobLineTable::Row& row) override {
    const std::int32_t r = doc.Table.AppendRow();
    if (r >= 0) doc.Table.RowAt(r) = row;
    return r;
  }
  void ReplaceRow(std::int32_t row, const JobLineTable::Row& cells) override {
    doc.Table.RowAt(row) = cells;
  }
  bool DeleteRow(std::int16_t row) override { return doc.Table.DeleteJobLineRow(row); }
  void SortRows() override {
    ++sorts;
    doc.Table.SortJobLines();
  }
  void ReadAllRowsAgain() override { ++reads; }
  Bookmark CurrentRowBookmark() const override { return current; }
  int CurrentRowPosition() const override { return position; }
  void SelectGridRow(std::int32_t row) override { selected.push_back(row); }

  std::vector<std::string> Numbers() const {
    std::vector<std::string> n;
    for (std::int16_t r = 0; r < doc.Table.JobLineCount(); ++r)
      n.push_back(doc.Table.At(kColNumber, r).Text());
    return n;
  }
};

}  // namespace zeljob::test
