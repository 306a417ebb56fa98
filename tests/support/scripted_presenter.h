// The tests' message presenter: records every message and file request and answers from queues.
// A question (any box with more than an OK button) or a file request that the test did not
// script is a test failure, answered with the safe choice (No / Cancel / nothing chosen).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace zeljob::testing {

class ScriptedPresenter : public MessagePresenter {
 public:
  ScriptedPresenter() { SetMessagePresenter(this); }
  ~ScriptedPresenter() override {
    SetMessagePresenter(nullptr);
    EXPECT_TRUE(answers.empty()) << answers.size() << " scripted answer(s) left unused";
    EXPECT_TRUE(files.empty()) << files.size() << " scripted file choice(s) left unused";
    EXPECT_TRUE(texts.empty()) << texts.size() << " scripted text(s) left unused";
  }

  MsgAnswer Show(const Message& message) override {
    shown.push_back(message);
    if (!answers.empty()) {
      MsgAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    if (message.buttons == MsgButtons::Ok) return MsgAnswer::Ok;
    ADD_FAILURE() << "unexpected question: \"" << message.title << "\": \"" << message.prompt
                  << "\"";
    return message.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
  }

  std::optional<std::string> ChooseFile(const FileRequest& request) override {
    requests.push_back(request);
    if (!files.empty()) {
      std::optional<std::string> f = files.front();
      files.pop_front();
      return f;
    }
    ADD_FAILURE() << "unexpected file dialog: \"" << request.title << "\"";
    return std::nullopt;
  }

  std::optional<std::string> AskText(const TextRequest& request) override {
    text_requests.push_back(request);
    if (!texts.empty()) {
      std::optional<std::string> t = texts.front();
      texts.pop_front();
      return t;
    }
    ADD_FAILURE() << "unexpected text question: \"" << request.title << "\"";
    return std::nullopt;
  }

  std::vector<Message> shown;
  std::deque<MsgAnswer> answers;
  std::vector<FileRequest> requests;
  std::deque<std::optional<std::string>> files;  // std::nullopt: the user cancels
  std::vector<TextRequest> text_requests;
  std::deque<std::optional<std::string>> texts;  // std::nullopt: the user cancels
};

}  // namespace zeljob::testing
