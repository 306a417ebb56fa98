// Scratch folders and small file helpers that every test suite of the project uses.
#pragma once

#include <filesystem>
#include <string>

namespace zeljob::test {

// A fresh folder below the system's temporary folder, removed again with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::string operator/(const std::string& name) const { return File(name); }

 private:
  std::filesystem::path path_;
};

// Creates or replaces the file with exactly these bytes; mode 0755 when `executable`.
void WriteFile(const std::string& path, const std::string& bytes, bool executable = false);
std::string ReadFile(const std::string& path);  // empty when missing
bool FileExists(const std::string& path);

}  // namespace zeljob::test
