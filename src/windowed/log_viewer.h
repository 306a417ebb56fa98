// A job line's log file in a window of its own, read-only: what the run monitor shows on a
// double-click. It follows what the line's program writes; a line run as an srun step shows its
// standard error file beside the log.
#pragma once

#include <QDialog>

namespace zeljob {

class LiveLogView;

class LogViewer : public QDialog {
  Q_OBJECT

 public:
  // `error_path` empty: the log only.
  LogViewer(const QString& path, const QString& title, QWidget* owner,
            const QString& error_path = QString());
  QString Text() const;
  // The standard error file's text; empty without one.
  QString ErrorText() const;
  LiveLogView* Log() const { return log_; }
  LiveLogView* Error() const { return error_; }

 private:
  LiveLogView* log_;
  LiveLogView* error_ = nullptr;
};

}  // namespace zeljob
