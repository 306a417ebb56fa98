// The layout of "Job Line Details": a place for every field's row.
#include "windowed/dialog_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "editor/job_line_fields.h"

namespace zeljob {
namespace {

// Every field stands on a row the layout has a place for, and the dialog holds the last one.
TEST(JobLineDialog, EveryFieldsRowHasItsPlace) {
  int last = 0;
  for (const JobLineField& f : JobLineFields()) {
    ASSERT_LT(static_cast<std::size_t>(f.row), std::size(dialog_layout::kRowTop)) << f.object_name;
    last = std::max(last, dialog_layout::kRowTop[f.row] + dialog_layout::kRowHeight);
  }
  EXPECT_LE(last, dialog_layout::kDialogHeight);
}

}  // namespace
}  // namespace zeljob
