// One cell of the job line table: a text, nothing (never assigned) or null (an attribute that
// a loaded job file did not have). Readers accept all three.
#pragma once

#include <string>
#include <utility>

namespace zeljob {

class Cell {
 public:
  enum class State { Nothing, Null, Text };

  Cell() = default;
  Cell(std::string text) : state_(State::Text), text_(std::move(text)) {}  // NOLINT: implicit
  Cell(const char* text) : state_(State::Text), text_(text) {}             // NOLINT: implicit
  static Cell Null() {
    Cell c;
    c.state_ = State::Null;
    return c;
  }

  State state() const { return state_; }
  bool IsText() const { return state_ == State::Text; }
  bool IsNull() const { return state_ == State::Null; }
  bool IsNothing() const { return state_ == State::Nothing; }
  // The text; empty for nothing and null.
  const std::string& Text() const { return text_; }

  friend bool operator==(const Cell&, const Cell&) = default;

 private:
  State state_ = State::Nothing;
  std::string text_;
};

}  // namespace zeljob
