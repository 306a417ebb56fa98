#include "jobfile/xml_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zeljob {
namespace {

constexpr std::size_t kHeadBytes = 512;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The first character that is not a blank, in a text of `width`-byte units whose character byte
// sits at `at` within each unit (UTF-16 LE: width 2, at 0); 0 for none.
char FirstNonBlank(std::string_view text, std::size_t width, std::size_t at) {
  for (std::size_t i = 0; i + width <= text.size(); i += width) {
    for (std::size_t k = 0; k < width; ++k)
      if (k != at && text[i + k] != '\0') return '\x01';  // no ASCII character
    const char c = text[i + at];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return c;
  }
  return '\0';
}

}  // namespace

std::string NotXmlStart(std::string_view head) {
  if (head.empty()) return "it is empty";
  // Byte order marks, longest first, with the width and place of a character's byte.
  struct Form {
    std::string_view mark;
    std::size_t width, at;
  } const forms[] = {{std::string_view("\xff\xfe\0\0", 4), 4, 0},
                     {std::string_view("\0\0\xfe\xff", 4), 4, 3},
                     {"\xef\xbb\xbf", 1, 0},
                     {"\xff\xfe", 2, 0},
                     {"\xfe\xff", 2, 1}};
  for (const Form& f : forms)
    if (StartsWith(head, f.mark))
      return FirstNonBlank(head.substr(f.mark.size()), f.width, f.at) == '<'
                 ? std::string()
                 : "it is no XML: it does not begin with \"<\"";
  // Without a mark: UTF-32 or UTF-16 of either order, or a single-byte text.
  for (const Form& f : {Form{"", 4, 0}, Form{"", 4, 3}, Form{"", 2, 0}, Form{"", 2, 1}})
    if (FirstNonBlank(head, f.width, f.at) == '<') return {};
  if (FirstNonBlank(head, 1, 0) == '<') return {};
  for (const char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') return "it is binary data, no XML";
  }
  return "it is no XML: it does not begin with \"<\"";
}

std::string NotXmlFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = "it is a folder";
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is no regular file";
  } else {
    char buffer[kHeadBytes];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    why = got < 0 ? std::strerror(errno)
                  : NotXmlStart(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  ::close(fd);
  return why;
}

}  // namespace zeljob
