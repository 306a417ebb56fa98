// Editor benchmarks, run by hand through run_bench.sh (figures, not pass or fail):
//   editor_bench posted JOBFILE      delay from a posted event to its handling while a run from
//                                    the editor waits on sleeping tools (median, maximum)
//   editor_bench run JOBFILE         runs the job from the editor's run session (the follower
//                                    reaction is read from the job's own trace afterwards)
//   editor_bench open JOBFILE N      Open until the grid has painted, against Import alone
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jobfile/job_file.h"
#include "platform/message_box.h"
#include "windowed/batch_definition_frm.h"
#include "windowed/run_session.h"

namespace {

using Clock = std::chrono::steady_clock;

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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

zeljob::RunInput InputOf(const std::string& path) {
  zeljob::JobDocument doc;
  if (!zeljob::Import(doc, path, true)) std::exit(1);
  return zeljob::RunInput::Of(doc);
}

int Posted(const std::string& job) {
  zeljob::RunSession run(InputOf(job));
  std::vector<double> delays;
  QTimer poster;
  poster.setInterval(5);
  QObject::connect(&poster, &QTimer::timeout, [&] {
    const auto posted = Clock::now();
    QMetaObject::invokeMethod(
        qApp,
        [&delays, posted] {
          delays.push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
        },
        Qt::QueuedConnection);
  });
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
      zeljob::JobDocument doc;
      const auto t0 = Clock::now();
      zeljob::Import(doc, job, false);
      import_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    zeljob::BatchDefinitionFrm window;
    window.show();
    QCoreApplication::processEvents();
    auto* view = window.findChild<QTableView*>("GridView");
    const auto t0 = Clock::now();
    window.OpenBatch_Click();
    view->viewport()->repaint();  // painted, not only scheduled
    open_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (window.TableModel().rowCount() != 32767 && i == 0)
      std::fprintf(stderr, "note: %d rows\n", window.TableModel().rowCount());
    window.Document().JobSaved = true;
  }
  zeljob::SetMessagePresenter(nullptr);
  std::printf(
      "Open of %s until the grid painted: median %.1f ms; Import alone: median %.1f ms "
      "(%d rounds)\n",
      job.c_str(), Median(open_ms), Median(import_ms), rounds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: editor_bench posted|run|open JOBFILE [ROUNDS]\n");
    return 2;
  }
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const std::string mode = argv[1];
  const std::string job = argv[2];
  if (mode == "posted") return Posted(job);
  if (mode == "run") return Run(job);
  if (mode == "open") return Open(job, argc > 3 ? std::atoi(argv[3]) : 5);
  return 2;
}
