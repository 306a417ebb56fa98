/*
 * Passes each message, question and file request to the presenter in g_presenter, or to g_console
 * while that is null. The console one overrides only Show, so text and file requests then return
 * nothing. An installed presenter is not owned and must outlive its use here.
 */
#include "platform/message_box.h"

#include <cstdio>

namespace zeljob {
namespace {

ConsoleMessagePresenter g_console;
MessagePresenter* g_presenter = nullptr;

}  // namespace

MsgAnswer ConsoleMessagePresenter::Show(const Message& message) {
  std::fprintf(stderr, "%s: %s\n", message.title.c_str(), message.prompt.c_str());
  if (!message.detail.empty()) std::fprintf(stderr, "%s\n", message.detail.c_str());
  std::fflush(stderr);
  // The answer is always one the box offers: YesNo has no Cancel, so it gets No.
  switch (message.buttons) {
    case MsgButtons::Ok:
      return MsgAnswer::Ok;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
      return MsgAnswer::Cancel;
    case MsgButtons::YesNo:
      return MsgAnswer::No;
  }
  // Reached only when buttons holds a value outside the enumerators.
  return MsgAnswer::Cancel;
}

MsgAnswer ShowMessage(const std::string& prompt, const std::string& title, MsgButtons buttons,
                      MsgIcon icon) {
  return ShowMessage(Message{prompt, title, buttons, icon, std::nullopt});
}

MsgAnswer ShowMessage(const Message& message) {
  MessagePresenter* p = g_presenter ? g_presenter : &g_console;
  return p->Show(message);
}

std::optional<std::string> AskText(const TextRequest& request) {
  MessagePresenter* p = g_presenter ? g_presenter : &g_console;
  return p->AskText(request);
}

std::optional<std::string> ChooseFile(const FileRequest& request) {
  MessagePresenter* p = g_presenter ? g_presenter : &g_console;
  return p->ChooseFile(request);
}

void SetMessagePresenter(MessagePresenter* presenter) {
  g_presenter = presenter;
}

}  // namespace zeljob
