// Opening a 100 MB log as the run monitor does: the rules alone (the last part read), and the
// whole viewer window on the offscreen platform (read, laid out, scrolled to the end).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/live_log.h"
#include "windowed/log_viewer.h"

namespace {

// A 100 MB log in a folder of its own, made once.
const std::string& LargeLog() {
  static const std::string path = [] {
    char folder[] = "/tmp/zeljob-log-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return std::string();
    const std::string file = std::string(folder) + "/large.log";
    std::ofstream out(file, std::ios::binary);
    std::string line;
    for (long i = 0; out.tellp() < 100L * 1000 * 1000; ++i) {
      line = "2027-01-03 08:00:00 row " + std::to_string(i) + " extracted into the stage table\r\n";
      out << line;
    }
    return file;
  }();
  return path;
}

void BM_LiveLogFirstLook100MB(benchmark::State& state) {
  for (auto _ : state) {
    zeljob::LiveLog log(LargeLog(), "log file");
    benchmark::DoNotOptimize(log.Poll());
  }
}
BENCHMARK(BM_LiveLogFirstLook100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogViewerOpen100MB(benchmark::State& state) {
  for (auto _ : state) {
    zeljob::LogViewer viewer(QString::fromStdString(LargeLog()), QStringLiteral("Log"), nullptr);
    viewer.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(viewer.Text().size());
  }
}
BENCHMARK(BM_LogViewerOpen100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(std::filesystem::path(LargeLog()).parent_path());
  return 0;
}
