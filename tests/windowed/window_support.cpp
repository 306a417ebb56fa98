#include "window_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <filesystem>

#include "job_line_dialog_driver.h"

namespace zeljob::test {

JobLineTable::Row MakeRow(const Line& line) {
  JobLineTable::Row row;
  row[kColNumber] = line.nr;
  row[kColDescription] = line.description;
  row[kColType] = line.type;
  row[kColOptions] = line.options;
  row[kColWait] = line.wait;
  row[kColStopOnError] = line.stop_on_error;
  row[kColActive] = line.active;
  row[kColOwnProgram] = "";
  row[kColIntLogFile] = "";
  row[kColIntErrFile] = "";
  row[kColSkipOnError] = "";
  row[kColSkipOnSuccess] = "";
  row[kColRepeatOnError] = line.repeat_on_error;
  row[kColRepeatOnSuccess] = "";
  return row;
}

// `name` is kept as a pointer, so it must outlive the object, as a string literal does.
ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // Copied before setenv, which may invalidate the text getenv points to.
  if (const char* old = std::getenv(name)) old_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  // An old value that was set but empty is put back as empty; only a variable that was absent is
  // unset.
  if (old_)
    ::setenv(name_, old_->c_str(), 1);
  else
    ::unsetenv(name_);
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  // `done` is tested before the clock, so it runs at least once, and a condition met during the
  // last wait still counts as success.
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

std::int32_t CurrentRow(MainWindow& window) {
  return window.Document().Table.IndexFromBookmark(window.CurrentRowBookmark());
}

CommandWitness::CommandWitness() {
  SetMessagePresenter(this);
  // A modal dialog runs its own event loop inside the command, and the timer keeps firing there.
  // The connection ends with timer_, a member, so the captured `this` stays valid.
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    JobLineDialog* dialog = ShownDialog();
    // When another modal widget is on top the tick does nothing, and a later one tries again.
    if (dialog == nullptr || QApplication::activeModalWidget() != dialog) return;
    Settle();
    // The number is read before Cancel closes the dialog.
    shown << QStringLiteral("dialog ") + DialogControl<QLineEdit>("JobLineNumber")->text();
    Press("CancelButton");
  });
  timer_.start(10);
}

CommandWitness::~CommandWitness() {
  // An earlier presenter is not put back; a test that needs one afterwards must set it again.
  SetMessagePresenter(nullptr);
}

MsgAnswer CommandWitness::Show(const Message& message) {
  shown << QString::fromStdString(message.title);
  switch (message.buttons) {
    case MsgButtons::Ok:
      return MsgAnswer::Ok;
    case MsgButtons::YesNo:
      return MsgAnswer::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
      return MsgAnswer::Cancel;
  }
  return MsgAnswer::Cancel;
}

std::optional<std::string> CommandWitness::ChooseFile(const FileRequest& request) {
  shown << QStringLiteral("file ") + QString::fromStdString(request.title);
  return std::nullopt;
}

bool Drop(MainWindow& window, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  // Both events go straight to the window, not to the child widget under this point.
  const QPoint at = window.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  // A drop follows only an accepted enter, so a refusal ends here.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  return drop.isAccepted();
}

QLineEdit* Field(MainWindow& window, const char* name) {
  return window.findChild<QLineEdit*>(QString::fromLatin1(name));
}

void FillValidHeader(MainWindow& window, const TempDir& dir) {
  std::filesystem::create_directories(dir.path() / "log");
  Field(window, "JobDescription")->setText("Nightly");
  Field(window, "LogFile")->setText(QString::fromStdString(dir / "admin.htm"));
  Field(window, "UserFile")->setText(QString::fromStdString(dir / "user.htm"));
  Field(window, "LogFileDir")->setText(QString::fromStdString(dir / "log"));
}

LineWindow::LineWindow(std::initializer_list<const char*> numbers)
    : LineWindow(std::vector<Line>(numbers.begin(), numbers.end())) {}

LineWindow::LineWindow(const std::vector<Line>& lines) {
  FillValidHeader(window, dir);
  for (const Line& line : lines) window.TableModel().AppendRow(MakeRow(line));
  window.show();
  // EXPECT, because gtest's ASSERT macros cannot be used in a constructor.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Done last, so that filling the header and the rows does not count as an unsaved change.
  window.Document().JobSaved = true;
  window.UndoStack().setClean();
}

std::vector<std::string> LineWindow::LineNumbers() {
  std::vector<std::string> n;
  for (int r = 0; r < window.TableModel().rowCount(); ++r)
    n.push_back(window.TableModel().data(window.TableModel().index(r, 0)).toString().toStdString());
  return n;
}

QTableView* LineWindow::grid() {
  return window.findChild<QTableView*>("GridView");
}

int LineWindow::CurrentRow() {
  return grid()->currentIndex().isValid() ? grid()->currentIndex().row() : -1;
}

QString ShownCaption(const QWidget& window) {
  if (window.windowHandle() != nullptr) return window.windowHandle()->title();
  // Not shown yet: the marker resolved as the window system would be told.
  QString title = window.windowTitle();
  // A doubled marker stands for a literal "[*]" and is set aside before the single one is
  // resolved. On a modified window "a[*][*]b[*]" becomes "a[*]b*".
  title.replace(QStringLiteral("[*][*]"), QStringLiteral("\x01"));
  title.replace(QStringLiteral("[*]"), window.isWindowModified() ? QStringLiteral("*") : QString());
  return title.replace(QStringLiteral("\x01"), QStringLiteral("[*]"));
}

}  // namespace zeljob::test
