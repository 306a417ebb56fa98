#include "repbuilder/template_fill.h"

namespace zeljob::repbuilder {

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string FillTemplate(std::string_view html, const std::map<std::string, std::string>& values,
                         std::vector<std::string>* unknown) {
  std::string out;
  out.reserve(html.size());
  std::size_t pos = 0;
  while (pos < html.size()) {
    const std::size_t open = html.find("{{", pos);
    if (open == std::string_view::npos) break;
    std::size_t name_end = open + 2;
    while (name_end < html.size() && IsNameChar(html[name_end])) ++name_end;
    const bool closed = name_end > open + 2 && html.substr(name_end, 2) == "}}";
    if (!closed) {
      out.append(html.substr(pos, open + 1 - pos));  // "{{{NAME}}}" is "{" and a placeholder
      pos = open + 1;
      continue;
    }
    out.append(html.substr(pos, open - pos));
    const std::string name(html.substr(open + 2, name_end - open - 2));
    const auto it = values.find(name);
    if (it != values.end()) {
      out.append(it->second);
    } else {
      out.append(html.substr(open, name_end + 2 - open));
      if (unknown) unknown->push_back(name);
    }
    pos = name_end + 2;
  }
  out.append(html.substr(pos));
  return out;
}

}  // namespace zeljob::repbuilder
