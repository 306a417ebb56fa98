// The layout of "Job Line Details": a place for every field's row, and room for every control at
// the design's font and a larger one.
#include "windowed/dialog_layout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <iterator>

#include "editor/job_line_dialog_memory.h"
#include "editor/job_line_fields.h"
#include "editor/job_line_source.h"
#include "windowed/job_line_dialog.h"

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

// At the design's font and at twice its size, every label's caption fits and every control,
// down to the last row, lies inside the dialog.
TEST(JobLineDialog, TheLayoutGrowsWithTheFont) {
  const QFont before = QApplication::font();
  for (const double factor : {1.0, 2.0}) {
    SCOPED_TRACE(factor);
    QFont font = before;
    font.setPointSizeF(before.pointSizeF() * factor);
    QApplication::setFont(font);
    const JobLineTable table;
    JobLineDialogMemory memory;
    TableJobLineSource lines(table);
    JobLineDialog d(nullptr, memory, lines);
    if (factor > 1.0) {
      EXPECT_GT(d.DesignScale(), 1.0);
    }
    for (QLabel* label : d.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
      EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
    for (const char* name : {"OKButton", "CancelButton", "OptionsBut", "KeepAsSecretBut"}) {
      const QPushButton* b = d.findChild<QPushButton*>(name);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_LE(b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&')) + 8, b->width())
          << name;
    }
    for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (w->objectName().isEmpty()) continue;
      EXPECT_TRUE(d.rect().contains(w->geometry())) << w->objectName().toStdString();
    }
    EXPECT_GT(d.width(), d.height());
  }
  QApplication::setFont(before);
}

}  // namespace
}  // namespace zeljob
