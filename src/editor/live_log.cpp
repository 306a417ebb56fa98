#include "editor/live_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/regular_file.h"

namespace zeljob {
namespace {

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length a UTF-8 lead byte announces; 1 for ASCII and for bytes that lead nothing.
std::size_t SequenceLength(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

// Where a part read from the middle of a file starts to be shown. `part` begins with the byte
// before the part, so a part that starts a line is shown whole; any other starts after its first
// line break, so that no half line leads the view, and one without (a single long line) at its
// first whole character.
std::size_t AlignedStart(const std::string& part) {
  const std::size_t lf = part.find('\n');
  if (lf != std::string::npos && lf + 1 < part.size()) return lf + 1;
  std::size_t at = 1;
  while (at < part.size() && at < 4 && IsContinuation(part[at])) ++at;
  return std::min(at, part.size());
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string SizeText(std::uint64_t bytes) {
  char text[32];
  if (bytes < 1024) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1000 * 1024) {  // never "1024.0 KiB"
    std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024);
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024 * 1024));
  }
  return text;
}

}  // namespace

LiveLog::LiveLog(std::string path, std::string what)
    : LiveLog(std::move(path), std::move(what), Limits{}) {}

LiveLog::LiveLog(std::string path, std::string what, Limits limits)
    : path_(std::move(path)), what_(std::move(what)), limits_(limits) {}

LiveLog::~LiveLog() {
  Close();
}

void LiveLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

LogChange LiveLog::Poll() {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT) return Refuse(std::strerror(errno));
    if (seen_ == Seen::Open) {
      // The program may still write to it; what there is stays in view.
      note_ = "The " + what_ + " was removed";
      return ReadOn();
    }
    if (seen_ == Seen::Missing) return {};
    Close();
    seen_ = Seen::Missing;
    return {true, {}};
  }
  // Checked before opening: a FIFO is never opened, so a writer waiting on it is not released.
  if (S_ISLNK(st.st_mode)) return Refuse(RegularFileProblem(ELOOP));
  if (S_ISDIR(st.st_mode)) return Refuse(RegularFileProblem(EISDIR));
  if (!S_ISREG(st.st_mode)) return Refuse(RegularFileProblem(EINVAL));
  if (seen_ == Seen::Open && st.st_dev == dev_ && st.st_ino == ino_) return ReadOn();
  return OpenAnew(seen_ == Seen::Open ? "The " + what_ + " was replaced: its new text is shown"
                                      : std::string());
}

LogChange LiveLog::Refuse(const std::string& why) {
  Close();
  const bool again = seen_ == Seen::Refused && note_ == why;
  seen_ = Seen::Refused;
  note_ = why;
  if (again) return {};
  return {true, "The " + what_ + " cannot be read: " + why};
}

LogChange LiveLog::OpenAnew(const std::string& note) {
  Close();
  // No link followed even if one took the file's place since it was looked at.
  fd_ = OpenRegularFile(path_);
  struct stat st {};
  // Reads go only as far as the size the file reports, and never wait: a kernel file that looks
  // regular but waits for data holds nothing up.
  const int flags = fd_ < 0 ? -1 : ::fcntl(fd_, F_GETFL);
  if (fd_ < 0 || flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0 ||
      ::fstat(fd_, &st) != 0) {
    const int error = errno;
    Close();
    if (error == ENOENT) {
      seen_ = Seen::Missing;
      return {true, {}};
    }
    return Refuse(RegularFileProblem(error));
  }
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  seen_ = Seen::Open;
  return ShowLastPart(static_cast<std::uint64_t>(st.st_size), note);
}

LogChange LiveLog::ShowLastPart(std::uint64_t size, const std::string& note) {
  const std::uint64_t from = size > limits_.first_part ? size - limits_.first_part - 1 : 0;
  std::string part = ReadRange(from, size);
  const std::size_t skip = from > 0 ? AlignedStart(part) : 0;
  begin_ = from + skip;
  end_ = from + part.size();
  held_.clear();
  note_ = note;
  return {true, TakeWhole(part.substr(skip))};
}

LogChange LiveLog::ReadOn() {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < end_)
    return ShowLastPart(size, "The " + what_ + " was truncated: its new text is shown");
  if (size == end_) return {};
  // More came than would be shown at once: its last part, as when it is opened.
  if (size - end_ > limits_.most_shown) return ShowLastPart(size, note_);
  std::string more = ReadRange(end_, size);
  end_ += more.size();
  if (follows_end_ && end_ - begin_ > limits_.most_shown) return ShowLastPart(end_, note_);
  return {false, TakeWhole(held_ + more)};
}

std::string LiveLog::LoadEarlier() {
  if (begin_ == 0 || fd_ < 0) return {};
  const std::uint64_t from = begin_ > limits_.earlier_part ? begin_ - limits_.earlier_part - 1 : 0;
  std::string part = ReadRange(from, begin_);
  if (part.size() != begin_ - from) return {};
  const std::size_t skip = from > 0 ? AlignedStart(part) : 0;
  begin_ = from + skip;
  return WithoutCarriageReturns(part.substr(skip));
}

std::string LiveLog::ReadRange(std::uint64_t from, std::uint64_t to) const {
  std::string bytes;
  if (fd_ < 0 || to <= from) return bytes;
  bytes.resize(static_cast<std::size_t>(to - from));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n =
        ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::string LiveLog::TakeWhole(std::string bytes) {
  std::size_t cut = bytes.size();
  if (cut > 0 && bytes[cut - 1] == '\r') --cut;
  // A character the program has only half written yet waits for its other bytes.
  std::size_t lead = cut;
  while (lead > 0 && cut - lead < 4 && IsContinuation(bytes[lead - 1])) --lead;
  if (lead > 0 && lead - 1 + SequenceLength(bytes[lead - 1]) > cut) cut = lead - 1;
  held_ = bytes.substr(cut);
  bytes.resize(cut);
  return WithoutCarriageReturns(bytes);
}

std::string LiveLog::StateText() const {
  switch (seen_) {
    case Seen::Nothing:
    case Seen::Refused:
      return {};
    case Seen::Missing:
      return "The " + what_ + " is not there yet: it is shown as soon as it is written";
    case Seen::Open:
      break;
  }
  std::string text;
  if (begin_ > 0)
    text = "The last " + SizeText(end_ - begin_) + " of " + SizeText(end_) + " is shown";
  if (!note_.empty()) text += (text.empty() ? "" : "; ") + note_;
  return text;
}

}  // namespace zeljob
