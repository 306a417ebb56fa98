// The "Check Job" window: what `zeljob --check` would print for the job being edited (its
// findings, the plan of waves, the widest), beside the editor, with its verdict on top; errors
// and warnings carry their icon and colour, long findings wrap. A double-click on a finding
// selects its line in the grid; Escape and Ctrl+W close the window.
#pragma once

#include <QWidget>

#include "engine/job_check.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace zeljob {

class CheckJobWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CheckJobWindow(QWidget* owner);

  // Shows the check of the job as it is now.
  void ShowCheck(const JobCheck& check);
  QListWidget* List() const { return list_; }
  QLabel* Verdict() const { return verdict_text_; }

 signals:
  // A finding about a line was double-clicked: its table row.
  void LineChosen(int row);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Chosen(QListWidgetItem* item);
  void Paint();  // the colours of the palette in force

  QLabel* verdict_icon_;
  QLabel* verdict_text_;
  QListWidget* list_;
  JobCheck shown_;
};

}  // namespace zeljob
