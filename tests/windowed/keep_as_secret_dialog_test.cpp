// The dialog's "Keep as Secret ..." button: the masked password of a tool line, or the text
// selected in a User Batchfile's options, becomes a named secret, and the field and the line's
// options show the placeholder as it is.
#include <gtest/gtest.h>

#include <QTextCursor>
#include <cstdlib>

#include "support/other_user.h"
#include "support/scripted_presenter.h"
#include "support/test_files.h"
#include "windowed/dialog_driver.h"

namespace zeljob {
namespace {

using test::DialogDriver;

// Builds a line numbered 10 that is active and doesn't stop on error, so the cases differ only in
// type and options; the type decides whether the button takes the masked password or the selected
// text.
JobLineTable::Row RowOf(const char* type, const char* options) {
  JobLineTable::Row row;
  row[kColNumber] = Cell("10");
  row[kColType] = Cell(type);
  row[kColOptions] = Cell(options);
  row[kColStopOnError] = Cell("false");
  row[kColActive] = Cell("true");
  return row;
}

TEST(KeepAsSecretDialog, PasswordLeavesTheOptionsForTheSecretsFolder) {
  test::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const JobLineTable table;
  DialogDriver driver(table);
  JobLineDialog& d = DialogDriver::dialog();
  QPushButton* keep = DialogDriver::Find<QPushButton>("KeepAsSecretBut");
  QPlainTextEdit* options = DialogDriver::Find<QPlainTextEdit>("Options");
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(keep->text(), "&Keep as Secret ...");
  {
    driver.ShowRow(RowOf("Run Varo Job (UNIX)", "-user scott -pswd Tq5-dialog -full"));
    // The mask stands for everything after -pswd, so -full is hidden too. The check on
    // options_value() below still finds -full, so the real options can't be taken from the text in
    // the field.
    EXPECT_EQ(options->toPlainText(), "-user scott -pswd  ******");
    zeljob::testing::ScriptedPresenter presenter;
    // Queued before the click, since the dialog asks for the secret's name while handling it; the
    // answer becomes both the placeholder's name and the file's name.
    presenter.texts = {"warehouse"};
    const test::ActingAsNonRoot acting(dir.path().string());
    ASSERT_TRUE(acting.ok());
    QTest::mouseClick(keep, Qt::LeftButton);
    DialogDriver::Settle();
    EXPECT_EQ(d.options_value(), "-user scott -pswd ${secret:warehouse} -full");
    EXPECT_EQ(options->toPlainText(), "-user scott -pswd ${secret:warehouse} -full");
    EXPECT_EQ(test::ReadFile(dir / "config/zeljob/secrets/warehouse"), "Tq5-dialog\n");
  }
  {
    driver.ShowRow(RowOf("User Batchfile", "in.txt Tq5-selected out.txt"));
    QTextCursor cursor = options->textCursor();
    // "in.txt " fills positions 0 to 6, so the 12 characters of Tq5-selected run from 7 up to 19.
    cursor.setPosition(7);
    cursor.setPosition(19, QTextCursor::KeepAnchor);
    // textCursor() returned a copy, so the selection reaches the field only through this call.
    options->setTextCursor(cursor);
    zeljob::testing::ScriptedPresenter presenter;
    presenter.texts = {"own"};
    const test::ActingAsNonRoot acting(dir.path().string());
    QTest::mouseClick(keep, Qt::LeftButton);
    DialogDriver::Settle();
    EXPECT_EQ(d.options_value(), "in.txt ${secret:own} out.txt");
    EXPECT_EQ(test::ReadFile(dir / "config/zeljob/secrets/own"), "Tq5-selected\n");
  }
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zeljob
