#include "editor/options_tool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/job_line_checks.h"
#include "engine/text_rules.h"
#include "model/job_line_types.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/shell_exec_task.h"

namespace zeljob {
namespace {

constexpr std::size_t kMaxAnswerBytes = 1u << 20;

void Fail(const std::string& prompt) {
  ShowMessage(prompt, "Options", MsgButtons::Ok, MsgIcon::Critical);
}

// The answer file, removed when the edit ends whichever way it ends.
class TempAnswerFile {
 public:
  TempAnswerFile() = default;
  ~TempAnswerFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempAnswerFile(const TempAnswerFile&) = delete;
  TempAnswerFile& operator=(const TempAnswerFile&) = delete;

  // Creates an empty file with a unique name, readable and writable by the user only.
  bool Create() {
    std::string name = OptionsTempFolder() + "/ZelOptions.XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    path_ = name;
    return ::close(fd) == 0;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The first line of the file, ended by CR or LF; empty when it cannot be read.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  char c = 0;
  while (line.size() < kMaxAnswerBytes && in.get(c) && c != '\r' && c != '\n') line.push_back(c);
  return line;
}

}  // namespace

std::string OptionsTempFolder() {
  const char* env = std::getenv("TMPDIR");
  if (env == nullptr) return "/tmp";
  std::string folder(env);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code ec;
  if (folder.empty() || folder.find_first_of(" \t\"'") != std::string::npos ||
      !std::filesystem::is_directory(folder, ec))
    return "/tmp";
  return folder;
}

std::optional<std::string> EditOptionsWithTool(const std::string& type,
                                               const std::string& real_options,
                                               const std::function<void(bool)>& set_enabled) {
  TempAnswerFile answer;
  if (!answer.Create()) {
    // The job and the line stay as they are: the user can go on and save them.
    Fail(answer.path().empty() ? "Unable to create temporary file "
                               : "Unable to write to file " + answer.path());
    return std::nullopt;
  }
  const JobLineType* line_type = FindJobLineType(type);
  if (line_type == nullptr || !line_type->has_options_editor) return std::nullopt;
  const std::string tool = GetUtilsPath() + std::string(line_type->tool);
  if (!File_exists(tool)) {
    Fail("Executable " + tool + " not found !");
    return std::nullopt;
  }
  set_enabled(false);
  RunProcessAndWait(
      "\"" + tool + "\"",
      "-config " + answer.path() + std::string(line_type->config_extra) + " " + real_options);
  set_enabled(true);
  const std::string line = FirstLine(answer.path());
  if (line.empty() || EqualsLoosely(line, "canceled")) return std::nullopt;
  return line;
}

}  // namespace zeljob
