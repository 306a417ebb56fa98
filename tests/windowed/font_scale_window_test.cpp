// The editor's remembered window and grid columns when the window opens again at a larger font or
// screen scale than the one they were saved at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "window_support.h"
#include "windowed/job_table_model.h"
#include "windowed/main_window.h"

namespace zeljob {
namespace {

// The application font at `factor` times its size for one scope.
class ScopedFontScale {
 public:
  explicit ScopedFontScale(double factor) : before_(QApplication::font()) {
    QFont font = before_;
    font.setPointSizeF(before_.pointSizeF() * factor);
    QApplication::setFont(font);
  }
  ~ScopedFontScale() { QApplication::setFont(before_); }
  ScopedFontScale(const ScopedFontScale&) = delete;
  ScopedFontScale& operator=(const ScopedFontScale&) = delete;

 private:
  QFont before_;
};

QTableView* Grid(MainWindow& w) {
  return w.findChild<QTableView*>(QStringLiteral("GridView"));
}

// Settings in a folder of their own from here on, as at a first start (until the next ones).
class ScopedSettings {
 public:
  ScopedSettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
  }

 private:
  QTemporaryDir dir_;
};

// Whether the caption shows whole in a header section `width` wide: on at most the header's two
// lines, no word wider than the room between the section's margins.
bool CaptionFits(const QHeaderView& header, const QString& caption, int width) {
  const int room =
      width - 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  const QFontMetrics metrics(header.font());
  const QRect needed = metrics.boundingRect(QRect(0, 0, room, 100 * metrics.lineSpacing()),
                                            Qt::TextWordWrap, caption);
  return needed.width() <= room && needed.height() <= 2 * metrics.lineSpacing();
}

TEST(FontScale, RememberedColumnWidthsThatNoLongerFitTheFontAreDropped) {
  struct Case {
    const char* what;
    double saved_font, opened_font;
    bool kept;
  } cases[] = {
      {"a larger font: the captions need more than the widths give", 1.0, 1.5, false},
      {"a smaller font: the widths still fit", 1.5, 1.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedSettings settings;
    {
      ScopedFontScale font(c.saved_font);
      MainWindow first;
      first.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
      Grid(first)->setColumnWidth(1, 230);  // by hand: the widths are remembered
      first.close();
    }
    ScopedFontScale font(c.opened_font);
    MainWindow second;
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    QTableView* grid = Grid(second);
    EXPECT_EQ(grid->columnWidth(1) == 230, c.kept) << grid->columnWidth(1);
    for (int col = 0; col < JobTableModel::kGridColumns - 1; ++col) {
      const QString caption = grid->model()->headerData(col, Qt::Horizontal).toString();
      EXPECT_TRUE(CaptionFits(*grid->horizontalHeader(), caption, grid->columnWidth(col)))
          << caption.toStdString() << " in " << grid->columnWidth(col);
    }
    // Dropped widths are fitted ones: the next start fits them again.
    second.close();
    MainWindow third;
    EXPECT_EQ(Grid(third)->columnWidth(1) == 230, c.kept);
  }
}

// The size a window starts at when nothing is remembered, at the application font `factor`
// times its size.
QSize StartSize(double factor) {
  ScopedSettings empty;
  ScopedFontScale font(factor);
  return MainWindow().size();
}

TEST(FontScale, TheRememberedGeometrySurvivesAChangeOfScale) {
  struct Case {
    const char* what;
    double saved_font, opened_font;
  } cases[] = {
      {"a larger scale", 1.0, 1.12},
      {"a smaller scale", 1.12, 1.0},
      {"a scale at which the window would be larger than the screen", 1.0, 1.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QSize saved_start = StartSize(c.saved_font);
    const QSize start = StartSize(c.opened_font);
    ScopedSettings settings;
    QSize saved;
    {
      ScopedFontScale font(c.saved_font);
      MainWindow first;
      first.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
      first.resize(first.width() + 30, first.height() + 20);  // the user's own room
      ASSERT_TRUE(test::WaitUntil([&] { return first.width() == saved_start.width() + 30; }));
      saved = first.size();
      first.close();
    }
    ScopedFontScale font(c.opened_font);
    MainWindow second;
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    // The window keeps its size to the design's at each scale, as far as the screen has room.
    const QRect screen = second.screen()->availableGeometry();
    const int want_width = std::min(
        static_cast<int>(std::lround(saved.width() * double(start.width()) / saved_start.width())),
        screen.width());
    const int want_height =
        std::min(static_cast<int>(
                     std::lround(saved.height() * double(start.height()) / saved_start.height())),
                 screen.height());
    EXPECT_NEAR(second.width(), want_width, 0.02 * want_width);
    EXPECT_NEAR(second.height(), want_height, 0.02 * want_height);
    // On the screen (the frame the platform adds around it is the window manager's to place).
    EXPECT_TRUE(screen.contains(second.geometry().topLeft()));
    EXPECT_LE(second.width(), screen.width());
    EXPECT_LE(second.height(), screen.height());
  }
}

}  // namespace
}  // namespace zeljob
