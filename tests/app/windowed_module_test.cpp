// The windowed part of the program (the editor and command-line mode's message boxes) is a
// module the program loads only when it needs it: a command-line run maps no Qt library unless
// it shows a box on a display, and a missing or broken module is said, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/command_line_fixture.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

class WindowedModuleTest : public CommandLineTest {};

// The line's copy of the map shows what the program had loaded while it ran the job; the
// loader's record (LD_DEBUG) shows whether the toolkit came later, for a message box.
TEST_F(WindowedModuleTest, CommandLineRunLoadsTheToolkitOnlyForAMessageBox) {
  const RefusingDisplay display(dir_ / "display.sock");
  struct Case {
    const char* what;
    bool display;
    bool message;  // the log entry cannot be sent: that is shown, with the errno
  } cases[] = {
      {"no display", false, false},
      {"a display, nothing to show", true, false},
      {"a display and a message", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string job = WriteMapsJob();
    std::vector<std::string> env = {"LD_DEBUG=files", "QT_QPA_PLATFORM=offscreen"};
    if (c.display) env.push_back(display.Env());
    if (c.message) env.push_back("ZELJOB_EVENTLOG_SOCKET=" + (dir_ / "nobody.sock"));
    Program p = StartZeljob({job}, dir_, env);
    EXPECT_EQ(WaitExit(p), 0);
    const std::string err = test::ReadFile(p.stderr_path);
    const std::string maps = test::ReadFile(dir_ / "maps.txt");
    ASSERT_NE(maps.find("libc.so"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt"), std::string::npos) << maps;
    EXPECT_EQ(err.find("libQt6Widgets") != std::string::npos, c.message) << err;
    EXPECT_EQ(err.find("\nZelJob: the system log entry was not written: " + (dir_ / "nobody.sock") +
                       ": No such file or directory (2)\n") != std::string::npos,
              c.message)
        << err;
    EXPECT_NE(err.find("run result: Finished without errors"), std::string::npos) << err;
    EXPECT_TRUE(test::FileExists(dir_ / "user report.htm"));
    log_.Drain();
  }
}

// A copy of the program in a prefix of its own, with its module missing or no module at all:
// the editor says so and ends with status 1; a run still runs, its messages on standard error.
TEST_F(WindowedModuleTest, MissingOrBrokenModuleIsSaidAndARunGoesOn) {
  const std::string program = dir_ / "prefix/bin/zeljob";
  fs::create_directories(dir_ / "prefix/bin");
  fs::create_directories(dir_ / "prefix/lib/zeljob/modules");
  fs::copy_file(ZELJOB_TEST_PROGRAM, program);
  const std::string module = dir_ / "prefix/lib/zeljob/modules/zeljob-windowed.so";
  const RefusingDisplay display(dir_ / "display.sock");
  struct Case {
    const char* what;
    std::string library;  // copied to the module's place; empty: none there
    std::string bytes;    // written there otherwise
    std::string reason;
  } cases[] = {
      {"missing", "", "", module + ": cannot open shared object file: No such file or directory"},
      {"no shared object", "", "not a module\n", module + ": file too short"},
      {"another library", "/lib/x86_64-linux-gnu/libpugixml.so.1", "",
       module + ": it has no zeljob_windowed_interface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(module);
    if (!c.library.empty()) fs::copy_file(c.library, module);
    if (!c.bytes.empty()) test::WriteFile(module, c.bytes);

    Program editor = StartZeljob({}, dir_, {"QT_QPA_PLATFORM=offscreen"}, {}, program);
    EXPECT_EQ(WaitExit(editor), 1);
    EXPECT_EQ(test::ReadFile(editor.stderr_path),
              "zeljob: the editor cannot be started: " + c.reason + "\n");

    const std::string job = WriteJob("job.xml", {Step("10", "0", "ok")});
    Program run = StartZeljob({job}, dir_,
                              {display.Env(), "ZELJOB_EVENTLOG_SOCKET=" + (dir_ / "nobody.sock")},
                              {}, program);
    EXPECT_EQ(WaitExit(run), 0);
    const std::string err = test::ReadFile(run.stderr_path);
    EXPECT_NE(err.find(" message boxes cannot be shown (" + c.reason +
                       "); messages go to standard error only\nZelJob: the system log entry "
                       "was not written: " +
                       (dir_ / "nobody.sock") + ": No such file or directory (2)\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("run result: Finished without errors"), std::string::npos) << err;
    EXPECT_TRUE(test::FileExists(dir_ / "user report.htm"));
    fs::remove(dir_ / "user report.htm");
    log_.Drain();
  }
}

// Launchers start the program through the tools folder's link; the module is found from the
// program the link leads to, and the editor comes up.
TEST_F(WindowedModuleTest, EditorStartsThroughTheToolsFolderLink) {
  const std::string link = std::string(ZELJOB_TEST_TOOLS_DIR) + "/zeljob";
  ASSERT_TRUE(fs::is_symlink(link));
  Program editor = StartZeljob({}, dir_, {"QT_QPA_PLATFORM=offscreen", "LD_DEBUG=files"}, {}, link);
  EXPECT_TRUE(test::AwaitStderr(editor, "libqoffscreen.so", 60))
      << test::ReadFile(editor.stderr_path);
  ::kill(editor.pid, SIGTERM);
  WaitExit(editor);
}

}  // namespace
}  // namespace zeljob
