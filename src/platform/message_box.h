// The one seam through which every message box, question and file or folder dialog of the
// program goes: a console presenter without a display, a Qt one in the window, a scripted one in
// tests.
#pragma once

#include <optional>
#include <string>

namespace zeljob {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Critical, Exclamation, Question, Information };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct Message {
  std::string prompt;
  std::string title;
  MsgButtons buttons = MsgButtons::Ok;
  MsgIcon icon = MsgIcon::None;
  // The button that Enter presses; nothing for the toolkit's usual first button.
  std::optional<MsgAnswer> default_answer;
  // What the fixed prompt leaves out (the file, the system's reason), shown as a second line.
  std::string detail = {};
  // A path the box offers to copy ("Copy Path"), for when the user must open it by hand.
  std::string copy_text = {};
};

// A file or folder for the user to choose: the open and save dialogs and the folder picker.
enum class FileDialogKind { Open, Save, Folder };

struct FileRequest {
  FileDialogKind kind = FileDialogKind::Open;
  std::string title;
  std::string filter;          // "Description (*.ext)|*.ext|..." pairs, as the dialogs list them
  std::string default_suffix;  // added to a typed name without one ("xml"), empty for none
  std::string initial_path;    // the file the dialog starts at (Folder: the folder), if any
  bool confirm_overwrite = false;  // Save: the dialog asks before an existing file is chosen
  // Without an initial_path, the folder the dialog starts in. Kept apart because a folder that
  // does not exist cannot be told from a file name: it must never become the name to save as.
  std::string initial_folder;
  // Open: a name that does not exist yet may be chosen too (its folder must exist); an existing
  // one is taken without a question.
  bool may_be_new = false;
};

// One line of text for the user to type (a name), with the text the field starts with.
struct TextRequest {
  std::string title;
  std::string prompt;
  std::string initial;
};

class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  virtual MsgAnswer Show(const Message& message) = 0;
  // The chosen path, or nothing when the user cancelled. Without a user nothing is chosen.
  virtual std::optional<std::string> ChooseFile(const FileRequest& /*request*/) {
    return std::nullopt;
  }
  // The typed text, or nothing when the user cancelled. Without a user nothing is typed.
  virtual std::optional<std::string> AskText(const TextRequest& /*request*/) {
    return std::nullopt;
  }
};

// Shows a message through the installed presenter (the console one when none is installed).
MsgAnswer ShowMessage(const std::string& prompt, const std::string& title,
                      MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None);
MsgAnswer ShowMessage(const Message& message);
// Asks the installed presenter for a file or folder.
std::optional<std::string> ChooseFile(const FileRequest& request);
// Asks the installed presenter for a line of text.
std::optional<std::string> AskText(const TextRequest& request);
// Installs a presenter (not owned); nullptr restores the console presenter.
void SetMessagePresenter(MessagePresenter* presenter);

// Writes "title: prompt" to standard error and gives the safe answer: Ok, or No / Cancel for a
// question, since nobody is there to confirm.
class ConsoleMessagePresenter : public MessagePresenter {
 public:
  MsgAnswer Show(const Message& message) override;
};

}  // namespace zeljob
