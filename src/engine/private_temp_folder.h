// A folder of the running user's own below the temporary folder ($TMPDIR, else /tmp), mode
// 0700, for the report inputs of a run whose run folder cannot take them. It is removed with
// the files made in it when the object goes.
#pragma once

#include <string>
#include <vector>

namespace zeljob {

class PrivateTempFolder {
 public:
  PrivateTempFolder() = default;
  ~PrivateTempFolder();
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  // False with the reason when no such folder can be made.
  bool Create(std::string& reason);
  // Creates `name` in it with `bytes` (mode 0600); false with the reason.
  bool Write(const std::string& name, const std::string& bytes, std::string& reason);
  // The folder's path, ending in '/'.
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  std::vector<std::string> made_;
};

}  // namespace zeljob
