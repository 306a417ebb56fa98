// The run monitor follows the first running line through a long run, lets the user look
// elsewhere, and follows again once the running line is back in view.
#include <gtest/gtest.h>

#include "editor/row_follower.h"

namespace zeljob {
namespace {

// Steps of one run in a view of ten rows: the user's scrolls and the run's moves.
TEST(RowFollower, FollowsUntilTheUserScrollsAwayAndAgainOnceTheLineIsBack) {
  struct Step {
    bool user;  // the user scrolled to `top`; otherwise the run's first running line is `row`
    int row, top;
    std::optional<int> scroll;  // where the view is moved to
    bool following;
  };
  const Step steps[] = {
      {false, -1, 0, std::nullopt, true},  // nothing runs yet
      {false, 3, 0, std::nullopt, true},   // in view: stays
      {false, 9, 0, std::nullopt, true},   // the last row shown
      {false, 10, 0, 10, true},            // just below: moved to it
      {false, 25, 10, 25, true},
      {true, 25, 0, std::nullopt, false},  // the user went back to the top
      {false, 26, 0, std::nullopt, false},
      {false, 40, 0, std::nullopt, false},
      {true, 40, 35, std::nullopt, true},  // and scrolled to where it runs
      {false, 50, 35, 50, true},
      {true, 55, 60, std::nullopt, false},  // ahead of the run
      {false, 60, 60, std::nullopt, true},  // the run reached what the user looks at
      {false, 70, 60, 70, true},
      {true, -1, 0, std::nullopt, true},  // nothing runs: nothing to lose sight of
  };
  RowFollower follower;
  int n = 0;
  for (const Step& s : steps) {
    ++n;
    if (s.user) {
      follower.UserScrolled(s.row, s.top, 10);
    } else {
      EXPECT_EQ(follower.ScrollTo(s.row, s.top, 10), s.scroll) << "step " << n;
    }
    EXPECT_EQ(follower.Following(), s.following) << "step " << n;
  }
}

}  // namespace
}  // namespace zeljob
