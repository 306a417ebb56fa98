// libFuzzer entry for the job file reader: any bytes as a job file must give a clean true or
// false, never a crash, hang or runaway allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "jobfile/job_file.h"
#include "memory_file.h"
#include "platform/message_box.h"

namespace {

class SilentPresenter : public zeljob::MessagePresenter {
 public:
  zeljob::MsgAnswer Show(const zeljob::Message& message) override {
    return message.buttons == zeljob::MsgButtons::Ok ? zeljob::MsgAnswer::Ok
                                                     : zeljob::MsgAnswer::No;
  }
};

SilentPresenter g_presenter;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zeljob::SetMessagePresenter(&g_presenter);
  const zeljob::fuzz::MemoryFile file(data, size);
  const std::string path = file.Path();

  zeljob::JobDocument doc;
  doc.Table.RowAt(doc.Table.AppendRow())[0] = zeljob::Cell("10");
  const bool loaded = zeljob::Import(doc, path, size % 2 == 0);
  const auto& table = doc.Table;
  if (table.JobLineCount() < 0 || table.JobLineCount() > table.TableRowCapacity()) std::abort();
  if (!loaded && (table.JobLineCount() != 1 || doc.JobSaved)) std::abort();  // left untouched
  for (std::int32_t r = 0; loaded && r < table.JobLineCount(); ++r) {
    if (table.At(zeljob::kColType, r).Text().empty()) std::abort();  // a name or "???"
    if (!table.At(zeljob::kColActive, r).IsText()) std::abort();
  }
  return 0;
}
