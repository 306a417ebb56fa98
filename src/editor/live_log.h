// What a window shows of a log that a running program may still be writing: the last part of a
// large file, earlier parts on request, new text as it comes, and whether the view keeps to the
// end. The file is read by the rules of a shared folder: never through a link in its place, never
// when it is no regular file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zeljob {

// What the window does with its text after a Poll.
struct LogChange {
  bool reset = false;  // all shown text is replaced by `text`; else `text` is appended
  std::string text;    // UTF-8 as the program wrote it, CR LF line ends shown as LF
  bool empty() const { return !reset && text.empty(); }
};

class LiveLog {
 public:
  struct Limits {
    std::size_t first_part = 1024 * 1024;    // shown of a large file when it is opened
    std::size_t earlier_part = 1024 * 1024;  // each "load more" adds this much before
    // Following the end past this much shown text starts again from the last part, so that a
    // window left open beside a busy line does not grow without end.
    std::size_t most_shown = 16 * 1024 * 1024;
  };

  // `what` names the file in the texts shown: "log file", "standard error file".
  LiveLog(std::string path, std::string what);
  LiveLog(std::string path, std::string what, Limits limits);
  ~LiveLog();
  LiveLog(const LiveLog&) = delete;
  LiveLog& operator=(const LiveLog&) = delete;

  // Looks at the file again: the first call shows its last part, later calls what was written
  // since, or the file anew when it was replaced or truncated.
  LogChange Poll();
  // The part before the shown one, to put in front of it; empty when its start is shown.
  std::string LoadEarlier();
  bool StartShown() const { return begin_ == 0; }
  // A regular file is open and followed (not missing, not refused).
  bool IsOpen() const { return fd_ >= 0; }

  // The user scrolled: at the end the view follows new text, anywhere else it stays put.
  void Scrolled(bool at_end) { follows_end_ = at_end; }
  bool FollowsEnd() const { return follows_end_; }

  // A line on the file's state for under the text: what part is shown, and that it was
  // replaced, truncated, removed or is not there yet. Empty when the whole file is shown.
  std::string StateText() const;
  const std::string& Path() const { return path_; }

 private:
  enum class Seen { Nothing, Missing, Refused, Open };

  LogChange OpenAnew(const std::string& note);
  // The last part of the open file of `size` bytes, in place of all shown.
  LogChange ShowLastPart(std::uint64_t size, const std::string& note);
  LogChange ReadOn();
  LogChange Refuse(const std::string& why);
  void Close();
  // Bytes [from, to) of the open file, or empty when they cannot be read.
  std::string ReadRange(std::uint64_t from, std::uint64_t to) const;
  // The text of `bytes` up to the last point where it can be cut (no half character, no CR
  // without its LF); the rest waits in `held_` for the next read.
  std::string TakeWhole(std::string bytes);

  std::string path_;
  std::string what_;
  Limits limits_;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  Seen seen_ = Seen::Nothing;
  std::uint64_t begin_ = 0;  // the file offset of the first byte shown
  std::uint64_t end_ = 0;    // read up to here; `held_` are the last bytes of it
  std::uint64_t size_ = 0;   // the size when last looked at
  std::string held_;
  std::string note_;  // what happened to the file last
  bool follows_end_ = true;
};

}  // namespace zeljob
