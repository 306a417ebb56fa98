// Where report HTML goes as it is made: the report file, or a string in tests. Pieces arrive in
// page order, so no part of the program has to hold more of the page than the piece it makes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zeljob::repbuilder {

using HtmlSink = std::function<void(std::string_view html)>;

// A sink that appends to `text`.
inline HtmlSink AppendTo(std::string& text) {
  return [&text](std::string_view html) { text.append(html); };
}

}  // namespace zeljob::repbuilder
