// The editor's presenter with real Qt boxes and dialogs, answered as a user would: the exact
// texts, buttons and icon, a request from a run's worker thread that never waits on the
// window's thread, and the file and folder dialogs' modes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "support/test_files.h"
#include "window_support.h"
#include "windowed/qt_presenter.h"

namespace zeljob {
namespace {

// Calls `answer` with the first modal widget that comes up.
template <class Dialog>
void AnswerNextModal(std::function<void(Dialog*)> answer) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      if (auto* dialog = qobject_cast<Dialog*>(modal)) {
        answer(dialog);
      } else {
        ADD_FAILURE() << "the modal window is no " << Dialog::staticMetaObject.className();
        modal->close();
      }
    }
  });
  timer->start(10);
}

// A run's worker asks while the window's thread waits for that worker to end (as closing a run
// does): the request is answered at once with its safe answer, and no dialog waits for anyone.
TEST(QtPresenter, RequestFromAWorkerThreadNeverWaitsOnTheWindowsThread) {
  QWidget owner;
  owner.show();
  QtPresenter presenter;
  presenter.SetOwner(&owner);
  SetMessagePresenter(&presenter);
  MsgAnswer answer = MsgAnswer::Yes;
  std::optional<std::string> chosen = "not asked";
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread worker([&] {
    answer = ShowMessage("A job is still running. Stop it and exit ?", "Exit", MsgButtons::YesNo,
                         MsgIcon::Exclamation);
    FileRequest request;
    request.kind = FileDialogKind::Save;
    chosen = ChooseFile(request);
    done.set_value();
  });
  // The window's thread handles no events meanwhile.
  const bool answered = finished.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  EXPECT_TRUE(answered) << "the worker waited on the window's thread";
  if (!answered) {  // let it go, so that the test can end
    auto* closer = new QTimer;
    QObject::connect(closer, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    closer->start(10);
    while (finished.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      QTest::qWait(10);
    delete closer;
  }
  worker.join();
  SetMessagePresenter(nullptr);
  EXPECT_EQ(answer, MsgAnswer::No);
  EXPECT_EQ(chosen, std::nullopt);
}

TEST(QtPresenter, FileAndFolderDialogs) {
  test::TempDir dir;
  test::WriteFile(dir / "job.xml", "x");
  std::filesystem::create_directory(dir / "sub");
  QWidget owner;
  owner.show();
  QtPresenter presenter;
  presenter.SetOwner(&owner);
  EXPECT_EQ(QtPresenter::QtFilter("Extraction Jobs (*.xml)|*.xml"), "Extraction Jobs (*.xml)");
  EXPECT_EQ(QtPresenter::QtFilter("A (*.a)|*.a|B (*.b)|*.b"), "A (*.a);;B (*.b)");
  struct Case {
    FileDialogKind kind;
    std::string choose;  // empty: cancel
    QFileDialog::FileMode mode;
    QFileDialog::AcceptMode accept;
    bool confirm_overwrite;
    bool may_be_new = false;
  } cases[] = {
      {FileDialogKind::Open, dir / "job.xml", QFileDialog::ExistingFile, QFileDialog::AcceptOpen,
       false},
      {FileDialogKind::Save, dir / "job.xml", QFileDialog::AnyFile, QFileDialog::AcceptSave, false},
      {FileDialogKind::Save, dir / "report.htm", QFileDialog::AnyFile, QFileDialog::AcceptSave,
       true},
      {FileDialogKind::Folder, dir / "sub", QFileDialog::Directory, QFileDialog::AcceptOpen, false},
      {FileDialogKind::Open, "", QFileDialog::ExistingFile, QFileDialog::AcceptOpen, false},
      // The report pickers: an open dialog that also takes a name not there yet.
      {FileDialogKind::Open, dir / "new_report.htm", QFileDialog::AnyFile, QFileDialog::AcceptOpen,
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choose);
    QString title;
    QFileDialog::FileMode mode{};
    QFileDialog::AcceptMode accept{};
    bool dont_confirm = false;
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
      title = dialog->windowTitle();
      mode = dialog->fileMode();
      accept = dialog->acceptMode();
      dont_confirm = dialog->testOption(QFileDialog::DontConfirmOverwrite);
      if (c.choose.empty()) {
        dialog->reject();
        return;
      }
      // As a user types it: the name into the dialog's file name field.
      const QFileInfo info(QString::fromStdString(c.choose));
      {
        dialog->setDirectory(info.absolutePath());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr) {
          ADD_FAILURE() << "no file name field";
          dialog->reject();
          return;
        }
        name->setText(info.fileName());
      }
      QMetaObject::invokeMethod(dialog, "accept");
    });
    FileRequest request;
    request.kind = c.kind;
    request.title = "Pick";
    request.filter = "Any (*)|*";
    request.initial_path = dir.path().string();
    request.confirm_overwrite = c.confirm_overwrite;
    request.may_be_new = c.may_be_new;
    const std::optional<std::string> chosen = presenter.ChooseFile(request);
    EXPECT_EQ(title, "Pick");
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(accept, c.accept);
    if (c.kind == FileDialogKind::Save) {
      EXPECT_EQ(dont_confirm, !c.confirm_overwrite);
    }
    if (c.choose.empty()) {
      EXPECT_FALSE(chosen.has_value());
    } else {
      ASSERT_TRUE(chosen.has_value());
      EXPECT_EQ(*chosen, c.choose);
    }
  }
}

// A start folder is only ever the folder: one that does not exist (no ../Jobs, no log folder
// yet) must not become the name in the file name field, to be saved as by pressing Enter.
TEST(QtPresenter, StartFolderNeverBecomesTheFileName) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  QWidget owner;
  owner.show();
  QtPresenter presenter;
  presenter.SetOwner(&owner);
  struct Case {
    std::string folder;
    std::string file;
    QString name_field;
    QString directory;  // empty: not checked
  } cases[] = {
      {dir / "missing", "", "", ""},
      {dir / "sub", "", "", QString::fromStdString(dir / "sub")},
      {dir / "sub", dir / "report.htm", "report.htm", QString::fromStdString(dir.path())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " / " + c.file);
    QString name_field = "unread";
    QString directory;
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
      if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name_field = name->text();
      directory = dialog->directory().absolutePath();
      dialog->reject();
    });
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.initial_folder = c.folder;
    request.initial_path = c.file;
    EXPECT_FALSE(presenter.ChooseFile(request).has_value());
    EXPECT_EQ(name_field, c.name_field);
    if (!c.directory.isEmpty()) {
      EXPECT_EQ(directory, c.directory);
    }
  }
}

}  // namespace
}  // namespace zeljob
