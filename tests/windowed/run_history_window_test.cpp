// The "Run History" window on the real editor window: opened from the View menu on the job's
// log file directory, the runs newest first, the lines of the chosen run against the run
// before, and the report and folder buttons (with a failure to open said).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>

#include "support/run_record_fixture.h"
#include "window_support.h"
#include "windowed/desktop_opener.h"
#include "windowed/run_history_window.h"

namespace zeljob {
namespace {

using testing::ScriptedPresenter;

// Two recorded runs of one job in a temporary log folder, with an editor window pointed at them.
// Links go to a recording opener instead of the desktop, and open_works decides whether opening
// succeeds. The folder is declared before the window and so outlives it.
struct HistoryWindow {
  test::TempDir dir;
  BatchDefinitionFrm window;
  std::vector<QUrl> opened;
  bool open_works = true;
  HistoryWindow() {
    const std::string log = dir / "log";
    const std::string job = dir / "job.xml";
    auto place = [&](const std::string& folder, const std::string& text) {
      std::filesystem::create_directories(log + "/" + folder);
      test::WriteFile(log + "/" + folder + "/TarkJob~1_Run.json", text);
    };
    place("20261220_020000",
          test::Record(
              job, "2026-12-20T02:00:00.000+01:00", "2026-12-20T02:05:00.000+01:00", "finished",
              "Finished without errors",
              {{10, 0, "ok", "2026-12-20T02:00:00.000+01:00", "2026-12-20T02:04:00.000+01:00"},
               {20, 0, "ok", "2026-12-20T02:04:00.000+01:00", "2026-12-20T02:05:00.000+01:00"}}));
    place(
        "20261221_020000",
        test::Record(
            job, "2026-12-21T02:00:00.000+01:00", "2026-12-21T02:01:30.000+01:00", "finished",
            "Finished with error(s)",
            {{10, 0, "ok", "2026-12-21T02:00:00.000+01:00", "2026-12-21T02:01:00.000+01:00"},
             {20, 0, "failed", "2026-12-21T02:01:00.000+01:00", "2026-12-21T02:01:30.000+01:00"}}));
    window.Document().CurrentJobFile = job;
    test::Field(window, "LogFileDir")->setText(QString::fromStdString(log));
    // The opener reads open_works at each call, so a test can change it midway; the URL is
    // recorded even when opening fails.
    SetDesktopOpener([this](const QUrl& url) {
      opened.push_back(url);
      return open_works;
    });
    window.show();
  }
  ~HistoryWindow() {
    // The opener set above holds this object's address and would outlive it, so it is replaced by
    // one that refuses everything.
    SetDesktopOpener([](const QUrl&) { return false; });
  }
  // Returns a pointer, so it can only use EXPECT; callers assert on the result before using it.
  RunHistoryWindow* Open() {
    QAction* action = window.findChild<QAction*>(QStringLiteral("RunHistory"));
    EXPECT_NE(action, nullptr);
    if (action != nullptr) action->trigger();
    return window.RunHistory();
  }
};

QStringList Column(QTreeWidget* tree, int column) {
  QStringList out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) out << tree->topLevelItem(i)->text(column);
  return out;
}

TEST(RunHistoryWindow, ListsTheRunsAndComparesTheirLines) {
  HistoryWindow w;
  QAction* action = w.window.findChild<QAction*>(QStringLiteral("RunHistory"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
  RunHistoryWindow* history = w.Open();
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->isVisible());
  EXPECT_EQ(history->windowTitle(), "Run History");
  // The times are expected as the record writes them, without the +01:00 offset.
  EXPECT_EQ(Column(history->Runs(), 0),
            QStringList({"2026-12-21 02:00:00", "2026-12-20 02:00:00"}));
  EXPECT_EQ(Column(history->Runs(), 1), QStringList({"1 min 30 s", "5 min 00 s"}));
  EXPECT_EQ(Column(history->Runs(), 2),
            QStringList({"Finished with error(s)", "Finished without errors"}));
  // Columns 3 and 4 count the ok and the failed lines: 1 and 1 for the newer run, 2 and 0 for the
  // older.
  EXPECT_EQ(Column(history->Runs(), 3), QStringList({"1", "2"}));
  EXPECT_EQ(Column(history->Runs(), 4), QStringList({"1", "0"}));

  // The newest run is chosen: its lines against the run before.
  EXPECT_EQ(history->SelectedRun(), 0);
  EXPECT_EQ(Column(history->Lines(), 0), QStringList({"10", "20"}));
  EXPECT_EQ(Column(history->Lines(), 3), QStringList({"1 min 00 s", "30.0 s"}));
  EXPECT_EQ(Column(history->Lines(), 4), QStringList({"4 min 00 s", "1 min 00 s"}));
  EXPECT_EQ(Column(history->Lines(), 5), QStringList({QString::fromUtf8("\u22123 min 00 s"),
                                                      QString::fromUtf8("\u221230.0 s")}));
  // The oldest run has none before it.
  history->SelectRun(1);
  EXPECT_EQ(Column(history->Lines(), 4), QStringList({"", ""}));
}

TEST(RunHistoryWindow, OpensReportsAndFolderAndSaysWhenItCannot) {
  HistoryWindow w;
  RunHistoryWindow* history = w.Open();
  ASSERT_NE(history, nullptr);
  auto* admin = history->findChild<QPushButton*>(QStringLiteral("HistoryAdminReport"));
  auto* user = history->findChild<QPushButton*>(QStringLiteral("HistoryUserReport"));
  auto* folder = history->findChild<QPushButton*>(QStringLiteral("HistoryRunFolder"));
  ASSERT_TRUE(admin && user && folder);
  EXPECT_TRUE(admin->isEnabled());
  EXPECT_FALSE(user->isEnabled());  // the fixture's end users' report was not made
  admin->click();
  folder->click();
  ASSERT_EQ(w.opened.size(), 2u);
  EXPECT_EQ(w.opened[0], QUrl::fromLocalFile(QStringLiteral("/r/admin.htm")));
  // The newest run is selected on opening, so its folder is the one opened, with a trailing slash.
  EXPECT_EQ(w.opened[1].toLocalFile().toStdString(), w.dir / "log/20261221_020000/");

  // Created only after the two successful clicks, so the single message expected below belongs to
  // the failed one.
  ScriptedPresenter presenter;
  w.open_works = false;
  admin->click();
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].title, "Run History");
  EXPECT_EQ(presenter.shown[0].prompt, "It could not be opened: /r/admin.htm");
}

TEST(RunHistoryWindow, RefreshFindsANewRun) {
  HistoryWindow w;
  RunHistoryWindow* history = w.Open();
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->Runs()->topLevelItemCount(), 2);
  // Written while the window is already open, so that only the refresh can bring it in.
  std::filesystem::create_directories(w.dir / "log/20261222_020000");
  test::WriteFile(w.dir / "log/20261222_020000/TarkJob~9_Run.json",
                  test::Record(w.dir / "job.xml", "2026-12-22T02:00:00.000+01:00", nullptr,
                               "running", nullptr, {}));
  history->findChild<QPushButton*>(QStringLiteral("HistoryRefresh"))->click();
  // Refreshing must fill the same window, or the pointer held here would be stale.
  ASSERT_EQ(w.window.RunHistory(), history);
  ASSERT_EQ(history->Runs()->topLevelItemCount(), 3);
  // A record without an end looks the same for a run under way and for one that was cut off, so
  // the text names both.
  EXPECT_EQ(history->Runs()->topLevelItem(0)->text(2), "running (or ended without its record)");
}

// A larger font needs a wider window for the run folders: it grows, within the screen.
TEST(RunHistoryWindow, TheRunFoldersShowWholeAtALargerFont) {
  const QFont before = QApplication::font();
  QFont big = before;
  big.setPointSizeF(before.pointSizeF() * 1.5);
  // The font is application-wide and must be set before the window is built, since the columns are
  // sized for it.
  QApplication::setFont(big);
  {
    // The inner block destroys the window before the old font comes back.
    HistoryWindow w;
    RunHistoryWindow* history = w.Open();
    ASSERT_NE(history, nullptr);
    QTreeWidget* runs = history->Runs();
    const int folder = runs->columnCount() - 1;
    // QTreeView makes this function protected, while its base class has it public; the call is
    // virtual, so the tree's own version still answers.
    const int need = static_cast<QAbstractItemView*>(runs)->sizeHintForColumn(folder);
    const int room = history->screen()->availableGeometry().width() * 9 / 10;
    // The column may stay too narrow only when the window has already reached nine tenths of the
    // screen's width.
    EXPECT_TRUE(runs->header()->sectionSize(folder) >= need || history->width() >= room)
        << runs->header()->sectionSize(folder) << " < " << need << ", window " << history->width()
        << " of " << room;
    // On a narrow screen the limit is 900: with 800 pixels available, room is 720, yet a window of
    // 900 still passes.
    EXPECT_LE(history->width(), std::max(room, 900));
  }
  QApplication::setFont(before);
}

}  // namespace
}  // namespace zeljob
