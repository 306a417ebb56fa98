// The real window: captions, tooltips, menus, toolbar, access keys, tab order, the resize rule,
// the grid's presentation and its masking of passwords.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <QAccessible>
#include <QFocusEvent>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

#include "editor/window_layout.h"
#include "model/twips.h"
#include "window_support.h"
#include "windowed/help_window.h"

namespace zeljob {
namespace {

using test::Field;

// Each row of the table ties a label to its field by object name, so a renamed widget fails the
// lookup here. Captions and tooltips are compared letter for letter, including double spaces and
// the spelling in the tooltips.
TEST(WindowLayout, FieldsLabelsAndTooltipsAsDesigned) {
  MainWindow window;
  EXPECT_EQ(test::ShownCaption(window), "Tolvaran");
  EXPECT_FALSE(window.windowIcon().isNull());
  struct Case {
    const char* label;
    const char* caption;
    const char* field;
    const char* tooltip;
  } cases[] = {
      {"JobDescriptionLb", "Job De&scription", "JobDescription",
       "Description of the Extraction Job"},
      {"LogFileLb", "Log File (&Administrator)", "LogFile",
       "Specify the name of the html file  that must be generated as a report with logging "
       "information for administrators"},
      {"UserFileLb", "Log File (End &Users)", "UserFile",
       "Specify the name of the html file  that must be generated as a report with end user "
       "infomation"},
      {"TempDirLog", "Log File &Directory", "LogFileDir",
       "Specify the name of the log file directory with intermediate log files"},
  };
  // The null checks use ASSERT because the lines after them dereference the pointer. A missing
  // label or field therefore ends the whole test, while a wrong text is reported and the loop goes
  // on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    auto* label = window.findChild<QLabel*>(c.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), c.caption);
    QLineEdit* edit = Field(window, c.field);
    ASSERT_NE(edit, nullptr);
    // The buddy is what makes the letter after & in the caption work as an access key: Qt gives
    // the focus to the label's buddy. Without it the caption would look the same and Alt+S would
    // do nothing.
    EXPECT_EQ(label->buddy(), edit);
    EXPECT_EQ(edit->toolTip(), c.tooltip);
    EXPECT_EQ(edit->accessibleDescription(), c.tooltip);
    // The name a screen reader reads is the caption without its access key mark, so "Job
    // De&scription" must be read as "Job Description". text() returns a copy, so remove() leaves
    // the label itself unchanged.
    EXPECT_EQ(edit->accessibleName(), label->text().remove('&'));
    EXPECT_TRUE(edit->text().isEmpty());
    // Whatever the desktop's font, no caption is cut off.
    EXPECT_LE(label->sizeHint().width(), label->width());
    // The width check above looks at the label alone; this one makes sure that the full caption,
    // measured from the label's left edge, ends before the field begins and does not run under it.
    EXPECT_LE(label->x() + label->sizeHint().width(), edit->x());
  }
  for (const char* name : {"LogFileBut", "UserFileBut", "LogDirBut"}) {
    auto* button = window.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->text(), "...");
    EXPECT_FALSE(button->accessibleName().isEmpty());
  }
  // 15 twips per pixel at 96 dpi (scaled to the screen and the font): the description field at
  // 2310 twips from the left, 7000 wide.
  const double dpi = window.screen()->logicalDotsPerInch() * window.DesignScale();
  // The scale may enlarge the design for a bigger font but may not shrink it. The two checks that
  // follow put the same factor into the dpi, so they hold on a screen of another resolution too.
  EXPECT_GE(window.DesignScale(), 1.0);
  EXPECT_EQ(Field(window, "JobDescription")->x(), TwipsToPixels(2310, dpi));
  EXPECT_EQ(Field(window, "JobDescription")->width(), TwipsToPixels(7000, dpi));
  // These two do not depend on the screen: 2310 / 15 = 154 pixels at 96 dpi, and at 192 dpi a
  // pixel is 7.5 twips, which gives 308.
  EXPECT_EQ(TwipsToPixels(2310, 96), 154);
  EXPECT_EQ(TwipsToPixels(2310, 192), 308);
}

TEST(WindowLayout, TabOrderFollowsTheDesign) {
  MainWindow window;
  const char* order[] = {"JobDescription", "LogFile",        "LogFileBut", "UserFile",
                         "UserFileBut",    "LogFileDir",     "LogDirBut",  "MaxParallelLines",
                         "NotifyMailTo",   "IfStillRunning", "KeepRuns",   "KeepDays",
                         "GridView"};
  QWidget* w = Field(window, "JobDescription");
  // Starts at 1 because the walk begins on the widget of order[0]. w is carried from step to step,
  // so one extra or misplaced widget makes the names after it fail as well; the first failure is
  // the one to look at.
  for (std::size_t i = 1; i < std::size(order); ++i) {
    // Qt's focus chain also holds widgets that take no focus, such as labels, and these are
    // skipped below. This first step is unconditional: the current widget takes the focus itself,
    // so the skipping loop alone would stay on it.
    w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
    EXPECT_EQ(w->objectName(), order[i]);
  }
}

TEST(WindowLayout, AccessKeysMoveTheFocusIntoTheirField) {
  MainWindow window;
  window.show();
  // Shortcuts are only matched in the active window, and activation comes back from the window
  // system later, so the test waits for it before it sends keys.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const std::pair<char, const char*> keys[] = {
      {'D', "LogFileDir"}, {'S', "JobDescription"}, {'A', "LogFile"}, {'U', "UserFile"}};
  testing::ScriptedPresenter presenter;  // leaving an empty field asks nothing
  for (const auto& [key, field] : keys) {
    // Qt's letter keys follow each other like the letters do, so 'D' - 'A' = 3 turns Qt::Key_A
    // into Qt::Key_D. The key goes to the window and not to a field, since the shortcut has to
    // find the field.
    QTest::keyClick(&window, static_cast<Qt::Key>(Qt::Key_A + (key - 'A')), Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Field(window, field)) << key;
  }
}

// The table checks each command by itself: text, key and enabled state. The lists after it check
// which items a menu holds, their order and their separators. A new menu item needs a place in
// both to be fully covered.
TEST(WindowLayout, MenusWithTheirShortcuts) {
  MainWindow window;
  struct Case {
    const char* name;
    const char* text;
    QKeySequence shortcut;
  } cases[] = {
      {"NewBatch", "&New Job ", QKeySequence("Ctrl+N")},
      {"OpenBatch", "&Open Job ...", QKeySequence("Ctrl+O")},
      {"SaveBatch", "Sa&ve Job", QKeySequence("Ctrl+S")},
      {"SaveAsBatch", "Sav&e Job As ...", QKeySequence("Ctrl+Shift+S")},
      {"MakeBatch", "Make &Batch File ...", QKeySequence("Ctrl+B")},
      {"ExecuteJob", "&Execute Job", QKeySequence("Ctrl+E")},
      {"CheckJob", "Chec&k Job", QKeySequence("Ctrl+K")},
      {"ResumeRun", "&Resume Run ...", QKeySequence()},
      {"Exit", "E&xit", QKeySequence("Ctrl+Q")},
      {"AddBline", "&Add Job Line ...", QKeySequence("Shift+Ins")},
      {"ChangeBline", "&Change Job Line...", QKeySequence("Ctrl+A")},
      {"DeleteBline", "&Delete Job Line ...", QKeySequence("Shift+Del")},
      {"Help", "Tolvaran &Help", QKeySequence("F1")},
      {"About", "&About ZelJob", QKeySequence()},
      {"DuplicateBline", "D&uplicate Job Line", QKeySequence("Ctrl+D")},
      {"FilterJobLinesAction", "&Filter Job Lines", QKeySequence("Ctrl+F")},
      {"JobGraph", "Job &Graph", QKeySequence("Ctrl+G")},
      {"RunHistory", "Run &History", QKeySequence("Ctrl+H")},
  };
  for (const Case& c : cases) {
    auto* action = window.findChild<QAction*>(c.name);
    ASSERT_NE(action, nullptr) << c.name;
    // The text is compared exactly, trailing blanks and dots included: "&New Job " ends in a space
    // and "&Change Job Line..." has none before its dots.
    EXPECT_EQ(action->text(), c.text);
    // An empty QKeySequence in the table demands that the command has no key, so giving one to
    // ResumeRun or About fails here.
    EXPECT_EQ(action->shortcut(), c.shortcut) << c.name;
    EXPECT_TRUE(action->isEnabled());
  }
  QStringList menus;
  for (QAction* a : window.menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&View", "&Help"}));
  QStringList file_items;
  for (QAction* a : window.findChild<QMenu*>("FileMenu")->actions())
    file_items << (a->isSeparator() ? QString("-") : a->objectName());
  // Items are compared by object name and separators as "-", so a changed caption does not disturb
  // this list, but a moved item or a lost separator does.
  EXPECT_EQ(file_items,
            QStringList({"NewBatch", "OpenBatch", "-", "SaveBatch", "SaveAsBatch", "RecentJobs",
                         "-", "MakeBatch", "ExecuteJob", "CheckJob", "ResumeRun", "-", "Exit"}));
  QStringList edit_items;
  for (QAction* a : window.findChild<QMenu*>("EditMenu")->actions())
    edit_items << (a->isSeparator() ? QString("-") : a->objectName());
  EXPECT_EQ(edit_items, QStringList({"Undo", "Redo", "-", "AddBline", "ChangeBline", "DeleteBline",
                                     "DuplicateBline", "-", "FilterJobLinesAction"}));
  // Undo and Redo (with its two keys), enabled only with something to undo or redo.
  auto* undo = window.findChild<QAction*>("Undo");
  auto* redo = window.findChild<QAction*>("Redo");
  EXPECT_EQ(undo->text(), "&Undo");
  EXPECT_EQ(redo->text(), "&Redo");
  EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
  // The order of the two keys counts: Qt treats the first as the primary shortcut, which is the
  // one a menu displays.
  EXPECT_EQ(redo->shortcuts(),
            QList<QKeySequence>({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
  // A new window has no edits behind it, so both must start disabled, unlike the commands in the
  // table above.
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
}

// The first half compares the bar with the menus without showing the window; the second half
// clicks the real buttons and then the grid, with a witness that notes each dialog or question
// that comes up.
TEST(WindowLayout, ToolbarButtonsAreTheMenuItemsAndRunTheirCommands) {
  MainWindow window;
  auto* bar = window.findChild<QToolBar*>("ToolBar");
  ASSERT_NE(bar, nullptr);
  QStringList names, tips;
  for (QAction* a : bar->actions()) {
    names << (a->isSeparator() ? QString("|") : a->objectName());
    // Separators go into the names but have no tooltip, icon or menu item to check, so tips has
    // six entries where names has seven.
    if (a->isSeparator()) continue;
    tips << a->toolTip();
    EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    EXPECT_TRUE(a->isIconVisibleInMenu()) << a->objectName().toStdString();  // its menu item too
    // The menu's own item, not a second action wired to the same command.
    const auto* menu = qobject_cast<QMenu*>(a->parent());
    ASSERT_NE(menu, nullptr) << a->objectName().toStdString();
    EXPECT_TRUE(menu->actions().contains(a)) << a->objectName().toStdString();
  }
  EXPECT_EQ(names, QStringList({"NewBatch", "OpenBatch", "SaveBatch", "|", "AddBline",
                                "ChangeBline", "DeleteBline"}));
  // The tooltips are the menu captions without access key mark, dots and outer blanks: "&Add Job
  // Line ..." shows as "Add Job Line".
  EXPECT_EQ(tips, QStringList({"New Job", "Open Job", "Save Job", "Add Job Line", "Change Job Line",
                               "Delete Job Line"}));

  // A click on a button runs its command: the dialog for a new line, the dialog on the current
  // line, the delete question (each left with Cancel).
  const test::TempDir dir;
  // A complete header keeps the header check quiet; otherwise its message would turn up in the
  // witness's list in place of the dialogs expected below.
  test::FillValidHeader(window, dir);
  window.TableModel().AppendRow(test::MakeRow({"10"}));
  auto* view = window.findChild<QTableView*>("GridView");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.SelectGridRow(0);
  test::CommandWitness witness;
  for (const char* name : {"AddBline", "ChangeBline", "DeleteBline"}) {
    // The toolbar makes the button for an action itself, so it is looked up through the action.
    // The result is null when the action is not on this bar.
    QWidget* button = bar->widgetForAction(window.findChild<QAction*>(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_EQ(witness.shown, QStringList({"dialog 20", "dialog 10", "Delete"}));
  EXPECT_EQ(window.Document().Table.JobLineCount(), 1);

  // The grid's double-click is Change Job Line, also below the last row: Change works on the
  // current row.
  witness.shown.clear();
  QTest::qWait(20);
  // visualRect gives viewport coordinates, so the clicks below go to the viewport and not to the
  // view, where the column header would shift them.
  const QRect cell = view->visualRect(view->model()->index(0, 1));
  ASSERT_TRUE(view->viewport()->rect().contains(cell.center()));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  // Three row heights under the only row, so the point lies on empty grid. The check after it
  // guards against a window too low to contain the point, where the click would prove nothing.
  const QPoint below(cell.center().x(), cell.bottom() + 3 * cell.height());
  ASSERT_TRUE(view->viewport()->rect().contains(below));
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, below);
  // One entry for the double-click on the cell and one for that below the rows; the single click
  // before them must open nothing.
  EXPECT_EQ(witness.shown, QStringList({"dialog 10", "dialog 10"}));
}

// The menus' keys run their commands wherever the focus is, also in a header field that would
// take them for its own editing; the field keeps its text.
TEST(WindowLayout, MenuKeysRunTheirCommandsInTheHeaderFields) {
  MainWindow window;
  QStringList ran;
  for (const char* name : {"AddBline", "ChangeBline", "DeleteBline", "MakeBatch"}) {
    // The recorder is connected beside the window's own handlers, which still run. name is
    // captured by value, because the loop variable is gone by the time the action fires; ran
    // outlives the clicks and is shared by reference.
    QObject::connect(window.findChild<QAction*>(name), &QAction::triggered,
                     [&ran, name] { ran << name; });
  }
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* command;
  } cases[] = {
      {Qt::Key_Insert, Qt::ShiftModifier, "AddBline"},
      {Qt::Key_A, Qt::ControlModifier, "ChangeBline"},
      {Qt::Key_Delete, Qt::ShiftModifier, "DeleteBline"},
      {Qt::Key_B, Qt::ControlModifier, "MakeBatch"},
  };
  // The commands run for real: the header check and Make Batch File tell what is missing.
  test::CommandWitness witness;
  for (const char* name : {"JobDescription", "LogFile", "UserFile", "LogFileDir"}) {
    QLineEdit* field = Field(window, name);
    field->setFocus(Qt::OtherFocusReason);
    // Text, cursor and record are set afresh for each key, so a key that slips through to the
    // field shows up under its own command and does not spoil the next case.
    for (const Case& c : cases) {
      field->setText("abc");
      field->setCursorPosition(1);
      ran.clear();
      QTest::keyClick(field, c.key, c.modifiers);
      EXPECT_EQ(ran, QStringList({c.command})) << name << " " << c.command;
      EXPECT_EQ(field->text(), "abc") << name << " " << c.command;
      // A command may have shown a message or dialog, which takes the focus for a while; it has to
      // come back to the field the user was typing in.
      EXPECT_EQ(QApplication::focusWidget(), field) << name << " " << c.command;
    }
    // Keys of no menu stay the field's own.
    QTest::keyClick(field, Qt::Key_X);
    // The x lands behind the a, where the cursor was put. That also proves that nothing was left
    // selected, since typing over a selected "abc" would have left just "x".
    EXPECT_EQ(field->text(), "axbc") << name;
  }
}

TEST(WindowStretch, FieldsAndGridTakeTheRoomTheWindowGives) {
  // Fixed at 96 dpi, so the expected sizes are the same on any screen: the design's client area is
  // 9915 / 15 = 661 by 5820 / 15 = 388 pixels.
  const auto px = [](int twips) { return TwipsToPixels(twips, 96); };
  struct Case {
    int client_w, client_h;
    WindowLayout want;
  } cases[] = {
      {px(9915), px(5820), {px(7000), px(9450), px(9630), px(3870)}},  // the design's size
      {px(9915) + 300,
       px(5820) + 200,
       {px(7000) + 300, px(9450) + 300, px(9630) + 300, px(3870) + 200}},
      // Below the smallest size: the smallest size's layout, nothing narrower or lower.
      {10, 10, {px(2500), px(4950), px(5130), px(1500)}},
  };
  // At 661 x 388 the buttons start at 630 and the grid is 642 x 258. With 300 x 200 more, the
  // buttons move to 930 and the grid becomes 942 x 458, so the extra room goes in full to fields
  // and grid. At 10 x 10 the floor applies: buttons at 330, grid 342 x 100.
  for (const Case& c : cases) {
    const WindowLayout l = LayOutWindow(c.client_w, c.client_h, px);
    EXPECT_EQ(l.edit_width, c.want.edit_width) << c.client_w << "x" << c.client_h;
    EXPECT_EQ(l.button_left, c.want.button_left) << c.client_w << "x" << c.client_h;
    EXPECT_EQ(l.grid_width, c.want.grid_width) << c.client_w << "x" << c.client_h;
    EXPECT_EQ(l.grid_height, c.want.grid_height) << c.client_w << "x" << c.client_h;
  }

  MainWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* grid = window.findChild<QWidget*>("Grid");
  auto* view = window.findChild<QTableView*>("GridView");
  auto* button = window.findChild<QPushButton*>("LogDirBut");
  QLineEdit* dir = Field(window, "LogFileDir");
  const QRect field_before = dir->geometry();
  const QRect grid_before = grid->geometry();
  // right() is one less than x plus width in Qt. The gap is measured the same way before and after
  // the resize, so that pixel cancels out.
  const int button_gap = button->x() - dir->geometry().right();
  window.resize(window.width() + 200, window.height() + 150);
  // The new size may reach the layout only after the window system has answered, so the test waits
  // until the grid has grown; the geometry checks below would otherwise read the old values.
  ASSERT_TRUE(test::WaitUntil([&] { return grid->width() == grid_before.width() + 200; }));
  EXPECT_EQ(dir->x(), field_before.x());
  EXPECT_EQ(dir->width(), field_before.width() + 200);
  EXPECT_EQ(button->x() - dir->geometry().right(), button_gap);
  EXPECT_EQ(grid->pos(), grid_before.topLeft());
  EXPECT_EQ(grid->height(), grid_before.height() + 150);
  // The last column takes the rest of the grid's width.
  int columns = 0;
  // The widths are summed over all columns, because the stretch is only visible in the total. One
  // pixel less than the viewport is accepted.
  for (int c = 0; c < view->model()->columnCount(); ++c) columns += view->columnWidth(c);
  EXPECT_GE(columns, view->viewport()->width() - 1);
  // At the smallest size every header field, button and the grid still lie inside the window.
  window.resize(1, 1);
  // A request for 1 x 1 is held at the window's minimum size, so this reaches the smallest layout
  // a user can get.
  ASSERT_TRUE(test::WaitUntil([&] { return window.width() == window.minimumWidth(); }));
  const QWidget* client = window.centralWidget();
  for (const char* name : {"LogFileBut", "UserFileBut", "LogDirBut"}) {
    const QWidget* b = window.findChild<QWidget*>(name);
    EXPECT_LE(b->geometry().right(), client->width()) << name;
  }
  EXPECT_LE(grid->geometry().bottom(), client->height());
  // The grid must be higher than its column headers alone, or no part of a row could be seen at
  // the smallest size.
  EXPECT_GT(grid->height(), view->horizontalHeader()->height());
  for (const char* label : {"JobDescriptionLb", "LogFileLb", "UserFileLb", "TempDirLog"}) {
    const auto* l = window.findChild<QLabel*>(label);
    EXPECT_LE(l->sizeHint().width(), l->width()) << label;
  }
}

TEST(Grid, ShowsTheRowsInUseWithYesNoAndMaskedPasswords) {
  MainWindow window;
  JobTableModel& model = window.TableModel();
  // MakeRow takes the cells in the table's own order, which differs from the grid's: the fifth
  // text is Active and the sixth Stop on error, while the grid shows Stop on error in column 5 and
  // Active in column 6. Likewise kColPool counts in the stored row and kPoolGridColumn in the
  // grid.
  JobLineTable::Row pooled = test::MakeRow(
      {"10", "Run Varo Job (UNIX)", "-cube X -PSWD secret1", "", "true", "false", "export"});
  pooled[kColPool] = Cell("ERP");
  model.AppendRow(pooled);
  model.AppendRow(test::MakeRow(
      {"20", "Run Quillon script", "-pwd=secret2 -x", "10", "false", "true", "quillon"}));
  model.AppendRow(test::MakeRow({"30", "Stage Loader", "-pswd visible", "", "True", "", "load"}));
  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_EQ(model.columnCount(), 11);
  QStringList headers;
  for (int c = 0; c < 11; ++c) headers << model.headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, QStringList({"Job Line", "Description", "Type", "Options",
                                  "Wait for job line(s)", "Stop on error", "Active",
                                  "User defined batch file", "Time limit", "Retries", "Pool"}));
  auto text = [&](int r, int c, int role = Qt::DisplayRole) {
    return model.data(model.index(r, c), role).toString();
  };
  EXPECT_EQ(text(0, 3), "-cube X -PSWD  ******");
  // Everything behind the keyword is replaced, so the harmless -x at the end goes too. The first
  // row shows that the keyword is found in capitals as well, and that the options before it stay
  // readable.
  EXPECT_EQ(text(1, 3), "-pwd= ******");
  EXPECT_EQ(text(2, 3), "-pswd visible");  // not a type with a password
  EXPECT_EQ(text(0, 6), "Yes");
  EXPECT_EQ(text(0, 5), "No");
  EXPECT_EQ(text(2, 6), "True");  // only the exact flag texts are shown as Yes/No
  EXPECT_EQ(text(0, JobTableModel::kPoolGridColumn), "ERP");
  EXPECT_EQ(text(1, JobTableModel::kPoolGridColumn), "");  // a line without a pool
  // A view, a tooltip or a screen reader can ask for the cell under other roles than the displayed
  // text, so each of these must keep the password out. A role without data gives an empty text and
  // passes.
  for (int role :
       {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::AccessibleTextRole), int(Qt::ToolTipRole),
        int(Qt::StatusTipRole), int(Qt::WhatsThisRole), int(Qt::AccessibleDescriptionRole)}) {
    EXPECT_FALSE(text(0, 3, role).contains("secret1")) << role;
    EXPECT_FALSE(text(1, 3, role).contains("secret2")) << role;
  }
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  auto* view = window.findChild<QTableView*>("GridView");
  EXPECT_FALSE(view->verticalHeader()->isVisible());
  EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
  // The arrow keys move the current cell; SelectGridRow moves the current row.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.SelectGridRow(0);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(test::CurrentRow(window), 1);
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_EQ(view->currentIndex().column(), 1);
  window.SelectGridRow(2);
  EXPECT_EQ(test::CurrentRow(window), 2);
  // Model mutations are announced: removing and sorting change what the view shows.
  model.AppendRow(test::MakeRow({"5"}));
  // Lines sort by number and not as text: the appended "5" goes first, although as text it would
  // come after "30".
  model.SortRows();
  EXPECT_EQ(text(0, 0), "5");
  EXPECT_TRUE(model.RemoveRow(0));
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(view->model()->rowCount(), 3);
}

}  // namespace
}  // namespace zeljob

namespace zeljob {
namespace {

TEST(Help, OpensTheShippedPagesAtTheTopicForContext150) {
  MainWindow window;
  window.findChild<QAction*>("Help")->trigger();
  HelpWindow* help = window.Help();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->Browser()->source().fileName(), HelpPageFor(150));
  EXPECT_EQ(help->Browser()->documentTitle(), "Tolvaran Help");
  // Every topic page the contents page links to is shipped.
  const QString html = help->Browser()->toHtml();
  for (const char* page :
       {"header.html", "joblines.html", "types.html", "rules.html", "running.html", "checkjob.html",
        "graph.html", "history.html", "scheduler.html", "reports.html", "options.html"}) {
    // html was taken from the contents page before the loop, so the links are looked up there even
    // after setSource has put another page into the browser.
    EXPECT_TRUE(html.contains(page)) << page;
    help->Browser()->setSource(QUrl(page));
    // A page that cannot be loaded leaves the browser without text, so this check, and not the
    // link, shows that the page exists.
    EXPECT_FALSE(help->Browser()->toPlainText().isEmpty()) << page;
    EXPECT_NE(help->Browser()->documentTitle(), "") << page;
  }
}

}  // namespace
}  // namespace zeljob

namespace zeljob {
namespace {

// Leaving a field by Tab runs its check; a menu or another window taking the focus does not.
TEST(HeaderFields, LeavingAFieldRunsItsCheck) {
  // Declared before the window so that it is destroyed after it: the folder is still there while
  // the window closes.
  test::TempDir dir;
  MainWindow window;
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  testing::ScriptedPresenter presenter;
  QLineEdit* log_file = test::Field(window, "LogFile");
  log_file->setFocus(Qt::TabFocusReason);
  log_file->setText("report.html");
  QTest::keyClick(log_file, Qt::Key_Tab);
  // Exactly one message: the extension "html" is refused because the check wants "htm". ASSERT
  // protects the access to shown[0].
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].prompt, "File extension must be 'htm'");
  EXPECT_NE(QApplication::focusWidget(), log_file);  // the focus goes where the user sent it

  // Two levels deep, so answering Yes has to create the parent folder as well as the last one.
  const std::string missing = dir / "not/yet";
  QLineEdit* log_dir = test::Field(window, "LogFileDir");
  log_dir->setFocus(Qt::TabFocusReason);
  log_dir->setText(QString::fromStdString(missing));
  // The answer is queued before the Tab, because the question is asked and answered while the key
  // is being handled.
  presenter.answers.push_back(MsgAnswer::Yes);
  QTest::keyClick(log_dir, Qt::Key_Tab);
  ASSERT_EQ(presenter.shown.size(), 2u);
  EXPECT_EQ(presenter.shown[1].title, "Log file directory");
  EXPECT_TRUE(std::filesystem::is_directory(missing));
  EXPECT_EQ(log_dir->text().toStdString(), missing);

  // A focus change for a popup (a menu opening) is no leaving of the field.
  log_file->setFocus(Qt::TabFocusReason);
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  // The event is sent straight to the field, so no menu has to open. The field was left with a
  // name that its check refuses, so a check run by mistake would add a third message.
  QApplication::sendEvent(log_file, &popup);
  EXPECT_EQ(presenter.shown.size(), 2u);
}

}  // namespace
}  // namespace zeljob

namespace zeljob {
namespace {

// A screen reader finds a name for every control that takes the focus or a click, and reads
// the grid's cells.
TEST(Accessibility, EveryControlHasANameAndTheGridIsReadable) {
  MainWindow window;
  window.TableModel().AppendRow(test::MakeRow({"10", "Run Varo Job (UNIX)", "-pswd secret"}));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QStringList unnamed;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    // Toolbar buttons take clicks without taking the focus, so the focus policy alone would leave
    // them out. Hidden widgets are passed over, which is why the window is shown first.
    if (!w->isVisible() || (w->focusPolicy() == Qt::NoFocus && !qobject_cast<QToolButton*>(w)))
      continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (a == nullptr || a->text(QAccessible::Name).isEmpty())
      unnamed << w->metaObject()->className() + QString(" ") + w->objectName();
  }
  // The loop gathers class and object name of each widget without a name, so one run reports them
  // all.
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();

  auto* view = window.findChild<QTableView*>("GridView");
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->text(QAccessible::Name), "Job Lines");
  QAccessibleTableInterface* table = grid->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 1);
  // cellAt takes row and column, and the column headers do not count as a row. Column 3 holds the
  // options, whose password must be masked for a screen reader exactly as on the screen.
  QAccessibleInterface* cell = table->cellAt(0, 3);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(QAccessible::Name), "-pswd  ******");
  EXPECT_EQ(table->columnDescription(3), "Options");
}

}  // namespace
}  // namespace zeljob
