// One log file shown as its program writes it: the text, a line on what part is shown, and a
// button that loads the part before. The rules are LiveLog's; this wires them to the widgets,
// to inotify (through QFileSystemWatcher) and to a slow look for folders it does not report.
#pragma once

#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>
#include <string>

#include "editor/live_log.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zeljob {

class LiveLogView : public QWidget {
  Q_OBJECT

 public:
  // `path` as bytes; `what` names it in the texts ("log file"); `name` is the text's objectName.
  LiveLogView(const std::string& path, const std::string& what, const QString& name,
              QWidget* owner);
  QString Text() const;
  QString StateText() const;
  QPlainTextEdit* TextEdit() const { return text_; }
  // Looks at the file now, as a change the watcher reports does a moment later.
  void LookAgain();

 private:
  void Show(const LogChange& change);
  void LoadEarlier();
  void ScrollToEnd();
  void ShowState();
  void WatchFile();

  LiveLog live_;
  QString path_;
  QPlainTextEdit* text_;
  QLabel* state_;
  QPushButton* earlier_;
  QFileSystemWatcher watcher_;
  QTimer soon_;          // gathers the watcher's many reports of a busy log into one look
  QTimer slow_;          // for network folders, whose writes from other machines inotify never sees
  bool moving_ = false;  // the view scrolls because the text changed, not because of the user
};

}  // namespace zeljob
