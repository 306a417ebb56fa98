// The run record of the widest job (32767 lines): its size, the time to make its text, the
// time of one whole rewrite (text, temporary file, rename), which the run does at most once a
// second, and the time to read it back with every check (a resume, Run History, the report
// generator).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/run_record.h"
#include "engine/run_record_file.h"
#include "util/iso_time.h"

namespace {

zeljob::RunRecord WideRecord() {
  zeljob::RunRecord r;
  r.run_id = "TarkJob~12345";
  r.job_file = "/srv/zeljob/jobs/Nightly load.xml";
  r.job_description = "Nightly warehouse extraction";
  r.host = "etl-01";
  r.pid = 4242;
  r.start = zeljob::IsoTimeNow();
  r.run_folder = "/srv/zeljob/log/20261221_020000/";
  const std::string prefix = r.run_folder + r.run_id + "_";
  for (int nr = 1; nr <= 32767; ++nr) {
    zeljob::RecordLine l;
    l.number = nr;
    l.description = "Load staging table " + std::to_string(nr);
    l.type = "Stage Loader";
    l.state = nr % 3 == 0 ? zeljob::LineState::Running : zeljob::LineState::Ok;
    l.start = r.start;
    if (l.state == zeljob::LineState::Ok) l.end = r.start;
    l.log_file = prefix + std::to_string(nr) + "StageLoad_Log.txt";
    l.status_file = prefix + std::to_string(nr) + "StageLoad_Stat.txt";
    r.lines.push_back(l);
  }
  return r;
}

void RecordText32767(benchmark::State& state) {
  const zeljob::RunRecord r = WideRecord();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = zeljob::RunRecordText(r);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(RecordText32767)->Unit(benchmark::kMillisecond);

void RecordRewrite32767(benchmark::State& state) {
  const zeljob::RunRecord r = WideRecord();
  // mkdtemp writes the name it made over the six X's, so this must be a writable array, not a
  // pointer to a literal.
  char folder[] = "/tmp/zeljob-record-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("mkdtemp");
    return;
  }
  const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  zeljob::RunRecordFile file(dir, std::string(folder) + "/", "TarkJob~12345_Run.json", 0644);
  std::string why;
  for (auto _ : state) {
    // The text is made anew in each pass, so this time includes the work RecordText32767 measures.
    if (!file.Write(zeljob::RunRecordText(r), false, why)) state.SkipWithError(why.c_str());
  }
  close(dir);
  std::filesystem::remove_all(folder);
}
BENCHMARK(RecordRewrite32767)->Unit(benchmark::kMillisecond);

void RecordRead32767(benchmark::State& state) {
  const std::string text = zeljob::RunRecordText(WideRecord());
  for (auto _ : state) {
    zeljob::RunRecord read;
    std::string why;
    if (!zeljob::ParseRunRecord(text, read, why)) state.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(RecordRead32767)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
