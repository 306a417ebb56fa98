#include "editor/options_tool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/job_line_checks.h"
#include "model/job_line_types.h"
#include "platform/child_process.h"
#include "platform/message_box.h"
#include "platform/process_table.h"
#include "platform/registry.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

constexpr std::size_t kMaxAnswerBytes = 1u << 20;

void Fail(const std::string& prompt) {
  ShowMessage(prompt, "Options", MsgButtons::Ok, MsgIcon::Critical);
}

// Creates an empty file with a unique name, readable and writable by the user only; `path`
// stays empty when no file could be made.
bool CreateAnswerFile(std::string& path) {
  std::string name = OptionsTempFolder() + "/ZelOptions.XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  path = name;
  return ::close(fd) == 0;
}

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

std::unique_ptr<OptionsEdit> OptionsEdit::Start(const std::string& type,
                                                const std::string& real_options) {
  std::unique_ptr<OptionsEdit> edit(new OptionsEdit);
  if (!CreateAnswerFile(edit->answer_path_)) {
    // The job and the line stay as they are: the user can go on and save them.
    Fail(edit->answer_path_.empty() ? "Unable to create temporary file "
                                    : "Unable to write to file " + edit->answer_path_);
    return nullptr;
  }
  const JobLineType* line_type = FindJobLineType(type);
  if (line_type == nullptr || !line_type->has_options_editor) return nullptr;
  const std::string tool = GetUtilsPath() + std::string(line_type->tool);
  if (!FileExists(tool)) {
    Fail("Executable " + tool + " not found !");
    return nullptr;
  }
  edit->handle_ = StartProcess(
      "\"" + tool + "\"",
      "-config " + edit->answer_path_ + std::string(line_type->config_extra) + " " + real_options);
  // A tool that cannot start answers nothing, as before: no wait, no message of its own.
  if (edit->handle_ == 0) return nullptr;
  edit->end_fd_ = process_table::EndDescriptor(edit->handle_);
  return edit;
}

OptionsEdit::~OptionsEdit() {
  if (end_fd_ >= 0) ::close(end_fd_);
  if (!answer_path_.empty()) ::unlink(answer_path_.c_str());
}

bool OptionsEdit::Ended() {
  return !ProcessStillRunning(handle_);
}

std::optional<std::string> OptionsEdit::Answer() const {
  const std::string line = FirstLine(answer_path_);
  if (line.empty() || EqualsLoosely(line, "canceled")) return std::nullopt;
  return line;
}

}  // namespace zeljob
