#include "editor/row_follower.h"

namespace zeljob {
namespace {

bool Shows(int row, int top, int shown) {
  return row >= top && row < top + shown;
}

}  // namespace

std::optional<int> RowFollower::ScrollTo(int row, int top, int shown) {
  if (row < 0) return std::nullopt;
  if (Shows(row, top, shown)) {
    following_ = true;
    return std::nullopt;
  }
  if (!following_) return std::nullopt;
  return row;
}

void RowFollower::UserScrolled(int row, int top, int shown) {
  // With no line running yet there is nothing to lose sight of.
  following_ = row < 0 || Shows(row, top, shown);
}

}  // namespace zeljob
