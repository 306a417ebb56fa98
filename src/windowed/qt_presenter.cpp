#include "windowed/qt_presenter.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QStringList>
#include <QThread>

#include "windowed/file_name_text.h"
#include "windowed/qt_message_box.h"

namespace zeljob {
namespace {

bool OnGuiThread() {
  return QThread::currentThread() == qApp->thread();
}

}  // namespace

QString QtPresenter::QtFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList names;
  for (qsizetype i = 0; i < parts.size(); i += 2) names << parts.at(i);
  return names.join(QStringLiteral(";;"));
}

MsgAnswer QtPresenter::Show(const Message& message) {
  // Another thread (a run's worker) never waits on the window's: the window's thread may be
  // waiting for that very thread to end. It gets the safe answer and the line on standard error.
  if (!OnGuiThread()) return ConsoleMessagePresenter().Show(message);
  return ShowHere(message);
}

std::optional<std::string> QtPresenter::ChooseFile(const FileRequest& request) {
  if (!OnGuiThread()) return std::nullopt;
  return ChooseHere(request);
}

std::optional<std::string> QtPresenter::AskText(const TextRequest& request) {
  if (!OnGuiThread()) return std::nullopt;
  QInputDialog dialog(Parent());
  dialog.setObjectName("TextQuestion");
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setWindowTitle(QString::fromStdString(request.title));
  dialog.setLabelText(QString::fromStdString(request.prompt));
  dialog.setTextValue(QString::fromStdString(request.initial));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

MsgAnswer QtPresenter::ShowHere(const Message& message) {
  return ExecMessageBox(message, Parent());
}

QWidget* QtPresenter::Parent() const {
  // A modal dialog that asks (the job line dialog's checks and pickers) owns its boxes, so they
  // come up over it and not over the window it blocks.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return owner_;
}

std::optional<std::string> QtPresenter::ChooseHere(const FileRequest& request) {
  QFileDialog dialog(Parent(), QString::fromStdString(request.title));
  dialog.setWindowModality(Qt::WindowModal);
  const QString initial = FileNameText(request.initial_path);
  switch (request.kind) {
    case FileDialogKind::Open:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(request.may_be_new ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      break;
    case FileDialogKind::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      // The job file's own question asks before an existing file is replaced.
      dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirm_overwrite);
      break;
    case FileDialogKind::Folder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  if (!request.filter.empty()) dialog.setNameFilter(QtFilter(request.filter));
  if (!request.default_suffix.empty())
    dialog.setDefaultSuffix(QString::fromStdString(request.default_suffix));
  if (!initial.isEmpty()) {
    const QFileInfo info(initial);
    if (request.kind == FileDialogKind::Folder || info.isDir()) {
      dialog.setDirectory(initial);
    } else {
      dialog.setDirectory(info.absolutePath());
      dialog.selectFile(info.fileName());
    }
  } else if (!request.initial_folder.empty()) {
    dialog.setDirectory(FileNameText(request.initial_folder));
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return FileNameBytes(files.first());
}

}  // namespace zeljob
