// A log followed while its program writes it, on real files: what part is shown, the text that
// comes, earlier parts on request, and a file that is replaced, truncated, removed, not there yet
// or no regular file.
#include "editor/live_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_files.h"

namespace zeljob {
namespace {

void Append(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next Poll(). Append mode also creates a missing file, which the "written anew" step
  // relies on.
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// The text a window holds after applying the changes of a poll.
void Apply(const LogChange& change, std::string& shown) {
  // Clearing comes before adding, because a change that resets brings the new text along with it.
  if (change.reset) shown.clear();
  shown += change.text;
}

TEST(LiveLog, NewTextComesWholeAsItIsWritten) {
  test::TempDir dir;
  const std::string path = dir / "line.log";
  test::WriteFile(path, "started\r\n");
  LiveLog log(path, "log file");
  std::string shown;
  Apply(log.Poll(), shown);
  EXPECT_EQ(shown, "started\n");
  EXPECT_TRUE(log.StartShown());
  EXPECT_EQ(log.StateText(), "");
  // With nothing written since the last look, a poll reports no change at all.
  EXPECT_TRUE(log.Poll().empty());
  // Half a character, and a CR whose LF is still to come, wait for the rest.
  struct Step {
    const char* written;
    const char* shown;
  } steps[] = {
      {"row 1", "started\nrow 1"},
      {" of 2\r", "started\nrow 1 of 2"},
      {"\nd\xC3", "started\nrow 1 of 2\nd"},
      {"\xA9j\xE2\x82", "started\nrow 1 of 2\nd\xC3\xA9j"},
      {"\xAC\r\n", "started\nrow 1 of 2\nd\xC3\xA9j\xE2\x82\xAC\n"},
  };
  // The CR after "of 2" is held back until its LF comes, and the pair shows as one newline. C3
  // waits for A9, and E2 82 wait for AC, so a character of two or three bytes is never shown in
  // part.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.written);
    Append(path, s.written);
    const LogChange change = log.Poll();
    EXPECT_FALSE(change.reset);
    Apply(change, shown);
    EXPECT_EQ(shown, s.shown);
  }
}

TEST(LiveLog, ALargeFileShowsItsLastLinesAndEarlierPartsOnRequest) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"lines",
       [] {
         std::string t;
         // 7919 shares no factor with 1000, so the 200 row numbers all differ, and a part that is
         // lost, doubled or put in the wrong place shows up in the final comparison. Their one to
         // three digits also vary the row length.
         for (int i = 0; i < 200; ++i) t += "row " + std::to_string(i * 7919 % 1000) + "\r\n";
         return t;
       }()},
      // One line of two-byte characters: parts start at whole characters.
      {"one long line",
       [] {
         std::string t;
         // Characters start at even offsets, and the closing "x" makes the text 1401 bytes long.
         // The last 100 bytes would begin at 1301, in the middle of a character, so the start of
         // the part has to move.
         for (int i = 0; i < 700; ++i) t += "\xC3\xA9";
         return t + "x";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "big.log";
    test::WriteFile(path, c.text);
    LiveLog log(path, "log file", {.first_part = 100, .earlier_part = 150, .most_shown = 10000});
    std::string shown;
    Apply(log.Poll(), shown);
    EXPECT_FALSE(log.StartShown());
    EXPECT_LE(shown.size(), 100u);
    // A row loses its CR, and the row cut at the start is dropped whole. With rows of 7 to 9 bytes
    // in the file, well over 70 of the 100 bytes remain.
    EXPECT_GE(shown.size(), 70u);
    if (c.text.find('\n') != std::string::npos) {
      EXPECT_EQ(shown.rfind("row ", 0), 0u) << shown;
    }
    // Bytes from 0x80 to 0xBF continue a UTF-8 character, so none of them may come first in the
    // shown text.
    EXPECT_FALSE(static_cast<unsigned char>(shown[0]) >= 0x80 &&
                 static_cast<unsigned char>(shown[0]) < 0xC0);
    EXPECT_EQ(log.StateText().rfind("The last ", 0), 0u) << log.StateText();
    EXPECT_TRUE(log.StateText().ends_with(" KiB is shown")) << log.StateText();
    int loads = 0;
    // The limit of 100 loads ends the test if the start of the file is never reached.
    while (!log.StartShown() && loads < 100) {
      const std::string earlier = log.LoadEarlier();
      EXPECT_FALSE(earlier.empty());
      // An earlier part goes in front of what is shown; the parts have to join without a gap or an
      // overlap to equal the whole text below.
      shown = earlier + shown;
      ++loads;
    }
    std::string want = c.text;
    std::erase(want, '\r');
    EXPECT_EQ(shown, want);
    EXPECT_EQ(log.LoadEarlier(), "");
    EXPECT_EQ(log.StateText(), "");
  }
}

TEST(LiveLog, AFileReplacedTruncatedRemovedOrNotThereYet) {
  test::TempDir dir;
  const std::string path = dir / "line.log";
  LiveLog log(path, "log file");
  // Not empty, so that the first step can show that its reset clears what the window held.
  std::string shown = "before";
  struct Step {
    const char* what;
    void (*act)(const std::string& path, const std::string& dir);
    bool reset;
    const char* shown;
    const char* state;
  } steps[] = {
      {"not there yet", [](const std::string&, const std::string&) {}, true, "",
       "The log file is not there yet: it is shown as soon as it is written"},
      {"written", [](const std::string& p, const std::string&) { test::WriteFile(p, "one\n"); },
       true, "one\n", ""},
      {"grown", [](const std::string& p, const std::string&) { Append(p, "two\n"); }, false,
       "one\ntwo\n", ""},
      {"truncated and written again",
       [](const std::string& p, const std::string&) {
         // The file had 8 bytes, "one" and "two" with their newlines, and holds 4 after this step,
         // fewer than were already read.
         ASSERT_EQ(::truncate(p.c_str(), 0), 0);
         Append(p, "new\n");
       },
       true, "new\n", "The log file was truncated: its new text is shown"},
      {"replaced by a rename",
       [](const std::string& p, const std::string& d) {
         test::WriteFile(d + "/other", "fresh\n");
         // The rename puts another file under the same path in one step, so a poll never finds the
         // path empty in between.
         std::filesystem::rename(d + "/other", p);
       },
       true, "fresh\n", "The log file was replaced: its new text is shown"},
      {"removed", [](const std::string& p, const std::string&) { std::filesystem::remove(p); },
       false, "fresh\n", "The log file was removed"},
      {"written anew", [](const std::string& p, const std::string&) { Append(p, "again\n"); }, true,
       "again\n", "The log file was replaced: its new text is shown"},
  };
  // The steps build on one another: each begins with the file and the shown text the step before
  // left, so their order matters.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(path, dir.path().string());
    const LogChange change = log.Poll();
    EXPECT_EQ(change.reset, s.reset);
    Apply(change, shown);
    EXPECT_EQ(shown, s.shown);
    EXPECT_EQ(log.StateText(), s.state);
    // A change is reported once: a second look at the same state, a removed file included, brings
    // nothing new.
    EXPECT_TRUE(log.Poll().empty());
  }
}

// Another user may put a link or a FIFO where a line writes its log into a shared folder.
TEST(LiveLog, NoLinkIsFollowedAndNoFifoOpened) {
  test::TempDir dir;
  const std::string secret = dir / "secret";
  test::WriteFile(secret, "not for the window\n");
  struct Case {
    const char* what;
    // Each of these calls returns 0 on success, which the loop checks before it polls. For the
    // link, the log's path is the new name and the secret file is what it points to.
    int (*plant)(const std::string& log, const std::string& secret);
    const char* shown;
  } cases[] = {
      {"a link",
       [](const std::string& log, const std::string& target) {
         return ::symlink(target.c_str(), log.c_str());
       },
       "The log file cannot be read: it is a symbolic link"},
      {"a FIFO",
       [](const std::string& log, const std::string&) { return ::mkfifo(log.c_str(), 0600); },
       "The log file cannot be read: it is no regular file"},
      {"a folder",
       [](const std::string& log, const std::string&) { return ::mkdir(log.c_str(), 0700); },
       "The log file cannot be read: it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "line.log";
    // Each case starts with a regular file that is already followed, so the swap happens under a
    // running log and not before its first look.
    test::WriteFile(path, "the line's own words\n");
    LiveLog log(path, "log file");
    std::string shown;
    Apply(log.Poll(), shown);
    std::filesystem::remove(path);
    ASSERT_EQ(c.plant(path, secret), 0);
    Apply(log.Poll(), shown);
    // Equality shows that the change was a reset: the old words are gone and only the reason
    // stands in the window, with nothing of the secret file.
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(log.Poll().empty());
    EXPECT_EQ(log.LoadEarlier(), "");
    // A FIFO that nobody reads refuses a writer that does not wait.
    if (std::string(c.what) == "a FIFO") {
      // Opening a FIFO for writing without waiting fails with ENXIO while no process has it open
      // for reading, so this shows that the log does not hold it open.
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, ENXIO);
      if (fd >= 0) ::close(fd);
    }
    // A regular file in its place again is shown.
    std::filesystem::remove(path);
    test::WriteFile(path, "back\n");
    Apply(log.Poll(), shown);
    EXPECT_EQ(shown, "back\n");
    std::filesystem::remove(path);
  }
}

TEST(LiveLog, FollowingTheEndKeepsToTheLastPartScrolledUpKeepsAll) {
  test::TempDir dir;
  const std::string path = dir / "busy.log";
  // With its newline a line takes 50 bytes, so text made of whole lines has a length that 50
  // divides.
  const std::string line(49, 'x');
  for (bool follows : {true, false}) {
    SCOPED_TRACE(follows);
    test::WriteFile(path, "");
    // The 30 lines written below make 1500 bytes, more than the 1000 that may be shown, so a
    // window at the end has to let go of its oldest text.
    LiveLog log(path, "log file", {.first_part = 200, .earlier_part = 200, .most_shown = 1000});
    std::string shown;
    Apply(log.Poll(), shown);
    log.Scrolled(follows);
    EXPECT_EQ(log.FollowsEnd(), follows);
    bool reset = false;
    for (int i = 0; i < 30; ++i) {
      Append(path, line + "\n");
      const LogChange change = log.Poll();
      reset = reset || change.reset;
      Apply(change, shown);
    }
    // Cutting off old text takes a reset. A window that was scrolled up must not get one, since
    // its text would change under the reader, so it grows to all 1500 bytes.
    EXPECT_EQ(reset, follows);
    const std::string all = test::ReadFile(path);
    if (follows) {
      EXPECT_TRUE(all.ends_with(shown));
      EXPECT_LE(shown.size(), 1000u);
      EXPECT_EQ(shown.size() % 50, 0u);  // whole lines
    } else {
      EXPECT_EQ(shown, all);
    }
  }
  // More than would be shown at once, written between two looks: its last part.
  LiveLog log(path, "log file", {.first_part = 200, .earlier_part = 200, .most_shown = 1000});
  std::string shown;
  Apply(log.Poll(), shown);
  log.Scrolled(false);
  std::string burst;
  // 40 lines are 2000 bytes, over the limit of 1000 in a single look. Even a scrolled-up window is
  // then reset, to the last 200 bytes, which are four lines.
  for (int i = 0; i < 40; ++i) burst += line + "\n";
  Append(path, burst);
  const LogChange change = log.Poll();
  EXPECT_TRUE(change.reset);
  EXPECT_EQ(change.text.size(), 200u);
}

}  // namespace
}  // namespace zeljob
