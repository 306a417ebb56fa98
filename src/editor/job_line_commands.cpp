#include "editor/job_line_commands.h"

#include <cmath>
#include <limits>

#include "editor/job_line_fields.h"
#include "editor/job_line_form_rules.h"
#include "model/job_line_types.h"
#include "platform/message_box.h"
#include "util/number_text.h"

namespace zeljob {
namespace {

// The integer part of the dialog's job line number; 0 when it is none.
std::int32_t WholePart(const std::string& text) {
  const std::optional<double> v = ParseDecimalNumber(text);
  if (!v) return 0;
  const double f = std::floor(*v);
  if (f < std::numeric_limits<std::int32_t>::min() || f > std::numeric_limits<std::int32_t>::max())
    return 0;
  return static_cast<std::int32_t>(f);
}

void SelectLine(JobLineWindow& window, const std::string& batch_line) {
  window.SelectGridRow(window.Document().Table.FindJobLineRow(WholePart(batch_line)));
}

// The row Change and Delete act on: the grid's current row, or the last row when the grid says
// row 0 while its current position is further down.
std::int32_t CurrentRow(JobLineWindow& window) {
  const JobLineTable& table = window.Document().Table;
  std::int32_t row = table.IndexFromBookmark(window.CurrentRowBookmark());
  if (row == 0 && window.CurrentRowPosition() >= 2) row = table.JobLineCount() - 1;
  return row;
}

void PutCell(const Cell& cell, const JobLineField& field, JobLineDialogPort& dialog) {
  const std::string text = cell.Text();  // null and nothing go in as empty texts
  switch (field.kind) {
    case FieldKind::TypeList:
      dialog.PutTypeIndex(GetListIndex(text));
      break;
    case FieldKind::Options:
      dialog.set_options_value(text);
      break;
    case FieldKind::Flag:
      dialog.PutFlag(field.column, cell.IsText() && text == "true");
      break;
    case FieldKind::Text:
    case FieldKind::File:
      dialog.PutText(field.column, text);
  }
}

// Every field as a new line starts: empty texts, no type (the dialog's sign of a new line, for
// which it proposes a number), no options, the flags as the table says.
void PutNewLineIntoDialog(JobLineDialogPort& dialog) {
  for (const JobLineField& f : JobLineFields()) {
    switch (f.kind) {
      case FieldKind::TypeList:
        dialog.PutTypeIndex(-1);
        break;
      case FieldKind::Options:
        dialog.set_options_value("");
        break;
      case FieldKind::Flag:
        dialog.PutFlag(f.column, f.new_line_flag);
        break;
      case FieldKind::Text:
      case FieldKind::File:
        dialog.PutText(f.column, "");
    }
  }
}

}  // namespace

JobLineTable::Row ReadDialogValues(const JobLineDialogPort& dialog) {
  JobLineTable::Row row;
  for (int c = 0; c < JobLineTable::TableColumnCount; ++c) row[c] = Cell(dialog.Value(c));
  return row;
}

void PutRowIntoDialog(const JobLineTable::Row& row, JobLineDialogPort& dialog) {
  // The user files go in only with a program of the line's own.
  const bool user_files = !row[kColOwnProgram].Text().empty();
  for (const JobLineField& f : JobLineFields()) {
    if (f.kind != FieldKind::File || user_files) PutCell(row[f.column], f, dialog);
  }
}

void AddJobLine(JobLineWindow& window, JobLineDialogPort& dialog) {
  if (!window.ValidateJobHeader()) return;
  JobDocument& doc = window.Document();
  doc.JobSaved = false;
  if (doc.Table.JobLineCount() == std::numeric_limits<std::int16_t>::max()) {
    // The line count is 16-bit: a line the table cannot hold is not asked for.
    ShowMessage("The job already holds 32767 job lines", "Add Job Line", MsgButtons::Ok,
                MsgIcon::Exclamation);
    return;
  }
  PutNewLineIntoDialog(dialog);
  if (!dialog.ShowModal()) return;
  const JobLineTable::Row values = ReadDialogValues(dialog);
  if (window.AppendRow(values) < 0) return;
  window.SortRows();
  window.ReadAllRowsAgain();
  SelectLine(window, values[kColNumber].Text());
}

void ChangeJobLine(JobLineWindow& window, JobLineDialogPort& dialog) {
  if (!window.ValidateJobHeader()) return;
  const JobLineTable& table = window.Document().Table;
  if (table.JobLineCount() == 0) return;
  const std::int32_t row = CurrentRow(window);
  bool changed = false;
  bool cancelled = false;
  if (row < table.JobLineCount()) {
    const bool last_row_rule = row != table.IndexFromBookmark(window.CurrentRowBookmark());
    changed = EditJobLineRow(
        last_row_rule ? JobLineTable::MakeBookmark(row) : window.CurrentRowBookmark(), window,
        dialog, &cancelled);
  }
  if (changed) window.SortRows();
  window.ReadAllRowsAgain();
  // After Cancel the line that was edited stays selected, also when a number had been typed
  // over the one the dialog showed (that number may name another line, or none).
  if (cancelled) {
    window.SelectGridRow(row);
    return;
  }
  const std::string number = dialog.Value(kColNumber);
  if (!TrimBlanks(number).empty()) SelectLine(window, number);
}

bool EditJobLineRow(const Bookmark& bookmark, JobLineWindow& window, JobLineDialogPort& dialog,
                    bool* cancelled) {
  JobDocument& doc = window.Document();
  doc.JobSaved = false;
  const std::int32_t row = doc.Table.IndexFromBookmark(bookmark);
  if (row < 0 || row >= doc.Table.JobLineCount()) return false;
  PutRowIntoDialog(doc.Table.RowAt(row), dialog);
  const std::string old_number = dialog.LineNumberText();
  if (!dialog.ShowModal()) {
    if (cancelled != nullptr) *cancelled = true;
    return false;
  }
  JobLineTable::Row values = ReadDialogValues(dialog);
  // A time limit, a pool, the attempts and srun options are written only when set: an empty one
  // stays as the row held it, so that OK on a line without them changes nothing. The dialog has
  // no field for some (the retry backoff): the row keeps its own.
  for (int c = kColTimeLimit; c <= kColSlurmArguments; ++c) {
    const Cell& old = doc.Table.At(c, row);
    if ((values[c].Text().empty() && old.Text().empty()) || FieldOfColumn(c) == nullptr)
      values[c] = old;
  }
  window.ReplaceRow(row, values);
  return values[kColNumber].Text() != old_number;
}

void DeleteJobLine(JobLineWindow& window) {
  JobDocument& doc = window.Document();
  doc.JobSaved = false;
  if (doc.Table.JobLineCount() == 0) return;
  const std::int32_t row = CurrentRow(window);
  Message question{"Delete Job Line ?", "Delete", MsgButtons::OkCancel, MsgIcon::None,
                   MsgAnswer::Cancel};
  // The question names the line it deletes: the grid's highlight may not be in view.
  if (row >= 0 && row < doc.Table.JobLineCount()) question.detail = LineName(doc.Table, row);
  if (ShowMessage(question) != MsgAnswer::Ok) return;
  const std::int16_t count = doc.Table.JobLineCount();
  if (row >= 0 && row <= std::numeric_limits<std::int16_t>::max())
    window.DeleteRow(static_cast<std::int16_t>(row));
  const std::int16_t remaining = doc.Table.JobLineCount();
  if (remaining == count) return;
  if (remaining > 0) {
    window.SelectGridRow(row < remaining ? row : remaining - 1);
  } else {
    window.ReadAllRowsAgain();
  }
}

std::string LineName(const JobLineTable& table, std::int32_t row) {
  std::string name = "Job line " + std::string(TrimBlanks(table.At(kColNumber, row).Text()));
  const std::string& description = table.At(kColDescription, row).Text();
  if (!description.empty()) name += ": " + description;
  return name;
}

void DuplicateJobLine(JobLineWindow& window) {
  JobDocument& doc = window.Document();
  JobLineTable& table = doc.Table;
  if (table.JobLineCount() == 0) return;
  const std::int32_t row = CurrentRow(window);
  if (row < 0 || row >= table.JobLineCount()) return;
  if (table.JobLineCount() == std::numeric_limits<std::int16_t>::max()) {
    ShowMessage("The job already holds 32767 job lines", "Duplicate Job Line", MsgButtons::Ok,
                MsgIcon::Exclamation);
    return;
  }
  // The number Add would propose: past the last line, so the copy never takes another's.
  const std::string number = ProposedJobLineNumber(TableJobLineSource(table));
  if (number.empty()) {
    Message message{"No free job line number after the last job line", "Duplicate Job Line",
                    MsgButtons::Ok, MsgIcon::Exclamation, std::nullopt};
    message.detail = LineName(table, row);
    ShowMessage(message);
    return;
  }
  JobLineTable::Row copy = table.RowAt(row);
  copy[kColNumber] = Cell(number);
  doc.JobSaved = false;
  if (window.AppendRow(copy) < 0) return;
  window.SortRows();
  window.ReadAllRowsAgain();
  SelectLine(window, number);
}

}  // namespace zeljob
