#include "platform/journal.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <mutex>

namespace zeljob {
namespace {

using SendV = decltype(&sd_journal_sendv);

// libsystemd's sd_journal_sendv, loaded at the first entry; null when the library is not there.
SendV JournalSendV() {
  static std::once_flag once;
  static SendV send = nullptr;
  std::call_once(once, [] {
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) send = reinterpret_cast<SendV>(dlsym(library, "sd_journal_sendv"));
  });
  return send;
}

}  // namespace

bool SystemJournal::There() {
  struct stat st {};
  return ::stat(kJournalSocket, &st) == 0 && S_ISSOCK(st.st_mode) && JournalSendV() != nullptr;
}

bool SystemJournal::Send(const std::vector<JournalField>& fields) {
  const SendV send = JournalSendV();
  if (send == nullptr) return false;
  // "NAME=value" each; libsystemd frames values with line breaks itself.
  std::vector<std::string> texts;
  texts.reserve(fields.size());
  std::vector<iovec> parts;
  parts.reserve(fields.size());
  for (const JournalField& field : fields) {
    texts.push_back(field.name + "=" + field.value);
    parts.push_back({texts.back().data(), texts.back().size()});
  }
  return send(parts.data(), static_cast<int>(parts.size())) >= 0;
}

}  // namespace zeljob
