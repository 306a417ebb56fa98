/*
 * Lists the printed lines of a job check and turns a double-click into LineChosen. ShowCheck
 * stores a table row in each item under kRowRole, and Chosen reads it back.
 */
#include "windowed/check_job_window.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace zeljob {
namespace {

constexpr int kRowRole = Qt::UserRole + 1;

}  // namespace

CheckJobWindow::CheckJobWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("CheckJobWindow"));
  setWindowTitle(QStringLiteral("Check Job"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("CheckFindings"));
  list_->setAccessibleName(QStringLiteral("Findings and plan"));
  list_->setToolTip(QStringLiteral("Double-click a finding to select its line"));
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemDoubleClicked, this, &CheckJobWindow::Chosen);
  resize(640, 360);
}

void CheckJobWindow::ShowCheck(const JobCheck& check) {
  list_->clear();
  const std::vector<std::string> lines = check.Printout();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(lines[i]), list_);
    // Relies on Printout() giving one line per finding first, in the order of check.findings. With
    // 2 findings and 5 lines, items 2 to 4 get -1, which Chosen ignores.
    const int row = i < check.findings.size() ? check.findings[i].row : -1;
    item->setData(kRowRole, row);
  }
}

void CheckJobWindow::Chosen(QListWidgetItem* item) {
  const int row = item->data(kRowRole).toInt();
  if (row >= 0) emit LineChosen(row);
}

}  // namespace zeljob
