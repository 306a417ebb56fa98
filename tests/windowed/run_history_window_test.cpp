// The "Run History" window on the real editor window: opened from the View menu on the job's
// log file directory, the runs newest first, the lines of the chosen run against the run
// before, and the report and folder buttons (with a failure to open said).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "support/other_user.h"
#include "support/run_record_fixture.h"
#include "window_support.h"
#include "windowed/desktop_opener.h"
#include "windowed/run_history_window.h"

namespace zeljob {
namespace {

using testing::ScriptedPresenter;

struct HistoryWindow {
  test::TempDir dir;
  MainWindow window;
  std::vector<QUrl> opened;
  bool open_works = true;
  const std::string admin_report = dir / "r/admin.htm";
  HistoryWindow() {
    const std::string log = dir / "log";
    const std::string job = dir / "job.xml";
    // The reports the records name exist, as a run leaves them.
    std::filesystem::create_directory(dir / "r");
    test::WriteFile(admin_report, "<html></html>");
    auto place = [&](const std::string& folder, const std::string& text) {
      std::filesystem::create_directories(log + "/" + folder);
      test::WriteFile(log + "/" + folder + "/TarkJob~1_Run.json", text);
    };
    place("20261220_020000",
          test::Record(
              job, "2026-12-20T02:00:00.000+01:00", "2026-12-20T02:05:00.000+01:00", "finished",
              "Finished without errors",
              {{10, 0, "ok", "2026-12-20T02:00:00.000+01:00", "2026-12-20T02:04:00.000+01:00"},
               {20, 0, "ok", "2026-12-20T02:04:00.000+01:00", "2026-12-20T02:05:00.000+01:00"}},
              1, admin_report));
    place("20261221_020000",
          test::Record(
              job, "2026-12-21T02:00:00.000+01:00", "2026-12-21T02:01:30.000+01:00", "finished",
              "Finished with error(s)",
              {{10, 0, "ok", "2026-12-21T02:00:00.000+01:00", "2026-12-21T02:01:00.000+01:00"},
               {20, 0, "failed", "2026-12-21T02:01:00.000+01:00", "2026-12-21T02:01:30.000+01:00"}},
              1, admin_report));
    window.Document().CurrentJobFile = job;
    test::Field(window, "LogFileDir")->setText(QString::fromStdString(log));
    SetDesktopOpener([this](const QUrl& url) {
      opened.push_back(url);
      return open_works;
    });
    window.show();
  }
  ~HistoryWindow() {
    SetDesktopOpener([](const QUrl&) { return false; });
  }
  // The window once it shows its listing.
  RunHistoryWindow* Open() {
    QAction* action = window.findChild<QAction*>(QStringLiteral("RunHistory"));
    EXPECT_NE(action, nullptr);
    if (action != nullptr) action->trigger();
    RunHistoryWindow* history = window.RunHistory();
    if (history != nullptr) {
      EXPECT_TRUE(test::WaitUntil([&] { return !history->Reading(); }));
    }
    return history;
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

// A click on a caption sorts by it: the start by the instant (a run recorded at +00:00 among runs
// recorded at +01:00), the durations by their length, not by the texts. The chosen run stays the
// one whose lines are shown, wherever the sort puts it.
TEST(RunHistoryWindow, SortsByTheInstantAndTheLengthNotByTheText) {
  HistoryWindow w;
  const std::string folder = w.dir / "log/20261221_013000";
  std::filesystem::create_directories(folder);
  test::WriteFile(
      folder + "/TarkJob~1_Run.json",
      test::Record(
          w.dir / "job.xml", "2026-12-21T01:30:00.000+00:00", "2026-12-21T01:30:09.000+00:00",
          "finished", "Finished without errors",
          {{10, 0, "ok", "2026-12-21T01:30:00.000+00:00", "2026-12-21T01:30:09.000+00:00"}}, 1,
          w.admin_report));
  RunHistoryWindow* history = w.Open();
  ASSERT_NE(history, nullptr);
  QTreeWidget* runs = history->Runs();
  const QStringList newest_first{"2026-12-21 01:30:00", "2026-12-21 02:00:00",
                                 "2026-12-20 02:00:00"};
  ASSERT_EQ(Column(runs, 0), newest_first);
  QHeaderView* header = runs->header();
  const auto click = [&](int section) {
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
               header->height() / 2));
  };
  struct Case {
    int column;
    QStringList starts;  // the runs in the order the click gives, by their start
  };
  const Case cases[] = {
      {1,
       {"2026-12-21 01:30:00", "2026-12-21 02:00:00", "2026-12-20 02:00:00"}},  // 9 s, 90 s, 5 min
      {1,
       {"2026-12-20 02:00:00", "2026-12-21 02:00:00",
        "2026-12-21 01:30:00"}},  // again: longest first
      {0, {"2026-12-20 02:00:00", "2026-12-21 02:00:00", "2026-12-21 01:30:00"}},  // oldest first
      {0, newest_first},
      // Lines failed 0, 1, 0: equal counts keep the order they had, newest first.
      {4, {"2026-12-21 01:30:00", "2026-12-20 02:00:00", "2026-12-21 02:00:00"}},
      {1, {"2026-12-21 01:30:00", "2026-12-21 02:00:00", "2026-12-20 02:00:00"}},
      {1, {"2026-12-20 02:00:00", "2026-12-21 02:00:00", "2026-12-21 01:30:00"}},
  };
  for (const Case& c : cases) {
    click(c.column);
    EXPECT_EQ(Column(runs, 0), c.starts) << "column " << c.column;
  }
  EXPECT_EQ(Column(runs, 1), QStringList({"5 min 00 s", "1 min 30 s", "9.0 s"}));
  // The first row is now the oldest run: its lines have no run before them.
  runs->setCurrentItem(runs->topLevelItem(0));
  EXPECT_EQ(history->SelectedRun(), 2);
  EXPECT_EQ(Column(history->Lines(), 3), QStringList({"4 min 00 s", "1 min 00 s"}));
  EXPECT_EQ(Column(history->Lines(), 4), QStringList({"", ""}));
  // The last row is the newest, set against the run before it in time.
  runs->setCurrentItem(runs->topLevelItem(2));
  EXPECT_EQ(history->SelectedRun(), 0);
  EXPECT_EQ(Column(history->Lines(), 3), QStringList({"9.0 s"}));
  EXPECT_EQ(Column(history->Lines(), 4), QStringList({"1 min 00 s"}));

  // The lines sort too: by their duration, shortest first.
  runs->setCurrentItem(runs->topLevelItem(1));
  // The lines sort too: by their duration, shortest first.
  QHeaderView* lines = history->Lines()->header();
  QTest::mouseClick(
      lines->viewport(), Qt::LeftButton, {},
      QPoint(lines->sectionViewportPosition(3) + lines->sectionSize(3) / 2, lines->height() / 2));
  EXPECT_EQ(Column(history->Lines(), 0), QStringList({"20", "10"}));
}

// A record names its reports as the run gave them; a relative one (of an older record) is taken
// from the folder the editor runs in, as its runs are. What does not exist, or what nothing
// opens, is said in a box with the path to copy.
TEST(RunHistoryWindow, OpensReportsAndFolderAndSaysWhenItCannot) {
  HistoryWindow w;
  test::ScopedWorkingFolder here(w.dir.path());
  std::filesystem::create_directories(w.dir / "log/20261222_020000");
  test::WriteFile(w.dir / "log/20261222_020000/TarkJob~1_Run.json",
                  test::Record(w.dir / "job.xml", "2026-12-22T02:00:00.000+01:00",
                               "2026-12-22T02:01:00.000+01:00", "finished",
                               "Finished without errors", {}, 1, "reports/admin.htm"));
  std::filesystem::create_directories(w.dir / "reports");
  test::WriteFile(w.dir / "reports/admin.htm", "<html></html>");
  RunHistoryWindow* history = w.Open();
  ASSERT_NE(history, nullptr);
  auto* admin = history->findChild<QPushButton*>(QStringLiteral("HistoryAdminReport"));
  auto* user = history->findChild<QPushButton*>(QStringLiteral("HistoryUserReport"));
  auto* folder = history->findChild<QPushButton*>(QStringLiteral("HistoryRunFolder"));
  ASSERT_TRUE(admin && user && folder);
  EXPECT_FALSE(user->isEnabled());  // the fixture's end users' report was not made
  ScriptedPresenter presenter;
  struct Case {
    int run;
    QPushButton* button;
    bool open_works;
    std::string opened;  // empty: nothing is opened, a box says why
    std::string detail;
  } cases[] = {
      {0, admin, true, w.dir / "reports/admin.htm", ""},
      {0, folder, true, w.dir / "log/20261222_020000/", ""},
      {1, admin, true, "", w.admin_report + "\nIt does not exist."},
      {0, admin, false, "",
       w.dir / "reports/admin.htm\nNo application to open it was found; open it by hand."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail.empty() ? c.opened : c.detail);
    if (c.run == 1) std::filesystem::remove(w.admin_report);
    history->SelectRun(c.run);
    ASSERT_TRUE(c.button->isEnabled());
    w.opened.clear();
    presenter.shown.clear();
    w.open_works = c.open_works;
    c.button->click();
    if (!c.opened.empty()) {
      ASSERT_EQ(w.opened.size(), 1u);
      EXPECT_EQ(w.opened[0].toLocalFile().toStdString(), c.opened);
      EXPECT_TRUE(presenter.shown.empty());
      continue;
    }
    ASSERT_EQ(presenter.shown.size(), 1u);
    const Message& m = presenter.shown[0];
    EXPECT_EQ(m.title, "Run History");
    EXPECT_EQ(m.prompt, "The administrators' report could not be opened");
    EXPECT_EQ(m.detail, c.detail);
    EXPECT_EQ(m.copy_text, c.detail.substr(0, c.detail.find('\n')));
  }
}

TEST(RunHistoryWindow, RefreshFindsANewRun) {
  HistoryWindow w;
  RunHistoryWindow* history = w.Open();
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->Runs()->topLevelItemCount(), 2);
  std::filesystem::create_directories(w.dir / "log/20261222_020000");
  test::WriteFile(w.dir / "log/20261222_020000/TarkJob~9_Run.json",
                  test::Record(w.dir / "job.xml", "2026-12-22T02:00:00.000+01:00", nullptr,
                               "running", nullptr, {}));
  history->findChild<QPushButton*>(QStringLiteral("HistoryRefresh"))->click();
  ASSERT_EQ(w.window.RunHistory(), history);
  ASSERT_TRUE(test::WaitUntil([&] { return !history->Reading(); }));
  ASSERT_EQ(history->Runs()->topLevelItemCount(), 3);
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

// Root's editor on a log file directory that everyone may write to (mode 1777), where another
// user has planted records and files that would block a reader or take long to read. None of
// them is listed, the listing is read off the window's thread, and only the real run's report
// can be opened.
TEST(RunHistoryWindow, ListsOnlyTheUsersOwnRecordsAndNeverWaitsOnAFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
  const test::OtherUser other;
  ASSERT_TRUE(other.ok());
  HistoryWindow w;
  const std::string log = w.dir / "log";
  const std::string job = w.dir / "job.xml";
  ::chmod(w.dir.path().c_str(), 0755);
  ::chmod(log.c_str(), 01777);
  std::filesystem::remove_all(log + "/20261220_020000");  // one real run is enough here
  const std::string planted = test::Record(
      job, "2026-12-30T02:00:00.000+01:00", "2026-12-30T02:01:00.000+01:00", "finished",
      "Finished with error(s)",
      {{10, 0, "failed", "2026-12-30T02:00:00.000+01:00", "2026-12-30T02:01:00.000+01:00"}});
  auto sparse = [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && ::ftruncate(fd, 250 << 20) == 0 && ::close(fd) == 0;
  };
  // The other user's own run folders: the "Root nightly" record naming root's job, and sixteen
  // sparse 250 MiB records.
  ASSERT_EQ(other.Do([&] {
    const std::string own = log + "/20990101_000000";
    if (::mkdir(own.c_str(), 0755) != 0) return 1;
    test::WriteFile(own + "/TarkJob~66_Run.json", planted);
    for (int i = 0; i < 16; ++i) {
      const std::string folder =
          log + "/2099010" + std::to_string(i % 10) + "_1" + std::to_string(10000 + i);
      if (::mkdir(folder.c_str(), 0755) != 0) return 2;
      if (!sparse(folder + "/TarkJob~" + std::to_string(i) + "_Run.json")) return 3;
    }
    return 0;
  }),
            0);
  // Root's own folders holding what no reader should take: each its own run folder.
  struct Shape {
    const char* folder;
    std::function<bool(const std::string& record)> make;
  } shapes[] = {
      {"20261230_000001",
       [&](const std::string& r) {
         test::WriteFile(r, planted);
         return ::chown(r.c_str(), other.uid(), other.gid()) == 0;
       }},
      {"20261230_000002",
       [&](const std::string& r) {
         test::WriteFile(r, planted);
         return ::chmod(r.c_str(), 0666) == 0;
       }},
      {"20261230_000003",
       [&](const std::string& r) {
         test::WriteFile(w.dir / "elsewhere.json", planted);
         return ::symlink((w.dir / "elsewhere.json").c_str(), r.c_str()) == 0;
       }},
      {"20261230_000004", [](const std::string& r) { return ::mkfifo(r.c_str(), 0644) == 0; }},
      {"20261230_000005",
       [&](const std::string& r) {
         return ::mkfifo((w.dir / "fifo").c_str(), 0644) == 0 &&
                ::symlink((w.dir / "fifo").c_str(), r.c_str()) == 0;
       }},
      {"20261230_000006", sparse},
      // A kernel file that looks regular and waits for data (never read: the link is refused).
      {"20261230_000008",
       [](const std::string& r) { return ::symlink("/proc/kmsg", r.c_str()) == 0; }},
  };
  for (const Shape& shape : shapes) {
    std::filesystem::create_directory(log + "/" + shape.folder);
    ASSERT_TRUE(shape.make(log + "/" + shape.folder + "/TarkJob~7_Run.json")) << shape.folder;
  }
  // A folder of root's that others may write to: what it holds could be anyone's.
  std::filesystem::create_directory(log + "/20261230_000007");
  ::chmod((log + "/20261230_000007").c_str(), 0777);
  test::WriteFile(log + "/20261230_000007/TarkJob~8_Run.json", planted);

  QAction* action = w.window.findChild<QAction*>(QStringLiteral("RunHistory"));
  ASSERT_NE(action, nullptr);
  action->trigger();
  RunHistoryWindow* history = w.window.RunHistory();
  ASSERT_NE(history, nullptr);
  // The action has returned before a single record was taken into the window.
  EXPECT_TRUE(history->Reading());
  ASSERT_TRUE(test::WaitUntil([&] { return !history->Reading(); }));

  ASSERT_EQ(history->Runs()->topLevelItemCount(), 1);
  EXPECT_EQ(history->Listing().runs[0].run_folder, log + "/20261221_020000/");
  EXPECT_EQ(history->Listing().unreadable_count, std::size(shapes));
  std::string reasons;
  for (const std::string& u : history->Listing().unreadable) reasons += u + "\n";
  const std::string theirs = "belongs to uid " + std::to_string(other.uid());
  for (const std::string& piece :
       std::vector<std::string>{theirs, "others may write to", "is a symbolic link",
                                "is no regular file", "is larger than"})
    EXPECT_NE(reasons.find(piece), std::string::npos) << piece << " in\n" << reasons;

  // A refresh reads them all again, just as far from the window's thread.
  history->findChild<QPushButton*>(QStringLiteral("HistoryRefresh"))->click();
  EXPECT_TRUE(history->Reading());
  ASSERT_TRUE(test::WaitUntil([&] { return !history->Reading(); }));
  ASSERT_EQ(history->Runs()->topLevelItemCount(), 1);

  auto* admin = history->findChild<QPushButton*>(QStringLiteral("HistoryAdminReport"));
  auto* folder = history->findChild<QPushButton*>(QStringLiteral("HistoryRunFolder"));
  admin->click();
  folder->click();
  ASSERT_EQ(w.opened.size(), 2u);
  EXPECT_EQ(w.opened[1].toLocalFile().toStdString(), log + "/20261221_020000/");
  std::filesystem::remove_all(log);  // none of the planted records is one a run would leave
}

}  // namespace
}  // namespace zeljob
