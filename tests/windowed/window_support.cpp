/*
 * Helpers with which the window tests build rows, fill in a window and drive it without a user.
 * CommandWitness acts as the message presenter and polls for the job line dialog; it records in
 * `shown` what a command brought up and declines it. It must exist before the command runs, since
 * a command waits inside its dialog or message.
 */
#include "window_support.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <cstdlib>
#include <filesystem>

#include "job_line_dialog_driver.h"

namespace zeljob::test {

// Columns that are not taken from the Line are set to empty text.
JobLineTable::Row MakeRow(const Line& line) {
  JobLineTable::Row row;
  row[kColBatchLine] = line.nr;
  row[kColDescription] = line.description;
  row[kColType] = line.type;
  row[kColOptions] = line.options;
  row[kColWait] = line.wait;
  row[kColStopOnError] = line.stop_on_error;
  row[kColActive] = line.active;
  row[kColOwnBatchFile] = "";
  row[kColIntLogFile] = "";
  row[kColIntErrFile] = "";
  row[kColSkipOnError] = "";
  row[kColSkipOnSuccess] = "";
  row[kColRepeatOnError] = line.repeat_on_error;
  row[kColRepeatOnSuccess] = "";
  return row;
}

// The old value is copied before setenv, which may invalidate getenv's pointer. No old_ means the
// variable was not set, which differs from empty. The name is kept as a pointer and must outlive
// the object.
ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_, old_->c_str(), 1);
  else
    ::unsetenv(name_);
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    // Tested after the condition, so a condition that already holds succeeds even with a timeout
    // of zero.
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

std::int32_t CurrentRow(BatchDefinitionFrm& window) {
  return window.Document().Table.IndexFromBookmark(window.CurrentRowBookmark());
}

CommandWitness::CommandWitness() {
  SetMessagePresenter(this);
  // A modal dialog runs its own event loop inside the command, and the timer still fires there. It
  // acts only while the dialog is the topmost modal window.
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    BatchLineDialog* dialog = ShownDialog();
    if (dialog == nullptr || QApplication::activeModalWidget() != dialog) return;
    Settle();
    shown << QStringLiteral("dialog ") + DialogControl<QLineEdit>("BatchLine")->text();
    Press("CancelButton");
  });
  timer_.start(10);
}

CommandWitness::~CommandWitness() {
  SetMessagePresenter(nullptr);
}

// Picks the answer that declines, so no command changes the job.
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

bool Drop(BatchDefinitionFrm& window, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  const QPoint at = window.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  // As in a real drag, a refused enter is followed by no drop.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  return drop.isAccepted();
}

QLineEdit* Field(BatchDefinitionFrm& window, const char* name) {
  return window.findChild<QLineEdit*>(QString::fromLatin1(name));
}

void FillValidHeader(BatchDefinitionFrm& window, const TempDir& dir) {
  // The directory must exist, or the header check would ask about it.
  std::filesystem::create_directories(dir.path() / "log");
  Field(window, "BatchDescription")->setText("Nightly");
  Field(window, "LogFile")->setText(QString::fromStdString(dir / "admin.htm"));
  Field(window, "UserFile")->setText(QString::fromStdString(dir / "user.htm"));
  Field(window, "LogFileDir")->setText(QString::fromStdString(dir / "log"));
}

}  // namespace zeljob::test
