// Screenshots of "Job Line Details" as a user sees it on a real X display (run under Xvfb):
// a tool line with masked options and a pool, and a "User Batchfile" line, into the test output
// folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

#include "windowed/dialog_driver.h"
#include "windowed/job_line_dialog.h"

namespace zeljob {
namespace {

using test::DialogDriver;

void Shoot(const char* name) {
  JobLineDialog& d = DialogDriver::dialog();
  QTest::qWait(300);  // let the window manager-less server map and paint it
  const QPixmap shot = d.screen()->grabWindow(d.winId());
  QDir().mkpath(ZELJOB_TEST_OUTPUT_DIR);
  const QString path = QString(ZELJOB_TEST_OUTPUT_DIR) + "/" + name;
  ASSERT_TRUE(shot.save(path)) << path.toStdString();
  EXPECT_GT(shot.width(), 300);
}

TEST(DialogScreenshots, ToolLineWithMaskedOptions) {
  const JobLineTable table = test::TableOf({"10", "20"});
  DialogDriver driver(table);
  JobLineTable::Row row;
  row[kColNumber] = Cell("30");
  row[kColDescription] = Cell("Extract the sales cube");
  row[kColType] = Cell("Run Varo Job (UNIX)");
  row[kColOptions] = Cell("-job SALES -user etl -pswd s3cret -full");
  row[kColWait] = Cell("10,20");
  row[kColStopOnError] = Cell("true");
  row[kColActive] = Cell("true");
  row[kColSkipOnError] = Cell("");
  row[kColRepeatOnError] = Cell("20");
  row[kColPool] = Cell("ERP");
  driver.ShowRow(row);
  EXPECT_EQ(DialogDriver::Find<QPlainTextEdit>("Options")->toPlainText(),
            "-job SALES -user etl -pswd  ******");
  Shoot("job_line_dialog_tool_line.png");
}

TEST(DialogScreenshots, UserBatchfileLine) {
  const JobLineTable table = test::TableOf({"10"});
  DialogDriver driver(table);
  JobLineTable::Row row;
  row[kColNumber] = Cell("20");
  row[kColDescription] = Cell("Copy the extract to the warehouse");
  row[kColType] = Cell("User Batchfile");
  row[kColOptions] = Cell("--target /data/wh\n--verbose");
  row[kColWait] = Cell("10");
  row[kColStopOnError] = Cell("false");
  row[kColActive] = Cell("true");
  row[kColOwnProgram] = Cell("/opt/etl/copy_extract.sh");
  row[kColIntLogFile] = Cell("/var/log/etl/copy_log.txt");
  row[kColIntErrFile] = Cell("/var/log/etl/copy_status.txt");
  driver.ShowRow(row);
  Shoot("job_line_dialog_user_batchfile.png");
}

}  // namespace
}  // namespace zeljob
