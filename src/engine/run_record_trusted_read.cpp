// Reading a record file under the trusted file rule; apart from the reader of texts, so that a
// program that reads only texts (the report generator, linked whole) does not take in the user
// name look-up this rule's messages make.
#include <sys/stat.h>

#include "engine/run_record.h"
#include "platform/trusted_file.h"

namespace zeljob {

bool ReadRunRecord(const std::string& path, RunRecord& record, std::string& reason) {
  std::string text;
  if (!ReadTrustedFile(path, kRunRecordMaxBytes, text, reason)) {
    struct stat st {};
    const std::string owner =
        ::lstat(path.c_str(), &st) == 0 ? " (owner " + OwnerName(st.st_uid) + ")" : "";
    reason = "the run record \"" + path + "\"" + owner + " is not used: " + reason;
    return false;
  }
  if (!ParseRunRecord(text, record, reason)) {
    reason = "\"" + path + "\" " + reason;
    return false;
  }
  return true;
}

}  // namespace zeljob
