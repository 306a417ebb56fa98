// Reaps the editor's children that end while nothing waits for them (a line's tool that goes
// on after its status file said "ok", a line a stopped run left running after its monitor was
// closed, what a line's program left behind and this program adopted), so that none stays a
// zombie until the next run.
#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace zeljob {

class ChildReaper : public QObject {
  Q_OBJECT

 public:
  // The application's one reaper (one notifier on the process table's descriptor, however
  // many windows are open), made on first use.
  static ChildReaper& ForApplication();

  // After a run: children whose end no descriptor tells (none was left for them) are looked
  // at now and then until they have ended.
  void RunEnded();

 private:
  explicit ChildReaper(QObject* parent);
  void Reap();
  void LookWhileNeeded();

  QSocketNotifier* notifier_ = nullptr;
  QTimer* retry_ = nullptr;  // the notifier rests while a run's own wait takes the ends in
  QTimer* poll_ = nullptr;   // for children that no descriptor tells of
};

}  // namespace zeljob
