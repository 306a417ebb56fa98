// The window that follows one run started from the editor: each job line of the run with its
// state and times, the elapsed time, a Stop button, and at the end the result with buttons
// that open the two reports and the run folder.
#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTableView;
class QUrl;

namespace zeljob {

class RunSession;

// The run's lines for a view; rows follow the session's progress.
class RunProgressModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit RunProgressModel(const RunSession& session, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  void LineChanged(int index);
  void LineInserted(int index);

 private:
  const RunSession& session_;
  int rows_ = 0;
};

class RunMonitor : public QWidget {
  Q_OBJECT

 public:
  RunMonitor(RunSession& session, QWidget* owner);
  RunSession& Session() const { return session_; }

  // How a report or the run folder is opened; the desktop's default application unless a
  // test replaces it.
  static void SetUrlOpener(std::function<bool(const QUrl&)> opener);

  // "Elapsed 00:01:05", the result line and the executor line under the heading, as shown.
  QString ElapsedText() const;
  QString ResultText() const;
  QString ExecutorText() const;

 private:
  void Refresh();
  void ShowEnd();
  void UpdateStopButton();

  RunSession& session_;
  RunProgressModel* model_;
  QTableView* lines_;
  QLabel* executor_;
  QLabel* elapsed_;
  QLabel* result_;
  QLabel* notes_;
  bool ending_ = false;  // "End Running Lines" was pressed
  QPushButton* stop_;
  QPushButton* admin_report_;
  QPushButton* user_report_;
  QPushButton* run_folder_;
  QTimer tick_;
};

}  // namespace zeljob
