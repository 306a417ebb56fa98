// Writing the run record into a folder held open: each version goes to a new temporary file
// (created exclusively, never through a link) that is renamed over the record, so a reader sees
// a whole record or the one before. The first version must not find a record already there.
#pragma once

#include <sys/types.h>

#include <string>

namespace zeljob {

class RunRecordFile {
 public:
  // `dir_fd` (not owned) stays open while the file is written; `folder` ends in '/'.
  RunRecordFile(int dir_fd, std::string folder, std::string name, mode_t mode);

  // Replaces the record with `text`; `durable` also flushes it to disk. False with the reason.
  bool Write(const std::string& text, bool durable, std::string& reason);
  // For a record its run has written already: the next version replaces it.
  void ReplaceExisting() { placed_ = true; }
  // Flushes the record in place, and its name in the folder, to disk.
  void Flush();
  // Removes the record (a private folder's, at the end of the run).
  void Remove();

  std::string path() const { return folder_ + name_; }

 private:
  int dir_fd_;
  std::string folder_;
  std::string name_;
  mode_t mode_;
  bool placed_ = false;  // the first version is in place
  unsigned counter_ = 0;
};

}  // namespace zeljob
