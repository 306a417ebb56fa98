/*
 * Undoes and redoes edits to header fields and job rows by replaying stored before and after
 * states. The edit is already visible when a command is pushed, so the first redo only clears
 * done_. Row changes run inside a model reset, after which select_ chooses the current row again.
 */
#include "windowed/job_undo_commands.h"

#include "windowed/job_table_model.h"

namespace zeljob {

HeaderTextCommand::HeaderTextCommand(int field, QString before, QString after,
                                     std::function<void(int, const QString&)> apply)
    : field_(field),
      before_(std::move(before)),
      after_(std::move(after)),
      apply_(std::move(apply)) {
  setText(QStringLiteral("Typing"));
}

void HeaderTextCommand::undo() {
  apply_(field_, before_);
}

void HeaderTextCommand::redo() {
  // QUndoStack::push calls redo at once; this swallows that call so the edit is not applied twice.
  if (done_) {
    done_ = false;
    return;
  }
  apply_(field_, after_);
}

bool HeaderTextCommand::mergeWith(const QUndoCommand* other) {
  if (other->id() != id()) return false;
  // Keeps the oldest before_ and takes the newest after_. Typing "a" to "ab" and back to "a"
  // leaves both equal, and the stack drops the obsolete step.
  after_ = static_cast<const HeaderTextCommand*>(other)->after_;
  setObsolete(after_ == before_);
  return true;
}

RowsCommand::RowsCommand(const QString& text, RowsChange change, JobLineTable& table,
                         JobTableModel& model, std::function<void(std::int32_t)> select)
    : change_(std::move(change)), table_(table), model_(model), select_(std::move(select)) {
  setText(text);
}

void RowsCommand::undo() {
  model_.ResetWith([this] { change_.Undo(table_); });
  select_(change_.first);
}

void RowsCommand::redo() {
  if (done_) {
    done_ = false;
    return;
  }
  model_.ResetWith([this] { change_.Redo(table_); });
  select_(change_.first);
}

}  // namespace zeljob
