/*
 * Exercises the job line dialog through its own widgets, found by object name, with real key
 * presses, mouse clicks and focus changes. A test builds a job table, hands it to a DialogDriver,
 * opens the dialog for a new line or for a given row, changes fields and then reads back texts,
 * focus, palette and the confirmed state. A ScriptedPresenter stands in for message boxes and file
 * dialogs: it only has to be in scope while the dialog acts, since it is never passed to it, and
 * it supplies scripted answers and records what was asked. Checks made on leaving a field and
 * checks made on OK are told apart throughout, so the order of focus moves and clicks is part of
 * what each test says.
 */
#include "windowed/job_line_dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTimer>

#include "editor/readable_colours.h"
#include "support/scripted_presenter.h"
#include "support/test_files.h"
#include "windowed/dark_palette.h"
#include "windowed/dialog_driver.h"

namespace zeljob {
namespace {

using test::DialogDriver;
using test::TableOf;
using test::Texts;
using Messages = std::vector<std::string>;

// The name is the widget's object name, not its caption. These four helpers look the widget up
// again at each call, so a test can use them after the dialog was shown anew without holding on to
// an old pointer.
QLineEdit* Field(const char* name) {
  return DialogDriver::Find<QLineEdit>(name);
}
QComboBox* Combo() {
  return DialogDriver::Find<QComboBox>("TypeCombo");
}
QPushButton* Button(const char* name) {
  return DialogDriver::Find<QPushButton>(name);
}
QPlainTextEdit* Options() {
  return DialogDriver::Find<QPlainTextEdit>("Options");
}

// Types `text` into `field` as a user who entered it, then moves on to `next`.
void EnterAndLeave(QLineEdit* field, const std::string& text, QWidget* next) {
  // The focus has to be in the field before its text changes, because the checks under test run
  // when the focus leaves it. Setting the text of a field without the focus and then going to the
  // next one would not be a departure from that field.
  DialogDriver::FocusTo(field);
  field->setText(QString::fromStdString(text));
  DialogDriver::FocusTo(next);
}

// Builds a line as the table stores it, the two flags as the words "true" and "false". Columns not
// set here, such as the lists and the files, keep the row's initial cells.
JobLineTable::Row RowOf(const char* number, const char* type, const char* options = "") {
  JobLineTable::Row row;
  row[kColNumber] = Cell(number);
  row[kColType] = Cell(type);
  row[kColOptions] = Cell(options);
  row[kColStopOnError] = Cell("false");
  row[kColActive] = Cell("true");
  return row;
}

// Pins the texts and the links between them: a label's access key moves the focus only if the
// label has a buddy, and the same buddy gives the field its accessible name.
TEST(JobLineDialog, CaptionsTooltipsAndAccessKeys) {
  const JobLineTable table;
  DialogDriver driver(table);
  JobLineDialog& d = DialogDriver::dialog();
  EXPECT_EQ(d.windowTitle(), "Job Line Details");
  EXPECT_EQ(d.minimumSize(), d.maximumSize());  // fixed
  EXPECT_GT(d.width(), d.height());
  struct Label {
    const char* label;
    const char* caption;
    const char* buddy;
  } labels[] = {
      {"JobLineNumberLb", "&Job Line", "JobLineNumber"},
      {"DescriptionLb", "&Description", "Description"},
      {"TypeLb", "Job Line &Type", "TypeCombo"},
      {"OptionsLb", "O&ptions", "Options"},
      {"WaitLb", "&Wait for Job Line(s)", "WaitFor"},
      {"LbSkipOnError", "Skip Job Line(s) on error", "SkipOnError"},
      {"LbSkipOnSuccess", "Skip Job Line(s) on success", "SkipOnSuccess"},
      {"LbRepeatOnError", "Repeat Job Line(s) on error", "RepeatOnError"},
      {"LbRepeatOnSuccess", "Repeat Job Line(s) on success", "RepeatOnSuccess"},
      {"OwnProgramLb", "&User Defined Batch File", "OwnProgram"},
      {"IntLogFileLb", "&Log File", "IntLogFile"},
      {"IntErrFileLb", "&Status File", "IntErrFile"},
      {"PoolLb", "Pool", "Pool"},
  };
  for (const Label& l : labels) {
    QLabel* label = DialogDriver::Find<QLabel>(l.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), l.caption);
    ASSERT_NE(label->buddy(), nullptr) << l.label;
    EXPECT_EQ(label->buddy()->objectName(), l.buddy);
    // A screen reader names the field by its label.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(label->buddy());
    ASSERT_NE(field, nullptr) << l.buddy;
    // The accessible name is the caption without its access key mark: "O&ptions" is read out as
    // "Options".
    EXPECT_EQ(field->text(QAccessible::Name), QString(l.caption).remove('&')) << l.buddy;
  }
  struct Tip {
    const char* control;
    const char* tip;
  } tips[] = {
      {"JobLineNumber", "Specify a number, e.g. : 20. "},
      {"Description", "Description of the job line "},
      {"TypeCombo", "Specify the right job line type"},
      {"Options", "Specify the right options for this job line"},
      {"OptionsBut", "Press this button, to specify the options for this job line"},
      {"WaitFor",
       "Specify the job lines (comma separated)  that must run before this one; e.g.  10,20,30  "},
      {"SkipOnError",
       "Specify the job lines (comma separated)  that must be skipped when this "
       "step fails; e.g.  60,70  "},
      {"RepeatOnSuccess",
       "Specify the job lines (comma separated)  that must be repeated when "
       "this step succeeds; e.g.  10,20"},
      {"OwnProgram", "Specify a .bat file or a .exe file"},
      {"IntErrFile", "If applicable, then specify the name of the status file"},
  };
  // The tooltip doubles as the accessible description, so one text is compared in both places.
  // Blanks at the end and double blanks inside a tip count in the comparison.
  for (const Tip& t : tips) {
    QWidget* w = d.findChild<QWidget*>(t.control);
    ASSERT_NE(w, nullptr) << t.control;
    EXPECT_EQ(w->toolTip(), t.tip) << t.control;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description), t.tip);
  }
  EXPECT_EQ(Button("OptionsBut")->text(), "&Options ...");
  EXPECT_EQ(DialogDriver::Find<QCheckBox>("StopOnError")->text(), "Stop on &error");
  EXPECT_EQ(DialogDriver::Find<QCheckBox>("ChActive")->text(), "&Active");
  // The order of the entries matters beyond this test: others choose a type by index, 1 for "Run
  // Varo Job (NT)", 4 for "Stage Loader" and 8 for "User Batchfile". An entry inserted further up
  // would shift them.
  QStringList types;
  for (int i = 0; i < Combo()->count(); ++i) types << Combo()->itemText(i);
  EXPECT_EQ(types,
            (QStringList{"Run Varo Job (UNIX)", "Run Varo Job (NT)", "Halvex 2.1 User Extraction",
                         "Run Quillon script", "Stage Loader", "Refresh Aggregates",
                         "Verify Quality", "Hierarchy Purge", "User Batchfile"}));
}

TEST(JobLineDialog, TabOrderAndAccessKeys) {
  const JobLineTable table;
  DialogDriver driver(table);
  driver.ShowNew();
  Combo()->setCurrentIndex(8);  // User Batchfile: every field takes the focus
  Field("JobLineNumber")->setFocus(Qt::OtherFocusReason);
  QStringList order;
  // The name is noted before Tab is pressed, so the list starts with the field focused above and
  // 23 rounds give 23 names. OptionsBut is not among them because it is disabled for "User
  // Batchfile". Tab also leaves Options here instead of being typed into it.
  for (int i = 0; i < 23; ++i) {
    order << DialogDriver::FocusName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    DialogDriver::Settle();
  }
  EXPECT_EQ(order,
            (QStringList{"JobLineNumber",   "Description",   "TypeCombo",     "Options",
                         "KeepAsSecretBut", "WaitFor",       "StopOnError",   "ChActive",
                         "SkipOnError",     "SkipOnSuccess", "RepeatOnError", "RepeatOnSuccess",
                         "OwnProgramBut",   "IntLogFileBut", "IntErrFileBut", "TimeLimit",
                         "Retries",         "RetryDelay",    "RetryOn",       "Pool",
                         "OKButton",        "CancelButton",  "OwnProgram"}));
  struct Key {
    Qt::Key key;
    const char* focus;
  } keys[] = {{Qt::Key_W, "WaitFor"},      {Qt::Key_D, "Description"}, {Qt::Key_T, "TypeCombo"},
              {Qt::Key_S, "IntErrFile"},   {Qt::Key_L, "IntLogFile"},  {Qt::Key_M, "TimeLimit"},
              {Qt::Key_I, "Retries"},      {Qt::Key_Y, "RetryDelay"},  {Qt::Key_N, "RetryOn"},
              {Qt::Key_J, "JobLineNumber"}};
  // The key goes to the dialog and not to a field, as the access key must work wherever the focus
  // is. IntErrFile and IntLogFile can take it only because the type chosen above enables them.
  for (const Key& k : keys) {
    QTest::keyClick(&DialogDriver::dialog(), k.key, Qt::AltModifier);
    DialogDriver::Settle();
    EXPECT_EQ(DialogDriver::FocusName(), k.focus);
  }
}

TEST(JobLineDialog, TypingFilters) {
  const JobLineTable table;
  DialogDriver driver(table);
  driver.ShowNew();
  QLineEdit* number = Field("JobLineNumber");
  // A new line comes with a proposed number, which has to go first so that only the typed
  // characters are compared.
  number->clear();
  QTest::keyClicks(number, "12a3");
  EXPECT_EQ(number->text(), "123");
  QTest::keyClick(number, Qt::Key_Backspace);
  EXPECT_EQ(number->text(), "12");
  // The lists keep what was typed: OK names what it does not take.
  for (const char* list :
       {"WaitFor", "SkipOnError", "SkipOnSuccess", "RepeatOnError", "RepeatOnSuccess"}) {
    QTest::keyClicks(Field(list), "5;6, 7x");
    EXPECT_EQ(Field(list)->text(), "5;6, 7x") << list;
  }
  // The blank and the slash are dropped while typing; letters, digits, underscore, hyphen and dot
  // stay.
  QTest::keyClicks(Field("Pool"), "ERP 2/x_y-z.");  // what a pool name may hold
  EXPECT_EQ(Field("Pool")->text(), "ERP2x_y-z.");
  const int index = Combo()->currentIndex();
  QTest::keyClicks(Combo(), "User");  // no entry is chosen by typing
  EXPECT_EQ(Combo()->currentIndex(), index);
  QTest::keyClick(Combo(), Qt::Key_Down);  // arrow keys still do
  EXPECT_EQ(Combo()->currentIndex(), index + 1);
}

// The proposal is ten past the job's existing number, or 10 for an empty job, as long as it stays
// within 32767. From 32757 it just reaches that limit; from 32758 it would be 32768, so the field
// is left empty for the user to fill.
TEST(JobLineDialog, NumberProposal) {
  struct Case {
    std::vector<const char*> rows;
    const char* proposed;
  } cases[] = {{{}, "10"}, {{"10", "40"}, "50"}, {{"32757"}, "32767"}, {{"32758"}, ""}};
  for (const Case& c : cases) {
    JobLineTable table;
    for (const char* n : c.rows) table.At(kColNumber, table.AppendRow()) = Cell(n);
    DialogDriver driver(table);
    driver.ShowNew();
    EXPECT_EQ(Field("JobLineNumber")->text(), c.proposed);
    EXPECT_EQ(DialogDriver::FocusName(), "JobLineNumber");
  }
}

TEST(JobLineDialog, FocusOutChecksAndResets) {
  // The table holds 42 as well as 30, and 42 is the line being changed: the check for duplicates
  // has to let a line keep its own number.
  const JobLineTable table = TableOf({"30", "42"});
  DialogDriver driver(table);
  driver.ShowRow(RowOf("42", "Stage Loader"));
  testing::ScriptedPresenter presenter;
  QLineEdit* number = Field("JobLineNumber");
  QLineEdit* description = Field("Description");
  EnterAndLeave(number, "042", description);
  EXPECT_EQ(number->text(), "42");  // its own number, without the leading zero
  // Zero is below the lowest number allowed. The field gets its former 42 back and the focus
  // returns to it, although the user was on the way to Description.
  EnterAndLeave(number, "0", description);
  EXPECT_EQ(number->text(), "42");
  EXPECT_EQ(DialogDriver::FocusName(), "JobLineNumber");
  // 30 belongs to another line, so this is a duplicate, again answered with a message and the
  // former number.
  EnterAndLeave(number, "30", description);
  EXPECT_EQ(number->text(), "42");
  // A list is checked on OK only: leaving it keeps the text and shows nothing.
  QLineEdit* wait = Field("WaitFor");
  EnterAndLeave(wait, "30,99", description);
  EXPECT_EQ(wait->text(), "30,99");
  EXPECT_EQ(DialogDriver::FocusName(), "Description");
  // Two messages for four departures: neither "042", which is the line's own number, nor the list
  // with the unknown 99 raised one.
  EXPECT_EQ(Texts(presenter.shown),
            (Messages{"Job Line: Only numeric Job Line numbers between 1 and 32767 allowed ",
                      "Job Line: This Job Line number already exists"}));
}

// Two lists that both fail (a line they name was deleted meanwhile): tabbing through them shows
// nothing, OK names both, one after the other, and puts the focus into the first, its bad item
// selected.
TEST(JobLineDialog, TwoFailingListsAreNamedOnOkNotOnTheWayThrough) {
  const JobLineTable table = TableOf({"30", "40"});
  DialogDriver driver(table);
  JobLineTable::Row row = RowOf("40", "Stage Loader");
  row[kColSkipOnError] = Cell("50");
  row[kColSkipOnSuccess] = Cell("50");
  driver.ShowRow(row);
  Field("SkipOnSuccess")->setText("30, 50");  // 30 typed in: the rule holds for it
  testing::ScriptedPresenter presenter;
  DialogDriver::FocusTo(Field("SkipOnError"));
  // Real Tab presses, so the way leads out of both failing lists, from SkipOnError over
  // SkipOnSuccess to RepeatOnError.
  for (int i = 0; i < 2; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    DialogDriver::Settle();
  }
  EXPECT_EQ(DialogDriver::FocusName(), "RepeatOnError");
  EXPECT_TRUE(presenter.shown.empty());
  QTest::mouseClick(Button("OKButton"), Qt::LeftButton);
  DialogDriver::Settle();
  EXPECT_TRUE(DialogDriver::dialog().isVisible());
  // One message per list, not per bad item. The second list has two bad items with different
  // faults: its message gives the rule broken by the first, 30, and the detail names both.
  EXPECT_EQ(Texts(presenter.shown),
            (Messages{"Skip JobLine(s) on error: Job Line 50 does not exist !",
                      "Skip JobLine(s) on success: Only job lines with a higher number can be "
                      "skipped !"}));
  EXPECT_EQ(presenter.shown[1].detail, "30: not higher than 40\n50: no job line has this number");
  EXPECT_EQ(DialogDriver::FocusName(), "SkipOnError");
  EXPECT_EQ(Field("SkipOnError")->selectedText(), "50");
  // A rejected list keeps its text for correction, unlike a rejected job line number, which is put
  // back.
  EXPECT_EQ(Field("SkipOnSuccess")->text(), "30, 50");
}

// Leaving a file field has three outcomes. A batch file that does not exist brings a warning and
// stays; a status file that cannot be written brings a message, is emptied and gets the focus
// back; a log file in an existing folder is taken silently.
TEST(JobLineDialog, UserFileFieldsOnFocusOut) {
  test::TempDir dir;
  const JobLineTable table;
  DialogDriver driver(table);
  driver.ShowNew();
  // The three file fields are enabled for "User Batchfile" only among the types tried here, and a
  // disabled field could not take the focus.
  Combo()->setCurrentIndex(8);
  testing::ScriptedPresenter presenter;
  const std::string missing = dir / "missing.sh";
  EnterAndLeave(Field("OwnProgram"), missing, Field("IntLogFile"));
  EXPECT_EQ(Field("OwnProgram")->text().toStdString(), missing);  // a warning only
  const std::string nowhere = dir / "no folder/status.txt";
  EnterAndLeave(Field("IntErrFile"), nowhere, Field("Description"));
  EXPECT_EQ(Field("IntErrFile")->text(), "");
  EXPECT_EQ(DialogDriver::FocusName(), "IntErrFile");
  EnterAndLeave(Field("IntLogFile"), dir / "log.txt", Field("Description"));
  EXPECT_EQ(Field("IntLogFile")->text().toStdString(), dir / "log.txt");
  // Finding out whether the path can be written must leave no file behind.
  EXPECT_FALSE(test::FileExists(dir / "log.txt"));
  EXPECT_EQ(Texts(presenter.shown),
            (Messages{"User Defined Batch File: File " + missing + " does not exist",
                      "Status file: Unable to write to file '" + nowhere + "'"}));
}

// The read-only look under a palette that changes while the dialog is there (the desktop
// switched to a dark scheme): each field takes the new palette's colours, its text reads.
TEST(JobLineDialog, ReadOnlyFieldsReadUnderALightAndADarkPalette) {
  const JobLineTable table;
  DialogDriver driver(table);
  driver.ShowRow(RowOf("10", "Run Varo Job (NT)", "-full"));
  const QPalette light = QApplication::palette();
  QPalette dark = test::DarkPaletteOver(light);
  // Disabled text becomes a dark grey, hard to see on a dark field, so that the hint contrast
  // asked for below is a real demand on the dialog.
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x40, 0x40, 0x40));
  const auto rgb = test::RgbOf;
  // Measures the colours in the widget's own palette, text against base within one group, not
  // painted pixels. That lets the inactive and disabled looks be checked without bringing the
  // widget into those states.
  auto contrast = [&](QWidget* w, QPalette::ColorGroup group) {
    const QPalette p = w->palette();
    return ContrastRatio(rgb(p.color(group, QPalette::Text)), rgb(p.color(group, QPalette::Base)));
  };
  // Dark comes twice, with light in between, so that both directions of the switch are covered and
  // colours kept from an earlier palette would show up.
  for (const QPalette& palette : {dark, light, dark}) {
    QApplication::setPalette(palette);
    QApplication::processEvents();  // the widgets take the palette in from posted events
    EXPECT_TRUE(Options()->isReadOnly());
    // A read-only field is shown by giving it the palette's button colour as its background; a
    // field open for typing, such as Description below, keeps the normal base colour.
    EXPECT_EQ(Options()->palette().color(QPalette::Base), palette.color(QPalette::Button));
    EXPECT_GE(contrast(Options(), QPalette::Active), kTextContrast);
    EXPECT_GE(contrast(Options(), QPalette::Inactive), kTextContrast);
    EXPECT_EQ(Field("Description")->palette().color(QPalette::Base), palette.color(QPalette::Base));
    // Disabled and empty here, but a disabled field's text still reads as a hint.
    EXPECT_FALSE(Field("OwnProgram")->isEnabled());
    EXPECT_EQ(Field("OwnProgram")->palette().color(QPalette::Disabled, QPalette::Base),
              palette.color(QPalette::Disabled, QPalette::Button));
    EXPECT_GE(contrast(Field("OwnProgram"), QPalette::Disabled), kHintContrast);
  }
  // The palette belongs to the whole application and would carry over into later tests. The checks
  // above are all EXPECTs, which do not leave the test early; an ASSERT that failed would skip
  // this line.
  QApplication::setPalette(light);
}

// Walks one dialog from "Run Varo Job (NT)" to "User Batchfile" and on to "Stage Loader". The
// first has its options set through the button and its file fields disabled; the second reverses
// both; the last disables the file fields again.
TEST(JobLineDialog, FieldRulesPerType) {
  const JobLineTable table;
  DialogDriver driver(table);
  driver.ShowRow(RowOf("10", "Run Varo Job (NT)", "-full"));
  JobLineDialog& d = DialogDriver::dialog();
  const QColor base = QApplication::palette().color(QPalette::Base);
  const QColor button = QApplication::palette().color(QPalette::Button);
  EXPECT_TRUE(Options()->isReadOnly());
  EXPECT_EQ(Options()->palette().color(QPalette::Base), button);
  EXPECT_TRUE(Button("OptionsBut")->isEnabled());
  EXPECT_FALSE(Field("OwnProgram")->isEnabled());
  EXPECT_EQ(Field("OwnProgram")->palette().color(QPalette::Base), button);
  EXPECT_EQ(d.options_value(), "-full");
  Combo()->setCurrentIndex(1);  // the same type keeps the options
  EXPECT_EQ(d.options_value(), "-full");
  // Options belong to the type they were made for, so a change to another type empties both the
  // value and the text shown.
  Combo()->setCurrentIndex(8);
  EXPECT_EQ(d.options_value(), "");
  EXPECT_EQ(Options()->toPlainText(), "");
  EXPECT_FALSE(Options()->isReadOnly());
  EXPECT_EQ(Options()->palette().color(QPalette::Base), base);
  EXPECT_FALSE(Button("OptionsBut")->isEnabled());
  for (const char* f : {"OwnProgram", "IntLogFile", "IntErrFile"}) {
    EXPECT_TRUE(Field(f)->isEnabled()) << f;
    EXPECT_EQ(Field(f)->palette().color(QPalette::Base), base);
    EXPECT_EQ(Field(f)->text(), "") << f;
    // Filled so that the empty fields after the later change to "Stage Loader" prove that the
    // change cleared them.
    Field(f)->setText("/tmp/x");
  }
  for (const char* b : {"OwnProgramBut", "IntLogFileBut", "IntErrFileBut"})
    EXPECT_TRUE(Button(b)->isEnabled()) << b;
  // Typed line breaks stay in the options of a "User Batchfile" line.
  DialogDriver::FocusTo(Options());
  QTest::keyClicks(Options(), "-a");
  QTest::keyClick(Options(), Qt::Key_Return);
  QTest::keyClicks(Options(), "-b");
  DialogDriver::FocusTo(Field("Description"));
  EXPECT_EQ(d.options_value(), "-a\n-b");
  EXPECT_TRUE(d.isVisible());  // Enter in the options pressed no button
  Combo()->setCurrentIndex(4);
  for (const char* f : {"OwnProgram", "IntLogFile", "IntErrFile"}) {
    EXPECT_FALSE(Field(f)->isEnabled()) << f;
    EXPECT_EQ(Field(f)->text(), "") << f;
  }
}

// What Options shows and what the line holds are two different texts. In the first case everything
// after -PSWD, the -x included, gives way to asterisks on screen, while the value stays "-full
// -PSWD secret -x". Which switch is masked depends on the type: -pwd for "Run Quillon script".
TEST(JobLineDialog, MaskedOptionsNeverReplaceTheRealOnes) {
  struct Case {
    const char* type;
    const char* options;
    const char* shown;
  } cases[] = {
      {"Run Varo Job (UNIX)", "-full -PSWD secret -x", "-full -PSWD  ******"},
      {"Run Varo Job (NT)", "-full -PSWD secret", "-full -PSWD secret"},
      {"Run Quillon script", "-pwd secret", "-pwd  ******"},
      {"Run Quillon script", "-pswd secret", "-pswd secret"},
      {"Stage Loader", "-plain", "-plain"},
  };
  const JobLineTable table;
  for (const Case& c : cases) {
    DialogDriver driver(table);
    driver.ShowRow(RowOf("10", c.type, c.options));
    JobLineDialog& d = DialogDriver::dialog();
    EXPECT_EQ(Options()->toPlainText().toStdString(), c.shown) << c.type;
    // Entering and leaving the field is the moment at which the asterisks could be taken over as
    // the value, and saving the line would then lose the real options. Both ways of reading the
    // value are checked afterwards.
    DialogDriver::FocusTo(Options());
    DialogDriver::FocusTo(Field("WaitFor"));
    EXPECT_EQ(d.options_value(), c.options) << c.type;
    EXPECT_EQ(d.Value(kColOptions), c.options);
  }
}

TEST(JobLineDialog, OkChecksInOrderAndCarriesTheDefaultType) {
  const JobLineTable table = TableOf({"10", "20"});
  DialogDriver driver(table);
  driver.ShowNew();
  JobLineDialog& d = DialogDriver::dialog();
  EXPECT_EQ(Combo()->currentText(), "Run Varo Job (UNIX)");
  EXPECT_EQ(Field("JobLineNumber")->text(), "30");
  Combo()->setCurrentIndex(4);
  // With 10 and 20 in the job and 30 proposed, 25 names no line and 10 is lower than 30. Both
  // lists are wrong, so a single OK has to report two messages, in the order of the fields.
  Field("WaitFor")->setText("25");
  Field("SkipOnSuccess")->setText("10");
  testing::ScriptedPresenter presenter;
  QTest::mouseClick(Button("OKButton"), Qt::LeftButton);
  DialogDriver::Settle();
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(d.LineConfirmed());
  EXPECT_EQ(Texts(presenter.shown),
            (Messages{"Wait for JobLine(s): Job Line 25 does not exist !",
                      "Skip JobLine(s) on success: Only job lines with a higher number can be "
                      "skipped !"}));
  QTest::mouseClick(Button("CancelButton"), Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  // The next new line gets the type of the failed OK.
  driver.ShowNew();
  EXPECT_EQ(Combo()->currentText(), "Stage Loader");
  EXPECT_EQ(d.options_value(), "");
  Field("WaitFor")->setText("10, 20");
  QTest::mouseClick(Button("OKButton"), Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(d.LineConfirmed());
  // 30 is proposed once more because the cancelled line never came into the table.
  EXPECT_EQ(d.Value(kColNumber), "30");
  EXPECT_EQ(d.Value(kColType), "Stage Loader");
  EXPECT_EQ(d.Value(kColActive), "true");
  EXPECT_EQ(d.Value(kColStopOnError), "false");
  // Still the two messages of the first OK: the second one, with the list "10, 20", passed without
  // a word.
  EXPECT_EQ(presenter.shown.size(), 2u);
}

// An OK without a job line number stops there. The batch file is missing as well, but it is named
// only by the second OK, once the number is filled in, which gives one message for each click.
TEST(JobLineDialog, OkStopsAtTheNumberAndChecksTheUserFile) {
  const JobLineTable table;
  DialogDriver driver(table);
  driver.ShowNew();
  Combo()->setCurrentIndex(8);
  Field("JobLineNumber")->setText("");
  testing::ScriptedPresenter presenter;
  QTest::mouseClick(Button("OKButton"), Qt::LeftButton);
  Field("JobLineNumber")->setText("10");
  QTest::mouseClick(Button("OKButton"), Qt::LeftButton);
  EXPECT_TRUE(DialogDriver::dialog().isVisible());
  EXPECT_EQ(Texts(presenter.shown),
            (Messages{"Job Line: Please fill Job Line",
                      "User Defined Batch File: Please specify user defined batch file"}));
}

TEST(JobLineDialog, EnterIsOkEscapeCancelAndNoWayOutRunsTheChecks) {
  const JobLineTable table = TableOf({"10", "20"});
  DialogDriver driver(table);
  JobLineDialog& d = DialogDriver::dialog();
  EXPECT_TRUE(Button("OKButton")->isDefault());
  // Enter is OK with its checks: a bad wait list keeps the dialog, a good one closes it.
  driver.ShowNew();
  Combo()->setCurrentIndex(4);
  {
    testing::ScriptedPresenter presenter;
    Field("WaitFor")->setText("25");
    // Enter is pressed in a single-line field on purpose: in the Options of a "User Batchfile"
    // line it types a line break instead of pressing OK.
    Field("Description")->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Field("Description"), Qt::Key_Return);
    DialogDriver::Settle();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(presenter.shown.size(), 1u);
    Field("WaitFor")->setText("10");
    // Return above and the keypad's Enter here are separate keys in Qt; both have to press the
    // default button.
    QTest::keyClick(Field("Description"), Qt::Key_Enter);
    DialogDriver::Settle();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.LineConfirmed());
  }
  // Escape, a click on Cancel and the close box leave a field that would fail its check (a wait
  // on a line deleted since) without a word, however often.
  struct Way {
    const char* name;
    std::function<void()> out;
  } ways[] = {
      {"Escape", [] { QTest::keyClick(Field("WaitFor"), Qt::Key_Escape); }},
      {"Cancel", [] { QTest::mouseClick(Button("CancelButton"), Qt::LeftButton); }},
      {"close box", [&d] { d.close(); }},
  };
  for (const Way& way : ways) {
    // Each way out is taken twice on the same dialog, so that a state left behind by the first
    // time would show in the second.
    for (int time = 0; time < 2; ++time) {
      driver.ShowNew();
      testing::ScriptedPresenter presenter;  // any message fails the test
      // 15 is not in the table, so OK would refuse this list. The focus is put into it, so that
      // leaving the dialog also means leaving the failing field.
      Field("WaitFor")->setText("15");
      Field("WaitFor")->setFocus(Qt::OtherFocusReason);
      DialogDriver::Settle();
      way.out();
      DialogDriver::Settle();
      EXPECT_FALSE(d.isVisible()) << way.name;
      EXPECT_FALSE(d.LineConfirmed()) << way.name;
      EXPECT_TRUE(presenter.shown.empty()) << way.name;
    }
  }
}

TEST(JobLineDialog, ALineThatRepeatsItselfIsAcceptedOnlyAfterAQuestion) {
  const JobLineTable table = TableOf({"10", "20"});
  DialogDriver driver(table);
  JobLineDialog& d = DialogDriver::dialog();
  struct Case {
    const char* on_error;
    const char* on_success;
    std::optional<MsgAnswer> answer;  // none: no question
    bool accepted;
  } cases[] = {
      {"", "", std::nullopt, true},
      {"10", "", std::nullopt, true},
      {"20", "", MsgAnswer::No, false},
      {"", "10, 020", MsgAnswer::Yes, true},
  };
  for (const Case& c : cases) {
    // A line can name itself once it exists: line 20 is changed.
    driver.ShowRow(RowOf("20", "Stage Loader", "-x"));
    Field("RepeatOnError")->setText(c.on_error);
    Field("RepeatOnSuccess")->setText(c.on_success);
    testing::ScriptedPresenter presenter;
    // An answer is scripted only where a question is due; the number of messages is checked below,
    // so a question too many fails the case as well.
    if (c.answer) presenter.answers.push_back(*c.answer);
    QTest::mouseClick(Button("OKButton"), Qt::LeftButton);
    DialogDriver::Settle();
    EXPECT_EQ(d.LineConfirmed(), c.accepted) << c.on_error << "|" << c.on_success;
    ASSERT_EQ(presenter.shown.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(presenter.shown[0].prompt, "Job line 20 repeats itself. Accept it ?");
      EXPECT_EQ(presenter.shown[0].buttons, MsgButtons::YesNo);
      // With No as the default answer, an Enter pressed without reading does not accept the line.
      EXPECT_EQ(presenter.shown[0].default_answer, MsgAnswer::No);
      EXPECT_NE(presenter.shown[0].detail.find("until the job line numbers run out"),
                std::string::npos);
    }
    // After a No the dialog is still open and has to be closed before the next case shows its row;
    // an accepted line has closed it already.
    if (d.isVisible()) QTest::mouseClick(Button("CancelButton"), Qt::LeftButton);
  }
}

TEST(JobLineDialog, ShowModalReturnsLineConfirmed) {
  const JobLineTable table = TableOf({"10"});
  DialogDriver driver(table);
  JobLineDialog& d = DialogDriver::dialog();
  // The row is put in directly instead of through the driver's ShowRow, because showing the dialog
  // is the job of ShowModal here.
  PutRowIntoDialog(RowOf("10", "Stage Loader", "-x"), d);
  // The click has to be arranged beforehand: ShowModal does not return until the dialog has
  // closed, and the timer fires while it waits. The second round cancels the same dialog, so a
  // confirmation kept from the first would be returned wrongly.
  QTimer::singleShot(50, [] { QTest::mouseClick(Button("OKButton"), Qt::LeftButton); });
  EXPECT_TRUE(d.ShowModal());
  QTimer::singleShot(50, [] { QTest::mouseClick(Button("CancelButton"), Qt::LeftButton); });
  EXPECT_FALSE(d.ShowModal());
}

// Five clicks on the picker buttons use up the five scripted files in order, where no file means
// that the dialog was cancelled. The requests are examined at the end, so their indexes follow the
// order of the clicks.
TEST(JobLineDialog, FilePickers) {
  test::TempDir dir;
  const JobLineTable table;
  DialogDriver driver(table);
  driver.SetLogFileDir(dir.path().string());
  driver.ShowNew();
  Combo()->setCurrentIndex(8);
  testing::ScriptedPresenter presenter;
  presenter.files = {dir / "run.sh", std::nullopt, dir / "log.txt", dir / "err.txt", std::nullopt};
  QTest::mouseClick(Button("OwnProgramBut"), Qt::LeftButton);
  EXPECT_EQ(Field("OwnProgram")->text().toStdString(), dir / "run.sh");
  QTest::mouseClick(Button("OwnProgramBut"), Qt::LeftButton);  // cancelled: the field stays
  EXPECT_EQ(Field("OwnProgram")->text().toStdString(), dir / "run.sh");
  EXPECT_EQ(DialogDriver::FocusName(), "OwnProgram");
  QTest::mouseClick(Button("IntLogFileBut"), Qt::LeftButton);
  // The blanks around the name are there to show that the picker starts from the trimmed text.
  Field("IntErrFile")->setText("  old.txt ");
  QTest::mouseClick(Button("IntErrFileBut"), Qt::LeftButton);
  EXPECT_EQ(Field("IntErrFile")->text().toStdString(), dir / "err.txt");
  // Changing to "Stage Loader" and back leaves OwnProgram empty, which sets up the fifth request:
  // a picker opened from an empty field after an earlier choice.
  Combo()->setCurrentIndex(4);
  Combo()->setCurrentIndex(8);  // the batch file field is emptied
  QTest::mouseClick(Button("OwnProgramBut"), Qt::LeftButton);
  // Must be an ASSERT, since the lines below index up to the fifth request.
  ASSERT_EQ(presenter.requests.size(), 5u);
  const FileRequest& open = presenter.requests[0];
  EXPECT_EQ(open.kind, FileDialogKind::Open);
  EXPECT_EQ(open.title, "Open Batch File");
  EXPECT_EQ(open.filter, "Batch Program(*.bat)|*.bat|Executables (*.exe;*.com)|*.exe;*.com");
  // The second request starts from the file chosen by the first, which is the field's current
  // text.
  EXPECT_EQ(presenter.requests[1].initial_path, dir / "run.sh");
  const FileRequest& log = presenter.requests[2];
  EXPECT_EQ(log.kind, FileDialogKind::Save);
  EXPECT_EQ(log.title, "Save Intermediate Log File");
  EXPECT_EQ(log.filter, "Zel Log files (*.txt)|*.txt");
  // The log field was empty, so the request names the configured directory and no file. The status
  // file request below is the other way round: its field had a name, so it carries the path and no
  // folder.
  EXPECT_EQ(log.initial_folder, dir.path().string());  // the log file directory
  EXPECT_EQ(log.initial_path, "");
  const FileRequest& err = presenter.requests[3];
  EXPECT_EQ(err.title, "Save Intermediate Error File");
  EXPECT_EQ(err.initial_path, "old.txt");  // trimmed first
  EXPECT_EQ(err.initial_folder, "");
  // For an empty field the last file name is gone; the picker keeps its folder.
  EXPECT_EQ(presenter.requests[4].initial_path, "");
  EXPECT_EQ(presenter.requests[4].initial_folder, dir.path().string());
}

}  // namespace
}  // namespace zeljob
