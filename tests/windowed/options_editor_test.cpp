#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <filesystem>

#include "editor/fake_job_line_window.h"
#include "editor/options_tool.h"
#include "jobfile/job_file.h"
#include "model/options_mask.h"
#include "support/process_test_support.h"
#include "support/scripted_presenter.h"
#include "support/test_files.h"
#include "windowed/dialog_driver.h"

namespace zeljob {
namespace {

using test::DialogDriver;
using test::Texts;
using Messages = std::vector<std::string>;

// Environment variables set for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { ::unsetenv(name_); }

 private:
  const char* name_;
};

// A tools folder with a RunVaroJob.exe that records its arguments and the mode of its answer
// file, and answers with $ZELJOB_TEST_ANSWER (backslash escapes as printf %b), once
// $ZELJOB_TEST_GATE exists, when that is set. The registry names the folder, and the temporary
// folder is one of the test's own.
class ScriptedTool {
 public:
  ScriptedTool()
      : registry_("ZELJOB_REGISTRY", dir / "registry.reg"), tmpdir_("TMPDIR", dir / "tmp") {
    std::filesystem::create_directories(dir.path() / "tools");
    std::filesystem::create_directories(dir.path() / "tmp");
    test::WriteFile(dir / "tools/RunVaroJob.exe",
                    "#!/bin/sh\nd=\"$(dirname \"$0\")\"\nprintf '%s\\n' \"$@\" > \"$d/args.txt\"\n"
                    "stat -c %a \"$2\" > \"$d/mode.txt\"\n"
                    "if [ -n \"$ZELJOB_TEST_GATE\" ]; then\n"
                    "  until [ -e \"$ZELJOB_TEST_GATE\" ]; do sleep 0.02; done\n"
                    "fi\n"
                    "printf '%b' \"$ZELJOB_TEST_ANSWER\" > \"$2\"\n",
                    true);
    test::WriteFile(dir / "registry.reg", test::RegistryText(dir.path().string() + "/tools/"));
  }
  std::string Args() const { return test::ReadFile(dir / "tools/args.txt"); }
  std::string Mode() const { return test::ReadFile(dir / "tools/mode.txt"); }
  bool TempFolderEmpty() const { return std::filesystem::is_empty(dir.path() / "tmp"); }

  test::TempDir dir;

 private:
  ScopedEnv registry_;
  ScopedEnv tmpdir_;
};

JobLineTable::Row ToolRow(const char* type, const char* options) {
  JobLineTable::Row row;
  row[kColNumber] = Cell("10");
  row[kColType] = Cell(type);
  row[kColOptions] = Cell(options);
  return row;
}

QPushButton* OptionsButton() {
  return DialogDriver::Find<QPushButton>("OptionsBut");
}
// Clicks Options and handles events until the tool has answered (the dialog waits for it
// without blocking the window).
void ClickOptions() {
  QTest::mouseClick(OptionsButton(), Qt::LeftButton);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (DialogDriver::dialog().OptionsToolRunning() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  EXPECT_FALSE(DialogDriver::dialog().OptionsToolRunning());
}
std::string Shown() {
  return DialogDriver::Find<QPlainTextEdit>("Options")->toPlainText().toStdString();
}

TEST(OptionsEditor, TheToolsAnswer) {
  struct Case {
    const char* answer;
    const char* real;
    const char* shown;
  } cases[] = {
      {"-pswd x", "-pswd x", "-pswd  ******"},
      {"-full -PSWD new\\r\\nsecond line", "-full -PSWD new", "-full -PSWD  ******"},
      {"  CANCELED  \\n", "-old -pswd secret", "-old -pswd  ******"},
      {"canceled", "-old -pswd secret", "-old -pswd  ******"},
      {"", "-old -pswd secret", "-old -pswd  ******"},
      {"\\n-full", "-old -pswd secret", "-old -pswd  ******"},  // an empty first line
  };
  for (const Case& c : cases) {
    ScriptedTool tool;
    ScopedEnv answer("ZELJOB_TEST_ANSWER", c.answer);
    const JobLineTable table;
    DialogDriver driver(table);
    driver.ShowRow(ToolRow("Run Varo Job (UNIX)", "-old -pswd secret"));
    testing::ScriptedPresenter presenter;
    ClickOptions();
    EXPECT_EQ(DialogDriver::dialog().options_value(), c.real) << c.answer;
    EXPECT_EQ(Shown(), c.shown) << c.answer;
    EXPECT_TRUE(presenter.shown.empty());
    // One path without blanks, created private, gone afterwards; the options come last.
    const std::string args = tool.Args();
    const std::string temp = args.substr(8, args.find('\n', 8) - 8);
    EXPECT_EQ(args, "-config\n" + temp + "\n-oper\nUNIX\n-old\n-pswd\nsecret\n");
    EXPECT_TRUE(temp.starts_with(tool.dir / "tmp/")) << temp;
    EXPECT_EQ(tool.Mode(), "600\n");
    EXPECT_TRUE(tool.TempFolderEmpty());
    EXPECT_TRUE(DialogDriver::dialog().isEnabled());
    EXPECT_TRUE(test::UnreapedChildren().empty());  // the ended tool is no zombie
  }
}

TEST(OptionsEditor, DialogDisabledWhileTheToolRunsAndWindowsStillServed) {
  ScriptedTool tool;
  ScopedEnv answer("ZELJOB_TEST_ANSWER", "-new");
  // The tool answers once the probe has looked twice while it ran, however slow the machine.
  const std::string gate = tool.dir / "gate";
  ScopedEnv wait("ZELJOB_TEST_GATE", gate);
  const JobLineTable table;
  DialogDriver driver(table);
  driver.ShowRow(ToolRow("Run Varo Job (NT)", ""));
  std::vector<bool> enabled_while_running;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // The probe can fire after the tool's end in the same round of events.
    if (DialogDriver::dialog().OptionsToolRunning())
      enabled_while_running.push_back(DialogDriver::dialog().isEnabled());
    if (enabled_while_running.size() >= 2) test::WriteFile(gate, "");
  });
  probe.start(100);
  ClickOptions();
  probe.stop();
  test::WriteFile(gate, "");  // a tool still waiting after a failure ends all the same
  ASSERT_GE(enabled_while_running.size(), 2u);  // events went on being handled
  for (bool e : enabled_while_running) EXPECT_FALSE(e);
  EXPECT_TRUE(DialogDriver::dialog().isEnabled());
  EXPECT_EQ(tool.Args(),
            "-config\n" + tool.Args().substr(8, tool.Args().find('\n', 8) - 8) + "\n-oper\nNT\n");
  EXPECT_EQ(DialogDriver::dialog().options_value(), "-new");
}

TEST(OptionsEditor, MissingToolAndUnwritableTempFolder) {
  ScriptedTool tool;
  const JobLineTable table;
  DialogDriver driver(table);
  {
    driver.ShowRow(ToolRow("Run Quillon script", "-pwd secret"));
    testing::ScriptedPresenter presenter;
    ClickOptions();
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].prompt,
              "Executable " + tool.dir.path().string() + "/tools/RunQuillon.exe not found !");
    EXPECT_EQ(presenter.shown[0].title, "Options");
    EXPECT_EQ(presenter.shown[0].icon, MsgIcon::Critical);
    EXPECT_EQ(DialogDriver::dialog().options_value(), "-pwd secret");
    EXPECT_TRUE(tool.TempFolderEmpty());
  }
  {
    // Nobody, not even root, creates files in /proc.
    ScopedEnv tmpdir("TMPDIR", "/proc");
    driver.ShowRow(ToolRow("Run Varo Job (UNIX)", "-pswd secret"));
    testing::ScriptedPresenter presenter;
    ClickOptions();
    EXPECT_EQ(Texts(presenter.shown), Messages{"Options: Unable to create temporary file "});
    EXPECT_TRUE(DialogDriver::dialog().isVisible());  // back in the dialog, the line intact
    EXPECT_TRUE(DialogDriver::dialog().isEnabled());
    EXPECT_EQ(DialogDriver::dialog().options_value(), "-pswd secret");
    EXPECT_FALSE(test::FileExists(tool.dir / "tools/args.txt"));
  }
}

TEST(OptionsEditor, TempFolderFallsBackWhenItsPathCannotGoUnquoted) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "with blank");
  struct Case {
    std::string tmpdir;
    std::string folder;
  } cases[] = {
      {dir.path().string(), dir.path().string()},
      {dir.path().string() + "/", dir.path().string()},
      {dir / "with blank", "/tmp"},
      {dir / "missing", "/tmp"},
      {"", "/tmp"},
  };
  for (const Case& c : cases) {
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(OptionsTempFolder(), c.folder) << c.tmpdir;
  }
}

TEST(OptionsEditor, ReferenceToolThroughAddIntoTheSavedJob) {
  test::TempDir dir;
  ScopedEnv registry("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY);
  ScopedEnv answer("ZELJOB_REFTOOL_CONFIG_ANSWER", "-full -pswd topsecret");
  test::FakeWindow window;
  DialogDriver driver(window.doc.Table);
  JobLineDialog& d = DialogDriver::dialog();
  testing::ScriptedPresenter presenter;
  QTimer::singleShot(0, [&] {
    DialogDriver::Find<QComboBox>("TypeCombo")->setCurrentIndex(0);
    ClickOptions();
    EXPECT_EQ(Shown(), "-full -pswd  ******");
    QTest::mouseClick(DialogDriver::Find<QPushButton>("OKButton"), Qt::LeftButton);
  });
  AddJobLine(window, d);
  ASSERT_EQ(window.doc.Table.JobLineCount(), 1);
  const JobLineTable::Row& row = window.doc.Table.RowAt(0);
  EXPECT_EQ(row[kColOptions].Text(), "-full -pswd topsecret");
  EXPECT_EQ(MaskedOptions(row[kColType].Text(), row[kColOptions].Text()),
            "-full -pswd  ******");  // what the grid shows
  window.doc.LogFileDir = dir.path().string();
  ASSERT_TRUE(Export(window.doc, dir / "job.xml", false));
  EXPECT_NE(test::ReadFile(dir / "job.xml").find("options=\"-full -pswd topsecret\""),
            std::string::npos);
  EXPECT_TRUE(presenter.shown.empty());
}

}  // namespace
}  // namespace zeljob
