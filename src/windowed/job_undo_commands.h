// The undo steps of the editor (QUndoStack commands): a header field's text, and a change to
// the job lines (Add, Change, Delete, Duplicate) kept as the rows that differ.
#pragma once

#include <QString>
#include <QUndoCommand>
#include <functional>

#include "editor/job_rows_change.h"

class QLineEdit;

namespace zeljob {

class JobTableModel;

// Typing in one header field: consecutive edits of the same field are one step.
class HeaderTextCommand : public QUndoCommand {
 public:
  // `apply` sets the field's text without recording a new step.
  HeaderTextCommand(int field, QString before, QString after,
                    std::function<void(int field, const QString& text)> apply);
  void undo() override;
  void redo() override;
  int id() const override { return 1000 + field_; }
  bool mergeWith(const QUndoCommand* other) override;

 private:
  int field_;
  QString before_;
  QString after_;
  std::function<void(int, const QString&)> apply_;
  bool done_ = true;  // pushed after the field already shows `after`
};

// A change to the rows in use, through the grid's model; `select` puts the grid's current row
// on the first row that changed.
class RowsCommand : public QUndoCommand {
 public:
  RowsCommand(const QString& text, RowsChange change, JobLineTable& table, JobTableModel& model,
              std::function<void(std::int32_t row)> select);
  void undo() override;
  void redo() override;

 private:
  RowsChange change_;
  JobLineTable& table_;
  JobTableModel& model_;
  std::function<void(std::int32_t)> select_;
  bool done_ = true;  // pushed after the command already changed the table
};

}  // namespace zeljob
