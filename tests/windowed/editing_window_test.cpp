// The editing aids of the real window: undo and redo over every kind of change, Duplicate, the
// grid's filter, its keys and tooltips, the status bar, recent jobs and the remembered window
// across two starts, a dropped job file, and the boxes that say why (Open, a folder that cannot
// be made, Delete naming its line), the mode of a job file that holds a password.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "dark_palette.h"
#include "editor/readable_colours.h"
#include "job_line_dialog_driver.h"
#include "jobfile/job_file.h"
#include "window_support.h"
#include "windowed/help_window.h"
#include "windowed/job_filter_model.h"

namespace zeljob {
namespace {

using test::Drop;
using test::Field;
using test::MakeRow;
using test::Press;
using test::TypeInto;
using testing::ScriptedPresenter;
using Numbers = std::vector<std::string>;

// Drives the real main window through its actions, keys and drops, then compares the job document,
// the grid and the recorded boxes with what each step must leave behind. EditWindow is the common
// start: a window with a valid header and the given lines, shown and active. A test queues files
// and answers in a ScriptedPresenter, or sets up a WhenDialogShows for the line dialog, before it
// triggers the command that will need them. Lines can be read from the document or through the
// grid's model, and the two differ while a filter is set.
struct EditWindow {
  // The lines go straight into the table model, not through the Add command, so no dialog is
  // involved.
  explicit EditWindow(std::initializer_list<test::Line> lines = {}) {
    test::FillValidHeader(window, dir);
    for (const test::Line& l : lines) window.TableModel().AppendRow(MakeRow(l));
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    Activate();
  }
  // The menus' keys belong to the active window (a dialog shown and closed may leave none).
  void Activate() {
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // Taken from the document in job order, with the lines a filter hides.
  Numbers LineNumbers() {
    Numbers n;
    const JobLineTable& t = window.Document().Table;
    for (int r = 0; r < t.JobLineCount(); ++r) n.push_back(t.At(kColNumber, r).Text());
    return n;
  }
  // Taken through the view's own model, so only the rows that pass the filter, in the order shown.
  // Column 0 holds the number.
  Numbers ShownNumbers() {
    Numbers n;
    QAbstractItemModel* m = grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
      n.push_back(m->index(r, 0).data().toString().toStdString());
    return n;
  }
  QTableView* grid() { return window.findChild<QTableView*>("GridView"); }
  void Trigger(const char* action) { window.findChild<QAction*>(action)->trigger(); }
  std::string Cell(int column, int row) { return window.Document().Table.At(column, row).Text(); }
  // Saves through Save As with a presenter that is gone on return; tests that need one of their
  // own create it after this call. Returns the full path of the file.
  std::string Save(const std::string& name) {
    ScriptedPresenter presenter;
    presenter.files.push_back(dir / name);
    Trigger("SaveAsBatch");
    return dir / name;
  }

  // Declared before the window, so the folder outlives it.
  test::TempDir dir;
  MainWindow window;
};

// Makes five different changes, each of which must be exactly one step, then walks all the way
// back and forward again.
TEST(Undo, EveryKindOfChangeGoesBackAndForwardAndTheSavedStateFollows) {
  EditWindow w({{"10"}, {"20", "Stage Loader", "-sleep 50", "10"}});
  // Saving and reopening gives the test a known start: a job that equals its file, and an empty
  // history.
  const std::string path = w.Save("job.xml");
  {
    ScriptedPresenter open;
    open.files.push_back(path);
    w.Trigger("OpenBatch");
  }
  ASSERT_TRUE(w.window.Document().JobSaved);
  QUndoStack& undo = w.window.UndoStack();
  EXPECT_FALSE(undo.canUndo());  // Open starts a new history

  // 1. header typing, one step for the whole word
  QLineEdit* description = Field(w.window, "JobDescription");
  description->setFocus();
  // Four key presses, which must be merged into one step; the count of 5 further down would be
  // higher otherwise.
  QTest::keyClicks(description, " run");
  EXPECT_EQ(description->text(), "Nightly run");
  EXPECT_FALSE(w.window.Document().JobSaved);
  // 2. Add through the dialog
  ScriptedPresenter presenter;
  // Set up before the trigger, because the dialog has to be filled in and closed while the command
  // is still running. Ran() then proves that the dialog really appeared.
  test::WhenDialogShows add([&](JobLineDialog&) {
    TypeInto("JobLineNumber", "15");
    EXPECT_TRUE(test::ChooseType("Hierarchy Purge"));
    Press("OKButton");
  });
  w.Trigger("AddBline");
  ASSERT_TRUE(add.Ran());
  // The new line is placed by its number, between 10 and 20, not at the end.
  EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "15", "20"}));
  // 3. Change: line 15 becomes 30 and moves to the end
  w.window.SelectGridRow(1);
  test::WhenDialogShows change([&](JobLineDialog&) {
    TypeInto("JobLineNumber", "30");
    Press("OKButton");
  });
  w.Trigger("ChangeBline");
  ASSERT_TRUE(change.Ran());
  EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "20", "30"}));
  // 4. Duplicate line 20 (its wait list goes with it)
  w.window.SelectGridRow(1);
  w.Trigger("DuplicateBline");
  EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "20", "30", "40"}));
  EXPECT_EQ(w.Cell(kColWait, 3), "10");
  // 5. Delete line 10
  w.window.SelectGridRow(0);
  presenter.answers.push_back(MsgAnswer::Ok);
  w.Trigger("DeleteBline");
  EXPECT_EQ(w.LineNumbers(), (Numbers{"20", "30", "40"}));
  // Typing, Add, Change, Duplicate and Delete: one step each.
  EXPECT_EQ(undo.count(), 5);

  // The lines after each Undo, latest change first: the deleted 10 returns, the copy 40 goes, 30
  // is 15 again, 15 goes. The fifth step takes back the typing and leaves the lines as they are.
  const std::vector<Numbers> back = {
      {"10", "20", "30", "40"}, {"10", "20", "30"}, {"10", "15", "20"}, {"10", "20"}, {"10", "20"}};
  for (const Numbers& want : back) {
    w.Trigger("Undo");
    EXPECT_EQ(w.LineNumbers(), want);
    // The grid's model must follow the document at each step, or the view would show rows that no
    // longer exist.
    EXPECT_EQ(w.window.TableModel().rowCount(), static_cast<int>(want.size()));
  }
  EXPECT_EQ(description->text(), "Nightly");
  EXPECT_EQ(w.window.Document().JobDescription, "Nightly");
  EXPECT_TRUE(w.window.Document().JobSaved);  // back at what the file holds
  EXPECT_EQ(w.Cell(kColType, 1), "Stage Loader");
  EXPECT_FALSE(w.window.findChild<QAction*>("Undo")->isEnabled());

  for (int i = 0; i < 5; ++i) w.Trigger("Redo");
  EXPECT_EQ(w.LineNumbers(), (Numbers{"20", "30", "40"}));
  EXPECT_EQ(description->text(), "Nightly run");
  EXPECT_EQ(w.Cell(kColType, 1), "Hierarchy Purge");
  EXPECT_FALSE(w.window.Document().JobSaved);

  // Ctrl+Y and Ctrl+Z reach the window from a header field too.
  w.Activate();
  description->setFocus();
  QTest::keyClick(description, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "20", "30", "40"}));
  QTest::keyClick(description, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(w.LineNumbers(), (Numbers{"20", "30", "40"}));

  // Open is a new history again.
  presenter.answers.push_back(MsgAnswer::No);  // "Do you want to save current job ?"
  // The redone changes are unsaved, so Open first asks about saving, and only then takes this
  // file.
  presenter.files.push_back(path);
  w.Trigger("OpenBatch");
  EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "20"}));
  EXPECT_FALSE(undo.canUndo());
  EXPECT_TRUE(w.window.Document().JobSaved);
}

TEST(Undo, ACancelledDialogOrARefusedDeleteIsNoStep) {
  EditWindow w({{"10"}, {"20"}});
  // Starts from an empty history, so the count below is that of these two commands alone.
  w.window.UndoStack().clear();
  ScriptedPresenter presenter;
  test::WhenDialogShows cancel([&](JobLineDialog&) { Press("CancelButton"); });
  w.Trigger("ChangeBline");
  presenter.answers.push_back(MsgAnswer::Cancel);
  w.Trigger("DeleteBline");
  EXPECT_EQ(w.window.UndoStack().count(), 0);
  EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "20"}));
}

// The number comes from the highest line, not from the current one: with 10 current and 25 the
// highest, the copy is 25 + 10 = 35. It stands last and becomes the current line.
TEST(Duplicate, CopiesTheCurrentLineUnderTheNumberAddProposes) {
  struct Case {
    std::vector<test::Line> lines;
    int current;
    Numbers want;
    int want_current;
  } cases[] = {
      {{{"10"}, {"20", "Stage Loader", "-x", "10"}}, 1, {"10", "20", "30"}, 2},
      {{{"10"}, {"25"}}, 0, {"10", "25", "35"}, 2},
      {{{"7"}}, 0, {"7", "17"}, 1},
  };
  for (const Case& c : cases) {
    EditWindow w;
    for (const test::Line& l : c.lines) w.window.TableModel().AppendRow(MakeRow(l));
    w.window.SelectGridRow(c.current);
    // Set by hand, so that the check below can see Duplicate turn it off.
    w.window.Document().JobSaved = true;
    QTest::keyClick(w.grid(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w.LineNumbers(), c.want);
    EXPECT_EQ(test::CurrentRow(w.window), c.want_current);
    const int copy = c.want_current;
    // The number is left out, as it is what must differ.
    for (int col : {kColDescription, kColType, kColOptions, kColWait, kColActive})
      EXPECT_EQ(w.Cell(col, copy), w.Cell(col, c.current)) << col;
    EXPECT_FALSE(w.window.Document().JobSaved);
  }
  // Past the highest number there is none left: said, nothing added.
  EditWindow full({{"999995", "Stage Loader", "-x", "", "true", "false", "last"}});
  ScriptedPresenter presenter;
  full.window.SelectGridRow(0);
  full.Trigger("DuplicateBline");
  // One box and no more; it names the line that was to be copied by number and description.
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].title, "Duplicate Job Line");
  EXPECT_EQ(presenter.shown[0].detail, "Job line 999995: last");
  EXPECT_EQ(full.LineNumbers(), (Numbers{"999995"}));
}

TEST(Filter, ShowsTheMatchingLinesByWhatTheGridShowsAndLeavesTheJobAlone) {
  EditWindow w(
      {{"10", "Stage Loader", "-sleep 1", "", "true", "false", "orders"},
       {"20", "Run Varo Job (UNIX)", "-cube C -pswd secret", "10", "true", "false", "export"},
       {"30", "Hierarchy Purge", "-keep 7", "20", "true", "false", "purge"}});
  auto* filter = w.window.findChild<QLineEdit*>("FilterJobLines");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->placeholderText(), "Filter job lines");
  // Sent to the grid, the key must move the focus into the filter field.
  QTest::keyClick(w.grid(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), filter);
  struct Case {
    const char* text;
    Numbers shown;
  } cases[] = {
      {"ORDERS", {"10"}},        // description, any case
      {"purge", {"30"}},         // type and description
      {"-cube", {"20"}},         // options as shown
      {"secret", {}},            // a password is not there to find
      {"******", {"20"}},        // its mask is
      {"20", {"20", "30"}},      // number, and the wait list of 30
      {"", {"10", "20", "30"}},  // cleared: every line
  };
  for (const Case& c : cases) {
    filter->setText(c.text);
    EXPECT_EQ(w.ShownNumbers(), c.shown) << c.text;
    // Filtering changes the view only; the document keeps its three lines whatever is typed.
    EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "20", "30"})) << c.text;
  }
  // Change works on the line shown, not on the row of the same place in the job.
  filter->setText("purge");
  w.grid()->setCurrentIndex(w.grid()->model()->index(0, 0));
  EXPECT_EQ(test::CurrentRow(w.window), 2);
  // A line that the filter would hide is still shown when a command selects it.
  w.window.SelectGridRow(0);
  EXPECT_EQ(filter->text(), "");
  EXPECT_EQ(test::CurrentRow(w.window), 0);
}

TEST(GridKeys, ReturnAndF2AreChangeDeleteIsDeleteCtrlQIsExit) {
  EditWindow w({{"10"}, {"20"}});
  w.window.SelectGridRow(1);
  // Must exist before the first key, as it closes what the keys open; otherwise the test would
  // wait in the first dialog.
  test::CommandWitness witness;  // each dialog left with Cancel, the question too
  w.grid()->setFocus();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
    QTest::keyClick(w.grid(), key);
    // The dialog has taken the activation and the focus with it; without both, the next key would
    // not reach the grid's shortcuts.
    w.Activate();
    w.grid()->setFocus();
  }
  QTest::keyClick(w.grid(), Qt::Key_Delete);
  EXPECT_EQ(witness.shown, QStringList({"dialog 20", "dialog 20", "dialog 20", "Delete"}));
  EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "20"}));
  // A header field keeps its Delete and Return.
  QLineEdit* description = Field(w.window, "JobDescription");
  description->setFocus();
  description->setCursorPosition(0);
  QTest::keyClick(description, Qt::Key_Delete);
  // The key removed the "N" of "Nightly" from the text, and no fifth entry below shows that it did
  // not reach the Delete command as well.
  EXPECT_EQ(description->text(), "ightly");
  EXPECT_EQ(witness.shown.size(), 4);
  // The deleted letter counts as a change, so without this the exit would meet the question about
  // saving.
  w.window.Document().JobSaved = true;
  QTest::keyClick(w.grid(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(w.window.isVisible());
}

TEST(Grid, ACutShortCellShowsItsWholeMaskedTextAndAnEmptyGridNoScrollBar) {
  EditWindow w;
  auto* view = w.grid();
  // No lines yet, so no scroll bar even where the columns are wider than the view; the first row
  // brings it back.
  EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  w.window.TableModel().AppendRow(
      MakeRow({"10", "Run Varo Job (UNIX)", "-cube SALES_FORECAST_2026 -pswd secret", "", "true",
               "false", "a description far longer than its column"}));
  w.window.TableModel().AppendRow(MakeRow({"20", "Stage Loader", "-x", "", "true", "false", "s"}));
  EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  QAbstractItemModel* m = view->model();
  // Gives the full text of a cell that does not fit its column and an empty string for one that
  // does, as for the short "s" and "20" below.
  EXPECT_EQ(w.window.CutShortText(m->index(0, 1)), "a description far longer than its column");
  // The password stays masked here too, in the same form as in the grid.
  EXPECT_EQ(w.window.CutShortText(m->index(0, 3)), "-cube SALES_FORECAST_2026 -pswd  ******");
  EXPECT_EQ(w.window.CutShortText(m->index(1, 1)), "");
  EXPECT_EQ(w.window.CutShortText(m->index(1, 0)), "");
}

TEST(StatusBar, TheBoundFileTheLineCountAndTheSavedState) {
  EditWindow w({{"10"}});
  // The lines were added without saving, so the job has no file and is already marked as changed.
  EXPECT_EQ(w.window.StatusTexts(), QStringList({"No job file", "1 job line", "Unsaved changes"}));
  const std::string path = w.Save("status.xml");
  EXPECT_EQ(w.window.StatusTexts(),
            QStringList({QString::fromStdString(path), "1 job line", "Saved"}));
  w.window.SelectGridRow(0);
  // A change keeps the bound file, turns the state to unsaved and the count to its plural.
  w.Trigger("DuplicateBline");
  EXPECT_EQ(w.window.StatusTexts(),
            QStringList({QString::fromStdString(path), "2 job lines", "Unsaved changes"}));
  // The caption is the one given with the modified marker; the accessible name is without it.
  EXPECT_EQ(test::ShownCaption(w.window).toStdString(), "Tolvaran (" + path + ")*");
  EXPECT_EQ(w.window.accessibleName().toStdString(), "Tolvaran (" + path + ")");
  MainWindow fresh;
  // A new window has neither been saved nor changed, so its third text is empty.
  EXPECT_EQ(fresh.StatusTexts(), QStringList({"No job file", "0 job lines", ""}));
  EXPECT_EQ(fresh.accessibleName(), "Tolvaran");
}

TEST(Settings, RecentJobsGeometryAndColumnWidthsOutliveTheWindow) {
  QTemporaryDir config;
  // Has to come before the first window: QSettings objects made earlier keep their old path. It
  // also keeps the test away from the user's own settings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  test::TempDir dir;
  std::vector<std::string> files;
  QRect geometry;
  {
    // This window is closed and destroyed before the second is made, so what the second one shows
    // must come from the stored settings.
    EditWindow first({{"10"}});
    // The ampersand tests the escaping in the menu, and the last file is removed later to test the
    // mark for a missing one.
    for (const char* name : {"a.xml", "b & c.xml", "gone.xml"}) {
      ScriptedPresenter presenter;
      presenter.files.push_back(dir / name);
      first.Trigger("SaveAsBatch");
      files.push_back(dir / name);
    }
    // Sizes that differ from the defaults; a second window that restored nothing would fail the
    // comparison.
    first.window.resize(first.window.width() + 120, first.window.height() + 80);
    first.grid()->setColumnWidth(1, 211);
    ASSERT_TRUE(test::WaitUntil([&] { return first.window.width() > 0; }));
    geometry = first.window.geometry();
    first.window.close();
    EXPECT_FALSE(first.window.isVisible());
  }
  // The newest entry loses its file, but must stay in the menu, marked as missing.
  std::filesystem::remove(files[2]);
  EXPECT_TRUE(std::filesystem::exists(config.path().toStdString() + "/ZelJob/zeljob.conf"));

  MainWindow second;  // the next start
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  EXPECT_EQ(second.size(), geometry.size());
  EXPECT_EQ(second.findChild<QTableView*>("GridView")->columnWidth(1), 211);
  auto* recent = second.findChild<QMenu*>("RecentJobsMenu");
  ASSERT_NE(recent, nullptr);
  QStringList captions;
  for (QAction* a : recent->actions()) captions << a->text();
  // Newest first. The ampersand before the digit makes it the entry's key, while one in a file
  // name has to be doubled, or the menu would take it for such a mark too.
  EXPECT_EQ(captions, QStringList({"&1 " + QString::fromStdString(files[2]) + " (missing)",
                                   "&2 " + QString::fromStdString(files[1]).replace("&", "&&"),
                                   "&3 " + QString::fromStdString(files[0])}));
  // The numbered entry opens its job; the Open dialog starts in the folder last used.
  ScriptedPresenter presenter;
  // The third entry is a.xml, the oldest. Opening it moves it to the front of the list.
  recent->actions()[2]->trigger();
  EXPECT_EQ(second.Document().CurrentJobFile, files[0]);
  EXPECT_EQ(second.Recent().Paths().front(), files[0]);
  // No file stands for a cancelled dialog; only the folder it was asked to start in matters here.
  presenter.files.push_back(std::nullopt);
  second.OpenJob();
  EXPECT_EQ(presenter.requests.back().initial_folder,
            std::filesystem::path(files[0]).parent_path().string());
  // At most eight, newest first, each once.
  RecentJobs list;
  // Adds 0 to 9 and then 0 and 1 again. After 9 the list is 9 down to 2; adding 0 drops 2, adding
  // 1 drops 3, which leaves 1, 0, 9, 8, 7, 6, 5, 4.
  for (int i = 0; i < 12; ++i) list.Add("/j/" + std::to_string(i % 10) + ".xml");
  ASSERT_EQ(list.Paths().size(), 8u);
  EXPECT_EQ(list.Paths().front(), "/j/1.xml");
  EXPECT_EQ(list.Paths().back(), "/j/4.xml");
}

TEST(DragAndDrop, ADroppedJobFileOpensAfterTheSaveQuestion) {
  // This window only serves to write a real job file with three lines.
  EditWindow source({{"10"}, {"20"}, {"30"}});
  const std::string path = source.Save("dropped.xml");
  EditWindow w({{"5"}});
  ScriptedPresenter presenter;
  // Refused at the drop itself: an address that is no local file, and more than one file at a
  // time.
  EXPECT_FALSE(Drop(w.window, {QUrl("https://example.org/job.xml")}));
  EXPECT_FALSE(Drop(w.window, {QUrl::fromLocalFile("/a.xml"), QUrl::fromLocalFile("/b.xml")}));
  presenter.answers.push_back(MsgAnswer::Cancel);  // the first time: keep the job
  ASSERT_TRUE(Drop(w.window, {QUrl::fromLocalFile(QString::fromStdString(path))}));
  // The drop is accepted first and the question may come only once events are handled, so the test
  // waits for it.
  ASSERT_TRUE(test::WaitUntil([&] { return presenter.shown.size() == 1; }));
  EXPECT_EQ(presenter.shown[0].prompt, "Do you want to save current job ?");
  EXPECT_EQ(w.LineNumbers(), (Numbers{"5"}));
  presenter.answers.push_back(MsgAnswer::No);
  ASSERT_TRUE(Drop(w.window, {QUrl::fromLocalFile(QString::fromStdString(path))}));
  // With No as the answer the old job is given up, and the three lines of the dropped file take
  // its place.
  ASSERT_TRUE(test::WaitUntil([&] { return w.LineNumbers().size() == 3; }));
  EXPECT_EQ(w.window.Document().CurrentJobFile, path);
}

TEST(Errors, OpenSaysWhichFileAndWhy) {
  test::TempDir dir;
  const std::string not_a_job = dir / "notes.xml";
  std::ofstream(not_a_job) << "<notes><note/></notes>";
  const std::string broken = dir / "broken.xml";
  std::ofstream(broken) << "<BatchJob";
  struct Case {
    std::string path;
    const char* prompt;
    const char* reason;
  } cases[] = {
      {dir / "missing.xml", "Job file does not exist", "No such file"},
      {not_a_job, "This is no Zel Job Extraction specification file", "root element"},
      // A file the parser refuses counts as one that cannot be read: the reason tells them apart.
      {broken, "Job file does not exist", "well-formed"},
  };
  // A new window each time: it has no unsaved job, so the error is the only box that can appear.
  for (const Case& c : cases) {
    MainWindow window;
    ScriptedPresenter presenter;
    presenter.files.push_back(c.path);
    window.OpenJob();
    ASSERT_EQ(presenter.shown.size(), 1u) << c.path;
    EXPECT_EQ(presenter.shown[0].prompt, c.prompt);
    EXPECT_EQ(presenter.shown[0].title, "Open");
    // The prompt is fixed; the file and the reason are in the detail, and both are looked for
    // there.
    EXPECT_NE(presenter.shown[0].detail.find(c.path), std::string::npos)
        << presenter.shown[0].detail;
    EXPECT_NE(presenter.shown[0].detail.find(c.reason), std::string::npos)
        << presenter.shown[0].detail;
  }
}

TEST(Errors, AFolderThatCannotBeMadeIsSaidAtOnce) {
  EditWindow w;
  std::ofstream(w.dir / "plain") << "x";
  // "plain" is a regular file, so no folder can be created below it, whatever rights the test runs
  // with.
  const std::string below_a_file = w.dir / "plain/log";
  QLineEdit* dir = Field(w.window, "LogFileDir");
  dir->setText(QString::fromStdString(below_a_file));
  ScriptedPresenter presenter;
  presenter.answers.push_back(MsgAnswer::Yes);  // create it
  w.window.CheckLogFileDir();
  // First the question whether to create the folder, then the failure. Both come from the one
  // call.
  ASSERT_EQ(presenter.shown.size(), 2u);
  EXPECT_EQ(presenter.shown[1].prompt, "The directory " + below_a_file + " could not be created");
  EXPECT_EQ(presenter.shown[1].title, "Log file directory");
  // Only checked for being there, as the wording of the reason is not fixed here.
  EXPECT_FALSE(presenter.shown[1].detail.empty());
}

TEST(Errors, TheDeleteQuestionNamesItsLine) {
  EditWindow w({{"10", "Stage Loader", "-x", "", "true", "false", "Load orders"}, {"20"}});
  w.window.SelectGridRow(0);
  ScriptedPresenter presenter;
  presenter.answers.push_back(MsgAnswer::Cancel);
  w.Trigger("DeleteBline");
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].prompt, "Delete Job Line ?");
  EXPECT_EQ(presenter.shown[0].detail, "Job line 10: Load orders");
}

TEST(JobFileMode, AFileWithAPasswordIsTheOwnersAloneAnExistingOneWithoutKeepsItsMode) {
  // Keeps only the permission bits of the mode, without the file type, so that the result can be
  // compared with plain octal values.
  auto mode = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  };
  EditWindow secret({{"10", "Run Varo Job (UNIX)", "-cube C -pswd secret"}});
  EditWindow plain({{"10", "Stage Loader", "-x"}});
  // With this mask a file created as 0666 becomes 0644, so 0600 below cannot come from the mask.
  // The mask belongs to the process and is put back at the end.
  const mode_t old_mask = ::umask(022);
  const std::string with_password = secret.Save("secret.xml");
  const std::string without = plain.Save("plain.xml");
  EXPECT_EQ(mode(with_password), 0600u);
  EXPECT_EQ(mode(without), 0644u);
  // An existing file keeps the mode it has, less its group and other bits with a password.
  ::chmod(with_password.c_str(), 0640);
  // Nothing was edited, so the job is marked as changed by hand before it is saved to the same
  // file.
  secret.window.Document().JobSaved = false;
  secret.window.SaveJob();
  // The group's read bit, given to the file just before, is gone again: 0640 becomes 0600.
  EXPECT_EQ(mode(with_password), 0600u);
  ::chmod(without.c_str(), 0664);
  plain.window.Document().JobSaved = false;
  plain.window.SaveJob();
  // A new file would get 0644 under this mask, so 0664 shows that the existing mode was carried
  // over.
  EXPECT_EQ(mode(without), 0664u);
  ::umask(old_mask);
}

TEST(Help, F1OpensItOverTheEditorEscapeAndCtrlWCloseIt) {
  EditWindow w;
  // The second round also proves that a help window closed once can be opened again.
  for (const QKeySequence& close :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    QTest::keyClick(w.grid(), Qt::Key_F1);
    HelpWindow* help = w.window.Help();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isVisible());
    // Only the centre has to lie within the editor; the help window's edges may reach beyond it.
    EXPECT_TRUE(w.window.geometry().contains(help->geometry().center()));
    // The closing keys are shortcuts of the help window and work only while it is active.
    QApplication::setActiveWindow(help);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keySequence(help, close);
    EXPECT_FALSE(help->isVisible()) << close.toString().toStdString();
  }
}

TEST(Help, BackAndForwardFollowTheLinksFollowed) {
  EditWindow w;
  w.window.ShowHelp();
  HelpWindow* help = w.window.Help();
  auto* back = help->findChild<QToolButton*>("HelpBack");
  auto* forward = help->findChild<QToolButton*>("HelpForward");
  ASSERT_NE(back, nullptr);
  ASSERT_NE(forward, nullptr);
  EXPECT_FALSE(back->isEnabled());
  const QUrl start = help->Browser()->source();
  // Resolved against the start page, as the browser does with a relative link, so the page joins
  // the history as if the link had been clicked.
  help->Browser()->setSource(start.resolved(QUrl("types.html")));
  EXPECT_TRUE(back->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(help->Browser()->source(), start);
  // Going back must keep the page that was left, or Forward would have nowhere to go.
  EXPECT_TRUE(forward->isEnabled());
  QTest::mouseClick(forward, Qt::LeftButton);
  EXPECT_EQ(help->Browser()->source().fileName(), "types.html");
}

TEST(Help, ThePagesColoursComeFromThePalette) {
  // Only handed to the function; the application's palette stays as it is.
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::AlternateBase, QColor(0x30, 0x30, 0x30));
  dark.setColor(QPalette::Text, Qt::white);
  const QString css = HelpStyleSheet(dark);
  // The table heading's background is the palette's alternate base, written as a hex colour.
  EXPECT_TRUE(css.contains("th { background-color: #303030; }")) << css.toStdString();
  // The heading's green is a light one on a dark base.
  EXPECT_GT(QColor(css.mid(css.indexOf('#'), 7)).lightness(), 128) << css.toStdString();
}

// A dark palette that, as many hand-made ones do, sets no placeholder colour: the light
// palette's stays, dark on the dark base, unless the window makes it readable.
TEST(Filter, ThePlaceholderReadsUnderALightAndADarkPalette) {
  EditWindow w;
  auto* filter = w.window.findChild<QLineEdit*>("FilterJobLines");
  ASSERT_NE(filter, nullptr);
  const QPalette light = QApplication::palette();
  const QPalette dark = test::DarkPaletteOver(light);
  const auto rgb = test::RgbOf;
  // Dark first, then light: the last round gives the application its own palette back, and the
  // check after the loop sees whether a colour adjusted for the dark one is dropped again.
  for (const QPalette& palette : {dark, light}) {
    QApplication::setPalette(palette);
    QApplication::processEvents();  // the widgets take the palette in from posted events
    const QPalette shown = filter->palette();
    EXPECT_EQ(shown.color(QPalette::Base), palette.color(QPalette::Base));
    const QColor hint = shown.color(QPalette::PlaceholderText);
    const Rgb base = rgb(shown.color(QPalette::Base));
    // A placeholder colour can be partly transparent, so it is first laid over the base by its
    // alpha; the contrast is that of the colour the eye gets.
    EXPECT_GE(ContrastRatio(Over(rgb(hint), hint.alpha(), base), base), kHintContrast)
        << hint.name().toStdString();
  }
  // The light palette's own placeholder reads: it is kept as it is.
  EXPECT_EQ(filter->palette().color(QPalette::PlaceholderText),
            light.color(QPalette::PlaceholderText));
}

}  // namespace
}  // namespace zeljob
