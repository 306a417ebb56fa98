// Micro benchmarks of the report generator's hot paths: repairing and escaping log text,
// reading a large report input, and replacing a report file with and without syncing it to disk
// (run it on the file system the reports go to: REPBUILDER_BENCH_DIR, else TMPDIR).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/atomic_file.h"
#include "repbuilder/html_text.h"
#include "repbuilder/report_input.h"

namespace {

using namespace zeljob::repbuilder;

std::string LogText(std::size_t size) {
  std::string text;
  for (int r = 0; text.size() < size; ++r) {
    text += "2026-12-21 01:00:00 INFO stage loader: table <CUSTOMER> row " + std::to_string(r) +
            " & done\r\n";
  }
  text.resize(size);
  return text;
}

void BM_SanitizeAndEscape(benchmark::State& state) {
  const std::string text = LogText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string out;
    AppendEscaped(out, SanitizedUtf8(text));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SanitizeAndEscape)->Arg(16 * 1024)->Arg(1024 * 1024);

void BM_ParseReportInput(benchmark::State& state) {
  std::string text =
      "<ReportInfo>\r\nJob Description\t: bench\r\nStart Time Job\t: 2026 Dec 21 01:00:00\r\n"
      "End Time Job  \t: 2026 Dec 21 03:00:00\r\n</ReportInfo>\r\n";
  for (int i = 0; i < state.range(0); ++i) {
    text += "<Heading>\r\nLine " + std::to_string(i) +
            " (Stage Loader)  :  OK\r\n<FileSummary>\r\nStart Time\t: 2026 Dec 21 01:00:00\r\n"
            "End Time  \t: 2026 Dec 21 01:00:09\r\n</FileSummary>\r\n<FileInclude>\r\n"
            "/data/runs/20261221_010000/TarkJob~7_" +
            std::to_string(i) + "_log.txt\r\n";
  }
  for (auto _ : state) {
    std::string error;
    auto input = ParseReportInput(text, error);
    benchmark::DoNotOptimize(input);
  }
}
BENCHMARK(BM_ParseReportInput)->Arg(1000);

// One report replaced as the generator does it; Arg: 1 synced to disk (file and folder), 0 not.
// A run makes two reports of about this size.
void BM_ReplaceReport(benchmark::State& state) {
  namespace fs = std::filesystem;
  const char* dir = std::getenv("REPBUILDER_BENCH_DIR");
  const fs::path folder = (dir && *dir ? fs::path(dir) : fs::temp_directory_path()) /
                          ("replace-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string report = (folder / "admin.htm").string();
  const std::string page = LogText(12 * 1024);
  zeljob::AtomicFileOptions options;
  options.durable = state.range(0) != 0;
  for (auto _ : state) {
    zeljob::AtomicFile file;
    if (!file.Open(report, options)) state.SkipWithError(file.error().c_str());
    file.Write(page);
    if (!file.Commit()) state.SkipWithError(file.error().c_str());
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_ReplaceReport)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
