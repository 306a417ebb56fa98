// A job line's log file in a window of its own, read-only: what the run monitor shows on a
// double-click. A file larger than the window can sensibly hold shows its first part.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace zeljob {

class LogViewer : public QDialog {
  Q_OBJECT

 public:
  LogViewer(const QString& path, const QString& title, QWidget* owner);
  QString Text() const;

 private:
  QPlainTextEdit* text_;
};

}  // namespace zeljob
