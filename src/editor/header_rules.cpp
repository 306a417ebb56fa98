/*
 * Checks the fields of a job's header in the editor and tells the user what is wrong. Each check
 * shows its own message and returns false, so a caller has only to stop. ValidateJobHeader runs
 * through the whole header and ends at the first problem; the other checks take one field's text.
 * Folders are tested, created and reported by the same trimmed text, and a relative one is shown
 * with the current folder added.
 */
#include "editor/header_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "engine/relative_paths.h"
#include "model/run_limits.h"
#include "model/run_upkeep.h"
#include "platform/message_box.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

// The cast to unsigned char is needed: std::tolower is undefined for negative values, which bytes
// above 127 can be as plain char.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The error code keeps the test from throwing; a path that cannot be examined counts as no regular
// file.
bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Creates the file exclusively, so that only a file made here is ever deleted again. A file
// that appears meanwhile counts as an existing one (accepted without a write test).
bool ProbeWritable(const std::string& path) {
  // O_EXCL makes the call fail if the name is taken, even by a link, so the unlink below removes
  // what was created here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno == EEXIST && IsRegularFile(path);
  const bool closed = ::close(fd) == 0;
  // A probe file that cannot be removed makes the whole test fail.
  const bool removed = ::unlink(path.c_str()) == 0;
  return closed && removed;
}

// Returns false in every case, so that a check can show its message and fail in one statement.
bool Exclaim(const std::string& prompt, const std::string& title) {
  ShowMessage(prompt, title, MsgButtons::Ok, MsgIcon::Exclamation);
  return false;
}

// A relative path is taken in the editor's current folder, which the fixed prompt does not say.
std::string FolderDetail(const std::string& path) {
  // An absolute path gets no detail, as the prompt already names it in full.
  if (!IsRelativePath(path)) return {};
  const std::string folder = CurrentFolder();
  return folder.empty() ? std::string() : PathWithFolder(std::string(TrimBlanks(path)), folder);
}

bool ExclaimAbout(const std::string& prompt, const std::string& title, const std::string& path) {
  Message message{prompt, title, MsgButtons::Ok, MsgIcon::Exclamation, std::nullopt};
  message.detail = FolderDetail(path);
  ShowMessage(message);
  return false;
}

}  // namespace

bool FolderExists(const std::string& text) {
  const std::string trimmed(TrimBlanks(text));
  if (trimmed.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(trimmed, ec);
}

// The shortest name that passes has five characters, such as "a.htm". The ending is compared with
// its case, so "REPORT.HTM" and "report.html" are both refused.
bool CheckReportFileName(const std::string& name) {
  const std::string trimmed(TrimBlanks(name));
  if (trimmed.size() < 5) return Exclaim("Not correct filename", "Log File");
  if (trimmed.compare(trimmed.size() - 3, 3, "htm") != 0)
    return Exclaim("File extension must be 'htm'", "Log File");
  // A file that exists is accepted as it is; only a missing one is probed, by creating and
  // deleting it.
  if (!IsRegularFile(trimmed) && !ProbeWritable(trimmed))
    return ExclaimAbout("Unable to write to file '" + name + "'", "Log File", name);
  return true;
}

// Tests on the text alone come first, those that touch the disk last, so an incomplete header
// creates no probe file.
bool ValidateJobHeader(const JobDocument& doc) {
  if (TrimBlanks(doc.JobDescription).empty())
    return Exclaim("Please enter description", "Job Description");
  if (doc.LogFile.empty())
    return Exclaim("Please enter Log File (Administrators)", "Log File (Administrators)");
  if (doc.UserFile.empty()) return Exclaim("Please enter Log File (End Users)", "Log File (Users)");
  // Case is ignored here: "Log.htm" and "log.htm" count as one file.
  if (Lower(TrimBlanks(doc.LogFile)) == Lower(TrimBlanks(doc.UserFile)))
    return Exclaim("Log Files for administrators and for end users must be different files",
                   "Log File");
  if (doc.LogFileDir.empty())
    return Exclaim("Please enter Log File Directory", "Log File Directory");
  if (!CheckReportFileName(doc.UserFile)) return false;
  if (!CheckReportFileName(doc.LogFile)) return false;
  if (!FolderExists(doc.LogFileDir))
    return ExclaimAbout("Directory " + doc.LogFileDir + " does not exist !", "Log file directory",
                        doc.LogFileDir);
  return true;
}

void CreateLogDirectory(const std::string& path) {
  // The folder that the header check looks for: the text without its surrounding blanks.
  std::error_code ec;
  const std::string folder(TrimBlanks(path));
  // The error code is tested and not the return value, which is also false when the folder already
  // exists.
  std::filesystem::create_directories(folder, ec);
  // Said at once, with the system's reason: otherwise only a later Save finds the folder
  // missing, and never says why.
  if (ec) {
    Message message{"The directory " + path + " could not be created", "Log file directory",
                    MsgButtons::Ok, MsgIcon::Exclamation, std::nullopt};
    const std::string in_folder = FolderDetail(path);
    // For a relative path the detail reads "<full path>: <reason>", otherwise the reason alone.
    message.detail = in_folder.empty() ? ec.message() : in_folder + ": " + ec.message();
    ShowMessage(message);
  }
}

// A blank text passes without a question, since there is no folder to create.
void CheckLogDirectoryOnLeave(const std::string& text) {
  if (TrimBlanks(text).empty() || FolderExists(text)) return;
  Message question{"The directory " + text + " does not exist !\r\n" +
                       "Would you like to create this directory now?",
                   "Log file directory", MsgButtons::YesNo, MsgIcon::Exclamation, std::nullopt};
  question.detail = FolderDetail(text);
  // Any answer but Yes leaves the disk as it is, and the field's text is kept either way.
  if (ShowMessage(question) == MsgAnswer::Yes) CreateLogDirectory(text);
}

// ReadMaxParallelLines decides what is valid; the range in the message is mere text, so a change
// of the limits has to be made in both places.
bool CheckMaxParallelLines(const std::string& text) {
  if (ReadMaxParallelLines(text)) return true;
  ShowMessage("Max. Parallel Lines must be empty or a whole number from 1 to 32767",
              "Max. Parallel Lines", MsgButtons::Ok, MsgIcon::Exclamation);
  return false;
}

// EarlierRunQuestion reads the setting through the same function, so a text refused here would
// raise no question there.
bool CheckIfStillRunning(const std::string& text) {
  if (ReadIfStillRunning(text)) return true;
  ShowMessage("If Still Running must be empty, start, skip or wait", "If Still Running",
              MsgButtons::Ok, MsgIcon::Exclamation);
  return false;
}

// A refusal leaves the text alone; the caller learns of it only from the false result.
bool CheckKeepRuns(const std::string& text) {
  if (ReadKeepRuns(text)) return true;
  ShowMessage("Keep Runs must be empty or a whole number from 1 to 100000", "Keep Runs",
              MsgButtons::Ok, MsgIcon::Exclamation);
  return false;
}

// As with Keep Runs, the limits named in the message must match what the reading function accepts.
bool CheckKeepDays(const std::string& text) {
  if (ReadKeepDays(text)) return true;
  ShowMessage("Keep Days must be empty or a whole number from 1 to 36500", "Keep Days",
              MsgButtons::Ok, MsgIcon::Exclamation);
  return false;
}

}  // namespace zeljob
