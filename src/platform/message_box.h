// The one seam through which every message box and question of the program goes: a console
// presenter without a display, a Qt one in the window, a scripted one in tests.
#pragma once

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
};

class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  virtual MsgAnswer Show(const Message& message) = 0;
};

// Shows a message through the installed presenter (the console one when none is installed).
MsgAnswer ShowMessage(const std::string& prompt, const std::string& title,
                      MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None);
// Installs a presenter (not owned); nullptr restores the console presenter.
void SetMessagePresenter(MessagePresenter* presenter);

// Writes "title: prompt" to standard error and gives the safe answer: Ok, or No / Cancel for a
// question, since nobody is there to confirm.
class ConsoleMessagePresenter : public MessagePresenter {
 public:
  MsgAnswer Show(const Message& message) override;
};

}  // namespace zeljob
