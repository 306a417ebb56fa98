// Drives "Job Line Details" while a command of the real window shows it modally: the test's
// steps run once the dialog is up, typing into its fields and pressing its buttons as a user
// does, and the command returns when the dialog has closed. Free of the test framework, so
// that the screenshots drive the dialog the same way.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>

#include "windowed/job_line_dialog.h"

namespace zeljob::test {

inline void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The dialog a command shows, while it is up; nullptr otherwise.
inline JobLineDialog* ShownDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<JobLineDialog*>(w);
    if (dialog != nullptr && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// A control of the shown dialog by its name.
template <typename W = QWidget>
W* DialogControl(const char* name) {
  JobLineDialog* dialog = ShownDialog();
  return dialog ? dialog->findChild<W*>(QString::fromLatin1(name)) : nullptr;
}

// Into the field as Tab moves there, everything selected, then the keys.
inline void TypeInto(const char* name, const QString& text) {
  QWidget* field = DialogControl(name);
  field->setFocus(Qt::TabFocusReason);
  Settle();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
  Settle();
}

// The type as a user picks it with the arrow keys (typed letters choose nothing); false when
// the list has no such entry.
inline bool ChooseType(const QString& type) {
  auto* combo = DialogControl<QComboBox>("TypeCombo");
  combo->setFocus(Qt::TabFocusReason);
  Settle();
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < combo->count() && combo->currentText() != type; ++i)
    QTest::keyClick(combo, Qt::Key_Down);
  return combo->currentText() == type;
}

// Presses the button; for Options, also waits until the tool has answered.
inline void Press(const char* button) {
  QTest::mouseClick(DialogControl<QPushButton>(button), Qt::LeftButton);
  Settle();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ShownDialog() != nullptr && ShownDialog()->OptionsToolRunning() &&
         std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

// Runs `steps` on the dialog once it is shown and active. A dialog that the steps leave open
// is cancelled, so that the command returns, and counts as steps that did not run.
class WhenDialogShows {
 public:
  explicit WhenDialogShows(std::function<void(JobLineDialog&)> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
  }
  // The steps ran and closed the dialog.
  bool Ran() const { return ran_ && !left_open_; }

 private:
  void Poll() {
    JobLineDialog* shown = ShownDialog();
    if (shown == nullptr || QApplication::activeModalWidget() != shown) return;
    JobLineDialog& dialog = *shown;
    timer_.stop();
    // The offscreen platform does not activate a window shown again; a window manager would.
    if (QApplication::activeWindow() != &dialog) QApplication::setActiveWindow(&dialog);
    Settle();
    ran_ = true;
    steps_(dialog);
    if (dialog.isVisible()) {
      left_open_ = true;
      Press("CancelButton");
    }
  }

  std::function<void(JobLineDialog&)> steps_;
  QTimer timer_;
  bool ran_ = false;
  bool left_open_ = false;
};

}  // namespace zeljob::test
