// Shared pieces of the editor window tests: the window with a scripted presenter, job lines
// added through the grid's model, waiting while the event loop runs, a job of reference tools.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/job_line_table.h"
#include "platform/message_box.h"
#include "support/scripted_presenter.h"
#include "support/test_files.h"
#include "windowed/main_window.h"

class QTableView;

namespace zeljob::test {

struct Line {
  Line(std::string nr_, std::string type_ = "Stage Loader", std::string options_ = "-sleep 50",
       std::string wait_ = "", std::string active_ = "true", std::string stop_on_error_ = "false",
       std::string description_ = "step", std::string repeat_on_error_ = "")
      : nr(std::move(nr_)),
        type(std::move(type_)),
        options(std::move(options_)),
        wait(std::move(wait_)),
        active(std::move(active_)),
        stop_on_error(std::move(stop_on_error_)),
        description(std::move(description_)),
        repeat_on_error(std::move(repeat_on_error_)) {}
  std::string nr;
  std::string type;
  std::string options;
  std::string wait;
  std::string active;
  std::string stop_on_error;
  std::string description;
  std::string repeat_on_error;
};
JobLineTable::Row MakeRow(const Line& line);

// An environment variable set for one scope, its old value (or its absence) restored after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The process's working folder for one scope (the folder a run takes relative paths from).
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::filesystem::path& folder)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingFolder() { std::filesystem::current_path(old_); }
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::filesystem::path old_;
};

// Runs the event loop until `done` holds or `timeout_ms` passes; the result of `done`.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 60000);

// A header that passes every check, with reports and log folder in `dir`.
void FillValidHeader(MainWindow& window, const TempDir& dir);

// The table row of the grid's current row, as the job line commands read it; -1 without one.
std::int32_t CurrentRow(MainWindow& window);

// Stands in for the user while commands of the real window run, and records what they show as
// the user would see it: "dialog <number>" for a "Job Line Details" dialog (its job line number
// field; closed with Cancel), a message box by its title (answered with its safe choice: OK,
// Cancel or No) and "file <title>" for a file dialog (cancelled).
class CommandWitness : public MessagePresenter {
 public:
  CommandWitness();
  ~CommandWitness() override;
  CommandWitness(const CommandWitness&) = delete;
  CommandWitness& operator=(const CommandWitness&) = delete;

  MsgAnswer Show(const Message& message) override;
  std::optional<std::string> ChooseFile(const FileRequest& request) override;

  QStringList shown;

 private:
  QTimer timer_;
};

// A drop of these URLs on the window, as a file manager makes it; true when it was taken.
bool Drop(MainWindow& window, const QList<QUrl>& urls);

// The field of that name (JobDescription, LogFile, UserFile, LogFileDir).
QLineEdit* Field(MainWindow& window, const char* name);

// A shown window with a valid header and lines of these numbers, saved: the job as its file
// would hold it, the undo stack clean.
struct LineWindow {
  explicit LineWindow(std::initializer_list<const char*> numbers);
  explicit LineWindow(const std::vector<Line>& lines);
  JobDocument& doc() { return window.Document(); }
  const JobLineTable& table() { return window.Document().Table; }
  std::vector<std::string> LineNumbers();
  QTableView* grid();
  int CurrentRow();
  void Trigger(const char* action) { window.findChild<QAction*>(action)->trigger(); }
  std::string Cell(int column, int row) { return table().At(column, row).Text(); }

  TempDir dir;
  MainWindow window;
};

// The caption as the window system shows it: the modified marker "[*]" resolved.
QString ShownCaption(const QWidget& window);

}  // namespace zeljob::test
