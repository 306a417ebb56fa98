// Drives a "Job Line Details" dialog in the widget tests: fills it as the commands do,
// shows it without blocking, finds its controls and moves the focus as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "editor/dialog_test_support.h"
#include "windowed/job_line_dialog.h"

namespace zeljob::test {

class DialogDriver {
 public:
  // One dialog over `table`'s lines at a time; `memory` carries over to the next driver's.
  explicit DialogDriver(const JobLineTable& table, JobLineDialogMemory* memory = nullptr)
      : lines_(table), dialog_(nullptr, memory ? *memory : own_memory_, lines_) {
    current_ = &dialog_;
  }
  ~DialogDriver() {
    if (dialog_.isVisible()) dialog_.hide();
    current_ = nullptr;
  }

  void SetLogFileDir(const std::string& folder) {
    dialog().SetLogFileDirSource([folder] { return folder; });
  }

  static JobLineDialog& dialog() { return *current_; }
  template <typename W = QLineEdit>
  static W* Find(const char* name) {
    W* w = dialog().findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Shows the dialog for a new line, as Add fills it, and waits until it has the focus.
  void ShowNew() {
    JobLineDialog& d = dialog();
    for (int c :
         {kColNumber, kColDescription, kColWait, kColSkipOnError, kColSkipOnSuccess,
          kColRepeatOnError, kColRepeatOnSuccess, kColOwnProgram, kColIntLogFile, kColIntErrFile})
      d.PutText(c, "");
    d.PutTypeIndex(-1);
    d.set_options_value("");
    d.PutFlag(kColActive, true);
    d.PutFlag(kColStopOnError, false);
    Show();
  }
  // Shows the dialog for an existing row, as Change fills it.
  void ShowRow(const JobLineTable::Row& row) {
    PutRowIntoDialog(row, dialog());
    Show();
  }
  void Show() {
    dialog().show();
    dialog().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog()));
    // The offscreen platform does not activate a window shown again; a window manager would.
    if (QApplication::activeWindow() != &dialog()) QApplication::setActiveWindow(&dialog());
    Settle();
    ASSERT_EQ(QApplication::activeWindow(), &dialog());
  }
  // Moves the focus to `to` as the Tab key would, and lets the handlers run.
  static void FocusTo(QWidget* to) {
    to->setFocus(Qt::TabFocusReason);
    Settle();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  static QString FocusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
  }

 private:
  static inline JobLineDialog* current_ = nullptr;
  JobLineDialogMemory own_memory_;
  TableJobLineSource lines_;
  JobLineDialog dialog_;
};

}  // namespace zeljob::test
