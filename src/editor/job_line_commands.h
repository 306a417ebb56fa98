// The Add, Change and Delete job line commands as decisions without widgets: they move one
// table row into the job line dialog and back, keep the table sorted and the grid's current row
// on the line just edited. The window and the dialog plug in through the two interfaces below.
#pragma once

#include <cstdint>
#include <string>

#include "model/job_document.h"
#include "model/job_line_table.h"

namespace zeljob {

// What the main window offers the commands.
class JobLineWindow {
 public:
  virtual ~JobLineWindow() = default;
  virtual JobDocument& Document() = 0;
  virtual bool ValidateJobHeader() = 0;
  // The grid's table model, the one writer of the table while a view shows it.
  virtual std::int32_t AppendRow(const JobLineTable::Row& row) = 0;  // -1 when full
  virtual void ReplaceRow(std::int32_t row, const JobLineTable::Row& cells) = 0;
  virtual bool DeleteRow(std::int16_t row) = 0;
  virtual void SortRows() = 0;
  virtual void ReadAllRowsAgain() = 0;  // and repaint
  virtual Bookmark CurrentRowBookmark() const = 0;
  // The current row's position counted from the top visible row of the grid.
  virtual int CurrentRowPosition() const = 0;
  virtual void SelectGridRow(std::int32_t row) = 0;
};

// What the commands need of the job line dialog: its fields by table column, and showing it.
class JobLineDialogPort {
 public:
  virtual ~JobLineDialogPort() = default;
  // Text fields by column (0, 1, 4, 7 to 13); the options (3) go through options_value.
  virtual void PutText(int column, const std::string& text) = 0;
  virtual void PutTypeIndex(std::int16_t index) = 0;  // -1: no type
  virtual void PutFlag(int column, bool ticked) = 0;  // columns 5 and 6
  virtual void set_options_value(const std::string& options) = 0;
  // The field text of column 0 as it stands now.
  virtual std::string LineNumberText() const = 0;
  // Shows the dialog modally; LineConfirmed afterwards.
  virtual bool ShowModal() = 0;
  // The value the dialog gives back for a column ("true"/"false" for the flags).
  virtual std::string Value(int column) const = 0;
};

// The dialog's values as a table row, the fifteen cells in column order.
JobLineTable::Row ReadDialogValues(const JobLineDialogPort& dialog);
// Puts a row into the dialog in the order that lets the type go in before what it empties.
void PutRowIntoDialog(const JobLineTable::Row& row, JobLineDialogPort& dialog);

// The header check first: a line is only added to a job whose header is complete.
void AddJobLine(JobLineWindow& window, JobLineDialogPort& dialog);
void ChangeJobLine(JobLineWindow& window, JobLineDialogPort& dialog);
// True when the job line number of the row was changed. `cancelled`, when given, is set once
// the dialog was shown and cancelled.
bool EditJobLineRow(const Bookmark& bookmark, JobLineWindow& window, JobLineDialogPort& dialog,
                    bool* cancelled = nullptr);
void DeleteJobLine(JobLineWindow& window);
// A copy of the current line under the number Add would propose, its lists unchanged.
void DuplicateJobLine(JobLineWindow& window);
// "Job line 20: Load stage" (the description left out when empty), for a box's detail.
std::string LineName(const JobLineTable& table, std::int32_t row);

}  // namespace zeljob
