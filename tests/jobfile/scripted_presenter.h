// A message presenter for tests: records every message and answers from a queue (Ok, or No for
// a question, when the queue is empty). Installs itself for its lifetime.
#pragma once

#include <deque>
#include <vector>

#include "platform/message_box.h"

namespace zeljob::testing {

class ScriptedPresenter : public MessagePresenter {
 public:
  ScriptedPresenter() { SetMessagePresenter(this); }
  ~ScriptedPresenter() override { SetMessagePresenter(nullptr); }

  MsgAnswer Show(const Message& message) override {
    shown.push_back(message);
    if (!answers.empty()) {
      MsgAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    return message.buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
  }

  std::vector<Message> shown;
  std::deque<MsgAnswer> answers;
};

}  // namespace zeljob::testing
