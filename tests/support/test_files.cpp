#include "support/test_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace zeljob::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zeljob-test-XXXXXX").string();
  // mkdtemp writes the unique ending over the six X in place, so `tmpl` holds the real path only
  // after the call.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

namespace {

// Every run record a test leaves in its folder is checked against the schema that ships with
// the program before the folder goes, so that no test makes a record the schema does not allow.
void CheckRunRecords(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> records;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Entries directly in the root have depth 0. Those at depth 4 are still looked at, but their
    // subfolders are not entered.
    if (it.depth() > 3) it.disable_recursion_pending();
    const std::string name = it->path().filename().string();
    const std::string suffix = "_Run.json";
    if (name.size() > suffix.size() && name[0] != '.' &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        it->is_regular_file(ec))
      records.push_back(it->path().string());
  }
  if (records.empty()) return;
  std::string command =
      "'" ZELJOB_SYSTEM_PYTHON "' '" ZELJOB_RUN_RECORD_CHECK "' '" ZELJOB_RUN_RECORD_SCHEMA "'";
  for (const std::string& r : records) {
    std::string quoted;
    // A quote in a path closes the quoted word, adds an escaped quote and opens it again: a'b
    // becomes 'a'\''b'.
    for (char c : r) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " '" + quoted + "'";
  }
  command += " 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "the run records cannot be checked: popen failed";
    return;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  const int status = ::pclose(pipe);
  if (status != 0) ADD_FAILURE() << "run records against the schema:\n" << output;
}

}  // namespace

TempDir::~TempDir() {
  CheckRunRecords(path_);
  std::error_code ec;
  // Tests that take the write permission away must not leave the folder behind.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes, bool executable) {
  {
    // The inner block closes the stream, so the bytes are written out before the mode changes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (executable) ::chmod(path.c_str(), 0755);
}

std::string ReadFile(const std::string& path) {
  // Plain reads: a /proc file of a process that ends meanwhile fails its read (ESRCH), which a
  // stream buffer's iterator throws out of the test instead of ending the text.
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

}  // namespace zeljob::test
