// libFuzzer entry for the report generator's input reader: any bytes as a report input must
// parse or be refused cleanly, and whatever parses must make a report, never a crash, hang or
// runaway allocation. Included files are one small real log, so the fuzzer stays on its input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "repbuilder/report_input.h"
#include "repbuilder/report_values.h"

namespace {

// The log file, removed again when the fuzzer ends (libFuzzer ends with exit, which runs this
// object's destructor), so that no run leaves a file behind.
struct LogFile {
  std::string path = "/tmp/zeljob-report-fuzz-XXXXXX";
  LogFile() {
    const int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    const std::string text = "line one\r\nzwei \xC3\xBC\r\n\xFF broken\r\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
  }
  ~LogFile() { unlink(path.c_str()); }
};

std::string LogFixture() {
  static const LogFile log;
  return log.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zeljob::repbuilder;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<ReportInput> input = ParseReportInput(text, error);
  if (!input) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (ReportBlock& block : input->blocks) {
    if (block.include_path) block.include_path = LogFixture();
  }
  ReportSettings settings;
  settings.report_path = "/tmp/report.htm";
  settings.include_budget = 64 * 1024;
  const auto values = ReportValues(*input, settings);
  if (values.count("LINES") == 0 || values.count("RESULT") == 0) std::abort();
  return 0;
}
