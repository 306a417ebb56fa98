// How the real main window shows the job: every column at the default size, the room of a
// larger window going to Description and Options, inactive lines greyed, the status bar counting
// the lines the filter shows, Escape clearing the filter, the toolbar's icons in the menus, and
// Help's "About ZelJob".
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "window_support.h"
#include "windowed/palette_colours.h"

namespace zeljob {
namespace {

using test::Line;
using test::MakeRow;
using testing::ScriptedPresenter;

struct LookWindow {
  LookWindow() {
    // Line 30 is inactive.
    for (const char* n : {"10", "20", "30", "40", "50", "60", "70", "80", "90"})
      window.TableModel().AppendRow(
          MakeRow(Line(n, "Stage Loader", "-sleep 50", "", n[0] == '3' ? "false" : "true")));
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
  }
  QTableView* grid() { return window.findChild<QTableView*>("GridView"); }
  std::vector<int> Widths() {
    std::vector<int> w;
    for (int c = 0; c < grid()->model()->columnCount(); ++c) w.push_back(grid()->columnWidth(c));
    return w;
  }
  MainWindow window;
};

TEST(MainWindowLook, EveryColumnShowsAndARoomierWindowWidensDescriptionAndOptions) {
  LookWindow w;
  QTableView* grid = w.grid();
  const int columns = grid->model()->columnCount();
  ASSERT_TRUE(test::WaitUntil([&] { return grid->viewport()->width() > 0; }));
  // At the default size the last column ends inside the grid: nothing is cut off on the right.
  const int last = columns - 1;
  EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last),
            grid->viewport()->width());
  EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
  // Wide enough for the design's widths, then 300 pixels more.
  w.window.resize(w.window.width() + 400, w.window.height());
  QTest::qWait(50);
  const std::vector<int> before = w.Widths();
  w.window.resize(w.window.width() + 300, w.window.height());
  ASSERT_TRUE(test::WaitUntil([&] { return w.Widths() != before; }));
  const std::vector<int> after = w.Widths();
  for (int c = 0; c < columns; ++c) {
    SCOPED_TRACE(c);
    if (c == kColDescription || c == kColOptions) {
      EXPECT_GE(after[c] - before[c], 140);
    } else {
      EXPECT_EQ(after[c], before[c]);
    }
  }
  // A column the user sizes stays so; the last one takes the rest.
  grid->setColumnWidth(kColType, before[kColType] + 40);
  w.window.resize(w.window.width() + 100, w.window.height());
  QTest::qWait(50);
  EXPECT_EQ(grid->columnWidth(kColType), before[kColType] + 40);
  EXPECT_EQ(grid->columnWidth(kColDescription), after[kColDescription]);
}

TEST(MainWindowLook, InactiveLinesAreGreyed) {
  LookWindow w;
  const QAbstractItemModel* model = w.grid()->model();
  const QColor muted = SignalText(Signal::Muted, QGuiApplication::palette());
  for (int column : {int{kColNumber}, int{kColDescription}, int{kColActive}}) {
    EXPECT_EQ(model->data(model->index(2, column), Qt::ForegroundRole).value<QColor>(), muted);
    EXPECT_FALSE(model->data(model->index(1, column), Qt::ForegroundRole).isValid());
  }
}

TEST(MainWindowLook, TheStatusBarCountsTheFilteredLinesAndEscapeClearsTheFilter) {
  LookWindow w;
  auto* filter = w.window.findChild<QLineEdit*>("FilterJobLines");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(w.window.StatusTexts()[1], "9 job lines");
  filter->setFocus(Qt::ShortcutFocusReason);
  QTest::keyClicks(filter, "0");  // every number
  EXPECT_EQ(w.window.StatusTexts()[1], "9 job lines");
  QTest::keyClicks(filter, "x");
  EXPECT_EQ(w.window.StatusTexts()[1], "0 of 9 job lines");
  filter->setText("30");
  EXPECT_EQ(w.grid()->model()->rowCount(), 1);
  EXPECT_EQ(w.window.StatusTexts()[1], "1 of 9 job lines");
  QTest::keyClick(filter, Qt::Key_Escape);
  EXPECT_EQ(filter->text(), "");
  EXPECT_EQ(w.grid()->model()->rowCount(), 9);
  EXPECT_EQ(w.window.StatusTexts()[1], "9 job lines");
  EXPECT_TRUE(w.window.isVisible());
  // Escape in an empty filter goes back to the grid.
  QTest::keyClick(filter, Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), w.grid());
}

TEST(MainWindowLook, MenuItemsCarryTheToolbarsIconsAndSaveAsHasItsKey) {
  LookWindow w;
  for (const char* name :
       {"NewBatch", "OpenBatch", "SaveBatch", "AddBline", "ChangeBline", "DeleteBline"}) {
    auto* action = w.window.findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_FALSE(action->icon().isNull()) << name;
    EXPECT_TRUE(action->isIconVisibleInMenu()) << name;
  }
  // Ctrl+Shift+S is Save Job As: the file dialog comes up.
  test::TempDir dir;
  test::FillValidHeader(w.window, dir);
  test::CommandWitness witness;
  QTest::keyClick(w.grid(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(witness.shown, QStringList{"file Save Extraction Job"});
}

TEST(MainWindowLook, AboutNamesTheVersionOfTheProgramAndOfQt) {
  LookWindow w;
  ScriptedPresenter presenter;
  auto* about_item = w.window.findChild<QAction*>("About");
  ASSERT_NE(about_item, nullptr);
  EXPECT_EQ(about_item->text(), "&About ZelJob");
  about_item->trigger();
  ASSERT_EQ(presenter.shown.size(), 1u);
  const Message& about = presenter.shown[0];
  EXPECT_EQ(about.title, "About ZelJob");
  EXPECT_EQ(about.buttons, MsgButtons::Ok);
  EXPECT_EQ(about.prompt, std::string("ZelJob ") + ZELJOB_TEST_VERSION);
  EXPECT_NE(about.detail.find(std::string("Qt ") + qVersion()), std::string::npos) << about.detail;
}

}  // namespace
}  // namespace zeljob
