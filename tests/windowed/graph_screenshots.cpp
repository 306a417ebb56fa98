// Screenshots of the "Job Graph" window on the example job (also under a dark palette), on a job
// of two lines (narrower than its legend) and on a chain of 300 lines fitted, and of the "Run
// History" window on two runs of the example job, on a real X display (run under xvfb-run). Writes
// PNGs into the folder given as the first argument; fails when a window does not come up.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dark_palette.h"
#include "platform/message_box.h"
#include "support/run_record_fixture.h"
#include "window_shot.h"
#include "windowed/job_graph_window.h"
#include "windowed/main_window.h"
#include "windowed/run_history_window.h"

namespace {

using zeljob::test::Shoot;

// Stands in for a user so that no step waits for input. main puts a path in `file` before each
// command that asks for one; the path is not used up, so it answers every further request until
// main replaces it.
class AutoPresenter : public zeljob::MessagePresenter {
 public:
  // Ok is returned whatever buttons the message offers. The line on stderr is the trace a message
  // leaves: showing one does not change the exit code.
  zeljob::MsgAnswer Show(const zeljob::Message& m) override {
    std::fprintf(stderr, "message: %s: %s\n", m.title.c_str(), m.prompt.c_str());
    return zeljob::MsgAnswer::Ok;
  }
  std::optional<std::string> ChooseFile(const zeljob::FileRequest&) override { return file; }
  // Empty until main sets it, and a request then gets no path, which is how a cancelled dialog
  // answers.
  std::optional<std::string> file;
};

// The file name is fixed, so two runs need two folders. The stream is a temporary that closes at
// the end of its statement, so the record is complete on disk when Place returns.
void Place(const std::string& folder, const std::string& text) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/TarkJob~1_Run.json") << text;
}

}  // namespace

int main(int argc, char** argv) {
  // Both arguments are needed. Exit code 2 tells wrong usage apart from 1, a failed check or
  // screenshot.
  if (argc < 3) {
    std::fprintf(stderr, "usage: graph_screenshots OUTPUT_FOLDER EXAMPLE_JOB\n");
    return 2;
  }
  QApplication app(argc, argv);
  // Each block below ends with its windows gone and the next one opens new ones, so the closing of
  // a last window must not ask the application to quit.
  QApplication::setQuitOnLastWindowClosed(false);
  // Has to come after the QApplication, which on Unix takes the locale from the environment; this
  // puts the decimal point of the C number functions back to a dot.
  std::setlocale(LC_NUMERIC, "C");
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  const std::string scratch = (out + "/graph-scratch").toStdString();
  // Records left by an aborted earlier run would otherwise be counted too, and the history check
  // wants exactly two runs.
  std::filesystem::remove_all(scratch);
  // The same absolute path is opened in the window and written into both run records.
  const std::string job = std::filesystem::absolute(argv[2]).string();
  AutoPresenter presenter;
  zeljob::SetMessagePresenter(&presenter);
  bool ok = true;
  {
    zeljob::MainWindow window;
    window.show();
    // The new check stands left of `&& ok` throughout, so it still runs after an earlier failure,
    // and a later success cannot hide that failure.
    ok = QTest::qWaitForWindowExposed(&window) && ok;
    presenter.file = job;
    window.OpenJob();
    window.ShowJobGraph();
    zeljob::JobGraphWindow* graph = window.JobGraph();
    // The null test comes first, so the wait never gets a null window.
    ok = graph != nullptr && QTest::qWaitForWindowExposed(graph) && ok;
    if (graph != nullptr) {
      graph->resize(1300, 560);
      // Fitted after the resize, since the fit depends on the size of the window.
      graph->FitToWindow();
      ok = Shoot(*graph, out + "/job_graph.png") && ok;
      // The exports ask for their target through the presenter, so the path has to be replaced
      // before each of them.
      presenter.file = (out + "/job_graph.svg").toStdString();
      graph->ExportSvg();
      presenter.file = (out + "/job_graph_export.png").toStdString();
      graph->ExportPng();
      // The palette belongs to the whole application; it is kept here and put back after the dark
      // shot so that the later windows are drawn light again.
      const QPalette light = QApplication::palette();
      QApplication::setPalette(zeljob::test::DarkPaletteOver(light));
      ok = Shoot(*graph, out + "/job_graph_dark.png") && ok;
      QApplication::setPalette(light);
    }

    // Two runs of the example job, the second one with a failed line.
    const std::string log = scratch + "/log";
    using zeljob::test::Record;
    Place(
        log + "/20261220_020000",
        Record(job, "2026-12-20T02:00:00.000+01:00", "2026-12-20T02:00:09.800+01:00", "finished",
               "Finished without errors",
               {{10, 0, "ok", "2026-12-20T02:00:00.100+01:00", "2026-12-20T02:00:01.700+01:00"},
                {20, 0, "ok", "2026-12-20T02:00:00.100+01:00", "2026-12-20T02:00:02.200+01:00"},
                {30, 0, "ok", "2026-12-20T02:00:02.200+01:00", "2026-12-20T02:00:03.100+01:00"},
                {40, 0, "ok", "2026-12-20T02:00:03.100+01:00", "2026-12-20T02:00:03.700+01:00"},
                {50, 0, "ok", "2026-12-20T02:00:03.700+01:00", "2026-12-20T02:00:04.000+01:00"},
                {60, 0, "skipped", nullptr, nullptr},
                {80, 0, "ok", "2026-12-20T02:00:04.000+01:00", "2026-12-20T02:00:09.700+01:00"}}));
    Place(
        log + "/20261221_020000",
        Record(job, "2026-12-21T02:00:00.000+01:00", "2026-12-21T02:00:12.400+01:00", "finished",
               "Finished with error(s)",
               {{10, 0, "ok", "2026-12-21T02:00:00.100+01:00", "2026-12-21T02:00:01.650+01:00"},
                {20, 0, "ok", "2026-12-21T02:00:00.100+01:00", "2026-12-21T02:00:02.900+01:00"},
                {30, 0, "ok", "2026-12-21T02:00:02.900+01:00", "2026-12-21T02:00:03.800+01:00"},
                {40, 0, "failed", "2026-12-21T02:00:03.800+01:00", "2026-12-21T02:00:04.400+01:00"},
                {90, 40, "ok", "2026-12-21T02:00:04.400+01:00", "2026-12-21T02:00:05.000+01:00"},
                {50, 0, "failed", "2026-12-21T02:00:05.000+01:00", "2026-12-21T02:00:05.300+01:00"},
                {60, 0, "ok", "2026-12-21T02:00:05.300+01:00", "2026-12-21T02:00:05.700+01:00"},
                {80, 0, "ok", "2026-12-21T02:00:05.700+01:00", "2026-12-21T02:00:12.300+01:00"}}));
    // The log folder has to point at the scratch records before the history window is opened on
    // them.
    window.findChild<QLineEdit*>("LogFileDir")->setText(QString::fromStdString(log));
    window.ShowRunHistory();
    zeljob::RunHistoryWindow* history = window.RunHistory();
    ok = history != nullptr && QTest::qWaitForWindowExposed(history) && ok;
    if (history != nullptr) {
      // The records are read off the window's thread.
      ok = QTest::qWaitFor([&] { return !history->Reading(); }, 60000) && ok;
      // Meaningful only once the reading is over; one run is expected for each call of Place.
      ok = history->Listing().runs.size() == 2 && ok;
      ok = Shoot(*history, out + "/run_history.png") && ok;
    }
  }
  {
    // A job of two lines, narrower than the legend.
    zeljob::MainWindow window;
    window.show();
    ok = QTest::qWaitForWindowExposed(&window) && ok;
    zeljob::JobLineTable::Row row;
    // Every cell starts as empty text, so the columns not set below hold an empty string.
    for (zeljob::Cell& cell : row) cell = zeljob::Cell("");
    row[zeljob::kColType] = zeljob::Cell("Stage Loader");
    row[zeljob::kColActive] = zeljob::Cell("true");
    row[zeljob::kColNumber] = zeljob::Cell("10");
    row[zeljob::kColDescription] = zeljob::Cell("Load");
    window.TableModel().AppendRow(row);
    row[zeljob::kColNumber] = zeljob::Cell("20");
    row[zeljob::kColDescription] = zeljob::Cell("Aggregate");
    row[zeljob::kColWait] = zeljob::Cell("10");
    window.TableModel().AppendRow(row);
    window.ShowJobGraph();
    zeljob::JobGraphWindow* graph = window.JobGraph();
    ok = graph != nullptr && QTest::qWaitForWindowExposed(graph) && ok;
    if (graph != nullptr) {
      graph->resize(900, 400);
      graph->FitToWindow();
      ok = Shoot(*graph, out + "/job_graph_small.png") && ok;
      presenter.file = (out + "/job_graph_small_export.png").toStdString();
      graph->ExportPng();
    }
  }
  {
    // A chain of 300 lines, 300 waves: Fit keeps the boxes readable and scrolls the width.
    zeljob::MainWindow window;
    window.show();
    ok = QTest::qWaitForWindowExposed(&window) && ok;
    zeljob::JobLineTable::Row row;
    for (zeljob::Cell& cell : row) cell = zeljob::Cell("");
    row[zeljob::kColType] = zeljob::Cell("Stage Loader");
    row[zeljob::kColActive] = zeljob::Cell("true");
    for (int n = 1; n <= 300; ++n) {
      row[zeljob::kColNumber] = zeljob::Cell(std::to_string(n));
      row[zeljob::kColDescription] = zeljob::Cell("Step " + std::to_string(n));
      row[zeljob::kColWait] = zeljob::Cell(n == 1 ? "" : std::to_string(n - 1));
      window.TableModel().AppendRow(row);
    }
    window.SelectGridRow(120);
    window.ShowJobGraph();
    zeljob::JobGraphWindow* graph = window.JobGraph();
    ok = graph != nullptr && QTest::qWaitForWindowExposed(graph) && ok;
    if (graph != nullptr) {
      graph->resize(1000, 420);
      // Taken before FitToWindow on purpose: this shot shows the view as the window opens it, the
      // next one the fitted view.
      ok = Shoot(*graph, out + "/job_graph_long_opened.png") && ok;
      graph->FitToWindow();
      ok = Shoot(*graph, out + "/job_graph_long_fit.png") && ok;
    }
  }
  // The presenter is a local of main, so it is taken out before it goes away.
  zeljob::SetMessagePresenter(nullptr);
  std::filesystem::remove_all(scratch);
  return ok ? 0 : 1;
}
