// Editor benchmarks, run by hand through run_bench.sh (figures, not pass or fail):
//   editor_bench posted JOBFILE      delay from a posted event to its handling while a run from
//                                    the editor waits on sleeping tools (median, maximum)
//   editor_bench run JOBFILE         runs the job from the editor's run session (the follower
//                                    reaction is read from the job's own trace afterwards)
//   editor_bench open JOBFILE N      Open until the grid has painted, against Import alone
//   editor_bench undo JOBFILE N      Delete, Add, Change and a header edit on the job, each
//                                    done, undone and redone until the grid has painted
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor/job_line_commands.h"
#include "jobfile/job_file.h"
#include "model/job_line_types.h"
#include "platform/message_box.h"
#include "windowed/main_window.h"
#include "windowed/run_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the editor's own window and run session from the command line and prints how long they
// take. main creates the QApplication and passes the job file to one of four functions. Posted and
// Run start a RunSession and stay in the event loop until its Ended signal quits it. Open and Undo
// call a MainWindow directly and repaint the grid inside each timed step, so the painting counts.
// These two also install a presenter that answers messages and the file choice in place of a user,
// and remove it before it goes out of scope.
class FilePresenter : public zeljob::MessagePresenter {
 public:
  explicit FilePresenter(std::string file) : file_(std::move(file)) {}
  zeljob::MsgAnswer Show(const zeljob::Message& m) override {
    std::fprintf(stderr, "message: %s: %s\n", m.title.c_str(), m.prompt.c_str());
    return zeljob::MsgAnswer::No;
  }
  std::optional<std::string> ChooseFile(const zeljob::FileRequest&) override { return file_; }

 private:
  std::string file_;
};

// Takes a copy, because sorting would reorder the caller's figures. With an even count it gives
// the upper of the two middle values: 1, 2, 3, 4 gives v[2] = 3. An empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

zeljob::RunInput InputOf(const std::string& path) {
  zeljob::JobDocument doc;
  // A job that cannot be read ends the whole program with exit code 1, so callers need not check
  // the result.
  if (!zeljob::Import(doc, path, true)) std::exit(1);
  return zeljob::RunInput::Of(doc);
}

int Posted(const std::string& job) {
  zeljob::RunSession run(InputOf(job));
  std::vector<double> delays;
  QTimer poster;
  // One event every 5 ms at best: a run of two seconds gives about 400 delays.
  poster.setInterval(5);
  QObject::connect(&poster, &QTimer::timeout, [&] {
    const auto posted = Clock::now();
    // Queued although qApp lives in this same thread: a direct call would run at once and measure
    // nothing. The delay is the time until the event loop gets round to the call, so anything that
    // blocks the loop shows up in it. The posting time is captured by value, since the timer's
    // handler has returned by then.
    QMetaObject::invokeMethod(
        qApp,
        [&delays, posted] {
          delays.push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
        },
        Qt::QueuedConnection);
  });
  // Connected before Start, so that the signal cannot come while nobody listens.
  QObject::connect(&run, &zeljob::RunSession::Ended, qApp, &QCoreApplication::quit);
  run.Start();
  poster.start();
  QApplication::exec();
  std::printf(
      "posted-event delay while the run waits on its tools: %zu events, median %.3f ms, "
      "max %.3f ms\n",
      delays.size(), Median(delays), *std::max_element(delays.begin(), delays.end()));
  return 0;
}

int Run(const std::string& job) {
  zeljob::RunSession run(InputOf(job));
  QObject::connect(&run, &zeljob::RunSession::Ended, qApp, &QCoreApplication::quit);
  run.Start();
  QApplication::exec();
  // Read after the event loop has ended, so status and time are those of the finished run.
  std::printf("run from the editor: %s in %lld ms\n", run.Progress().StatusText().c_str(),
              static_cast<long long>(run.Elapsed().count()));
  return 0;
}

int Open(const std::string& job, int rounds) {
  std::vector<double> open_ms, import_ms;
  FilePresenter presenter(job);
  zeljob::SetMessagePresenter(&presenter);
  for (int i = 0; i < rounds; ++i) {
    {
      // Import alone, in a block of its own so that this document is freed before the window loads
      // the same job. Creating and freeing it lie outside the measured time.
      zeljob::JobDocument doc;
      const auto t0 = Clock::now();
      zeljob::Import(doc, job, false);
      import_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    zeljob::MainWindow window;
    window.show();
    // Handles the events of showing the still empty window now, so that they do not count towards
    // opening the job.
    QCoreApplication::processEvents();
    auto* view = window.findChild<QTableView*>("GridView");
    const auto t0 = Clock::now();
    // The file choice is answered by the FilePresenter with the job's path.
    window.OpenJob();
    view->viewport()->repaint();  // painted, not only scheduled
    open_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (window.TableModel().rowCount() != 32767 && i == 0)
      std::fprintf(stderr, "note: %d rows\n", window.TableModel().rowCount());
    window.Document().JobSaved = true;
  }
  // The presenter is a local object, so its address must not stay installed after the return.
  zeljob::SetMessagePresenter(nullptr);
  std::printf(
      "Open of %s until the grid painted: median %.1f ms; Import alone: median %.1f ms "
      "(%d rounds)\n",
      job.c_str(), Median(open_ms), Median(import_ms), rounds);
  return 0;
}

// The job line dialog as the commands see it, answered at once: OK with the values put in,
// after `edit` has changed them as a user would.
class AnsweringDialog : public zeljob::JobLineDialogPort {
 public:
  void PutText(int column, const std::string& text) override { values_[column] = text; }
  // An index outside the type list, such as -1, stores an empty type instead of reading past the
  // list.
  void PutTypeIndex(std::int16_t index) override {
    const auto& types = zeljob::JobLineTypes();
    values_[zeljob::kColType] =
        index >= 0 && index < static_cast<int>(types.size()) ? std::string(types[index].name) : "";
  }
  void PutFlag(int column, bool ticked) override { values_[column] = ticked ? "true" : "false"; }
  void set_options_value(const std::string& options) override {
    values_[zeljob::kColOptions] = options;
  }
  std::string LineNumberText() const override { return values_[zeljob::kColNumber]; }
  // The edit runs after the command has put its values in and before it reads them back, as a
  // user's typing would. True stands for OK; without an edit the values go back unchanged.
  bool ShowModal() override {
    if (edit) edit(values_);
    return true;
  }
  std::string Value(int column) const override { return values_[column]; }

  // Gets the first of the column values, to be indexed with the kCol constants. It stays set until
  // replaced, so Undo sets it before each command that needs other values.
  std::function<void(std::string*)> edit;

 private:
  // Kept from one showing to the next: a column that a command does not put anew still has its
  // earlier text.
  std::string values_[zeljob::JobLineTable::TableColumnCount];
};

class OkPresenter : public zeljob::MessagePresenter {
 public:
  // Agrees to whatever is asked, so that the commands go ahead: Ok where the buttons are OK and
  // Cancel, otherwise Yes.
  zeljob::MsgAnswer Show(const zeljob::Message& m) override {
    return m.buttons == zeljob::MsgButtons::OkCancel ? zeljob::MsgAnswer::Ok
                                                     : zeljob::MsgAnswer::Yes;
  }
  std::optional<std::string> ChooseFile(const zeljob::FileRequest&) override { return file; }
  std::string file;
};

// Each round does, undoes and redoes four changes in turn. The redo leaves each change in force,
// so the next one builds on it: the line is deleted, added again, then a line is changed and the
// header edited. A round thus ends with as many rows as it began with.
int Undo(const std::string& job, int rounds) {
  OkPresenter presenter;
  presenter.file = job;
  zeljob::SetMessagePresenter(&presenter);
  zeljob::MainWindow window;
  AnsweringDialog dialog;
  window.SetStandInJobLineDialog(&dialog);
  window.show();
  window.OpenJob();
  QCoreApplication::processEvents();
  auto* view = window.findChild<QTableView*>("GridView");
  auto* description = window.findChild<QLineEdit*>("JobDescription");
  const int rows = window.TableModel().rowCount();
  // Each step until the grid has painted, not only been told.
  auto timed = [&](const std::function<void()>& step) {
    const auto t0 = Clock::now();
    step();
    QCoreApplication::processEvents();
    // Paints at once, before the clock is read; an update() would only schedule the painting.
    view->viewport()->repaint();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  struct Figures {
    std::string what;
    std::vector<double> doing{}, undo{}, redo{};
  };
  std::vector<Figures> figures;
  // The order matters: the loop below reaches these entries by index, 0 for Delete to 3 for the
  // header edit.
  for (const char* what : {"Delete", "Add", "Change", "header edit"}) figures.push_back({what});
  const int middle = rows / 2;
  std::string deleted_number;
  for (int round = 0; round < rounds; ++round) {
    // Delete of a line in the middle, and Add of it again (the job is full before).
    window.SelectGridRow(middle);
    // Read before the delete, while the row still holds the line; Add needs the number to put the
    // same line back.
    deleted_number = window.Document().Table.At(zeljob::kColNumber, middle).Text();
    figures[0].doing.push_back(timed([&] { window.DeleteJobLine(); }));
    figures[0].undo.push_back(timed([&] { window.UndoChange(); }));
    figures[0].redo.push_back(timed([&] { window.RedoChange(); }));
    dialog.edit = [&](std::string* v) {
      v[zeljob::kColNumber] = deleted_number;
      v[zeljob::kColDescription] = "added again";
    };
    figures[1].doing.push_back(timed([&] { window.AddJobLine(); }));
    figures[1].undo.push_back(timed([&] { window.UndoChange(); }));
    figures[1].redo.push_back(timed([&] { window.RedoChange(); }));
    // Selected again, so that Change works on the middle row whatever the delete and add did to
    // the selection.
    window.SelectGridRow(middle);
    // The round number makes the text differ from the round before, so that each round has a real
    // change to make. The header edit below does the same.
    dialog.edit = [round](std::string* v) {
      v[zeljob::kColDescription] = "changed " + std::to_string(round);
    };
    figures[2].doing.push_back(timed([&] { window.ChangeJobLine(); }));
    figures[2].undo.push_back(timed([&] { window.UndoChange(); }));
    figures[2].redo.push_back(timed([&] { window.RedoChange(); }));
    figures[3].doing.push_back(
        timed([&] { description->setText(QStringLiteral("edited %1").arg(round)); }));
    figures[3].undo.push_back(timed([&] { window.UndoChange(); }));
    figures[3].redo.push_back(timed([&] { window.RedoChange(); }));
  }
  // Delete and Add should cancel out, so another count means that a step did not do its work and
  // the figures are not to be relied on.
  if (window.TableModel().rowCount() != rows)
    std::fprintf(stderr, "note: %d rows at the end, %d at the start\n",
                 window.TableModel().rowCount(), rows);
  std::printf("undo on %d lines (medians of %d rounds, until the grid painted):\n", rows, rounds);
  for (const Figures& f : figures)
    std::printf("  %-12s do %7.1f ms   undo %7.1f ms   redo %7.1f ms   (max %.1f / %.1f / %.1f)\n",
                f.what.c_str(), Median(f.doing), Median(f.undo), Median(f.redo),
                *std::max_element(f.doing.begin(), f.doing.end()),
                *std::max_element(f.undo.begin(), f.undo.end()),
                *std::max_element(f.redo.begin(), f.redo.end()));
  window.Document().JobSaved = true;
  // The dialog is declared after the window and so is destroyed first; the window must not keep
  // its address.
  window.SetStandInJobLineDialog(nullptr);
  zeljob::SetMessagePresenter(nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: editor_bench posted|run|open|undo JOBFILE [ROUNDS]\n");
    return 2;
  }
  QApplication app(argc, argv);
  // Must follow the QApplication, which on Unix takes the locale from the environment; with "C"
  // the figures print with a decimal point.
  std::setlocale(LC_NUMERIC, "C");
  const std::string mode = argv[1];
  const std::string job = argv[2];
  if (mode == "posted") return Posted(job);
  if (mode == "run") return Run(job);
  if (mode == "open") return Open(job, argc > 3 ? std::atoi(argv[3]) : 5);
  if (mode == "undo") return Undo(job, argc > 3 ? std::atoi(argv[3]) : 5);
  return 2;
}
