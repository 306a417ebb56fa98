// The "Check Job" window: what `zeljob --check` would print for the job being edited (its
// findings, the plan of waves, the widest), beside the editor; a double-click on a finding
// selects its line in the grid.
#pragma once

#include <QWidget>

#include "engine/job_check.h"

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

 signals:
  // A finding about a line was double-clicked: its table row.
  void LineChosen(int row);

 private:
  void Chosen(QListWidgetItem* item);

  QListWidget* list_;
};

}  // namespace zeljob
