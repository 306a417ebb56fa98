// Which rows the run monitor keeps in view as a long run goes on: the first running line, while
// the user has not scrolled it out of view; scrolled back into view, it is followed again.
#pragma once

#include <optional>

namespace zeljob {

class RowFollower {
 public:
  // The top row to scroll to so that `row` (the first running line; -1 for none) shows among
  // the `shown` rows from `top`; nothing when it shows already, there is none, or the user
  // looks elsewhere. A run that reaches the rows the user looks at is followed again.
  std::optional<int> ScrollTo(int row, int top, int shown);
  // The user moved the view to `top`: following goes on only if `row` shows there.
  void UserScrolled(int row, int top, int shown);
  bool Following() const { return following_; }

 private:
  bool following_ = true;
};

}  // namespace zeljob
