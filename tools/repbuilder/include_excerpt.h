// Reads the text of a file that a report block includes (a job line's log or summary): the
// whole text when it is small, else its head and tail, so big logs keep the report small.
#pragma once

#include <cstdint>
#include <string>

namespace zeljob::repbuilder {

struct IncludeExcerpt {
  bool readable = false;
  std::string problem;  // why it could not be read, when !readable
  std::string head;     // valid UTF-8 (see SanitizedUtf8)
  std::string tail;     // empty unless something was left out
  std::uintmax_t file_size = 0;
  std::uintmax_t left_out = 0;  // bytes between head and tail that the report does not show
};

// Reads only a regular file itself (see OpenRegularFile), at most `limit` bytes of it: all of it
// when it fits, otherwise about half of `limit` from the start and half from the end, each cut at a
// line end when one is near.
IncludeExcerpt ReadIncludeExcerpt(const std::string& path, std::size_t limit);

}  // namespace zeljob::repbuilder
