// libFuzzer entry for the run record reader: any bytes as a record must be read or refused
// with a reason, within the reader's memory budget; a record it takes is one the writer writes
// back to a text that reads back to the same record, and its retry copies lead to a job line each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/run_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zeljob;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RunRecord record;
  std::string reason;
  if (!ParseRunRecord(text, record, reason)) {
    if (reason.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::vector<std::int32_t> roots = JobLinesOf(record.lines);
  if (roots.size() != record.lines.size()) std::abort();
  for (const std::int32_t root : roots) {
    if (root < 1 || root > 32767) std::abort();
  }
  const std::string written = RunRecordText(record);
  RunRecord again;
  if (!ParseRunRecord(written, again, reason)) std::abort();
  if (!(again == record) || RunRecordText(again) != written) std::abort();
  return 0;
}
