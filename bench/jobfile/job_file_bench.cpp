// Import and Export of a generated 32767-line job, and libxml2's xmlReadFile of the same file;
// `zeljob --check`'s work (Import and the check) against Import alone.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/job_check.h"
#include "jobfile/job_file.h"
#include "platform/message_box.h"

namespace {

// Times Import, Import with CheckJob, and Export on one large generated job, with plain libxml2
// reading the same file for comparison. The reading benchmarks share the file big.xml, which
// Files() has the Fixture write on its first call, before the timed loop of whichever benchmark
// comes first. The Fixture also installs a presenter that answers Ok, so that a message does not
// wait for a user. BM_Export builds a document of its own and writes out.xml into the same folder,
// which goes when the Fixture is destroyed at program end.
class QuietPresenter : public zeljob::MessagePresenter {
 public:
  zeljob::MsgAnswer Show(const zeljob::Message&) override { return zeljob::MsgAnswer::Ok; }
};

zeljob::JobDocument BigJob() {
  zeljob::JobDocument doc;
  doc.JobDescription = "Nightly extraction of every warehouse area";
  doc.LogFile = "/srv/reports/JobAdmin.htm";
  doc.UserFile = "/srv/reports/JobUsers.htm";
  doc.LogFileDir = "/srv/logs";
  // 32767 is the largest number a std::int16_t can hold.
  for (int i = 0; i < 32767; ++i) {
    const std::int32_t r = doc.Table.AppendRow();
    auto& row = doc.Table.RowAt(r);
    const std::string n = std::to_string(i + 1);
    const bool own = i % 5 == 0;
    // The remainders mix filled and empty cells in a fixed pattern: i = 21 gives number 22, a
    // fifth cell of "21", a seventh of "false" and an eleventh of "23". The & and <> in the
    // description have to be escaped in XML, so that work is timed too.
    row = {n,
           "Load staging area " + n + " & check <totals>",
           own ? "User Batchfile" : "Stage Loader",
           "-full -area " + n + " -mode \"delta\"",
           i ? std::to_string(i) : "",
           "true",
           i % 7 ? "true" : "false",
           own ? "/srv/jobs/copy" + n + ".sh" : "",
           own ? "/srv/logs/copy" + n + "_log.txt" : "",
           own ? "/srv/logs/copy" + n + "_stat.txt" : "",
           i % 3 ? "" : std::to_string(i + 2),
           "",
           i % 11 ? "" : n,
           ""};
  }
  return doc;
}

struct Fixture {
  Fixture() {
    // Installed before the Export below. Only its address is handed over, so it is a member and
    // lives as long as the Fixture.
    zeljob::SetMessagePresenter(&presenter);
    // The process id keeps two runs at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("zeljob_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "big.xml").string();
    zeljob::JobDocument doc = BigJob();
    zeljob::Export(doc, path, false);
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
  QuietPresenter presenter;
  std::filesystem::path dir;
  std::string path;
};

Fixture& Files() {
  static Fixture f;
  return f;
}

void BM_Import(benchmark::State& state) {
  const std::string& path = Files().path;
  for (auto _ : state) {
    // A new document each round, so Import does not meet rows of the round before; freeing it is
    // part of the time.
    zeljob::JobDocument doc;
    if (!zeljob::Import(doc, path, true)) state.SkipWithError("Import failed");
    benchmark::DoNotOptimize(doc.Table.JobLineCount());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

// As `zeljob --check` does: the file loaded, then checked and planned. The tools folder and the
// user batch files do not exist, so every line has an error to find (a file test each).
void BM_ImportAndCheck(benchmark::State& state) {
  const std::string& path = Files().path;
  zeljob::CheckSetting setting;
  setting.tools_folder = "/nonexistent/tools/";
  std::size_t findings = 0;
  for (auto _ : state) {
    zeljob::JobDocument doc;
    if (!zeljob::Import(doc, path, true)) state.SkipWithError("Import failed");
    const zeljob::JobCheck check = zeljob::CheckJob(doc, setting);
    findings = check.findings.size();
    benchmark::DoNotOptimize(check.widest);
  }
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_ImportAndCheck)->Unit(benchmark::kMillisecond);

void BM_LibXml2ReadFile(benchmark::State& state) {
  const std::string& path = Files().path;
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (!doc) state.SkipWithError("xmlReadFile failed");
    // SkipWithError does not leave the loop body, so this also runs after a failed read;
    // xmlFreeDoc accepts null.
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LibXml2ReadFile)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
  // Built once outside the loop, so only the writing is timed; each round writes the same path
  // again.
  zeljob::JobDocument doc = BigJob();
  const std::string path = (Files().dir / "out.xml").string();
  for (auto _ : state) {
    if (!zeljob::Export(doc, path, false)) state.SkipWithError("Export failed");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

}  // namespace
