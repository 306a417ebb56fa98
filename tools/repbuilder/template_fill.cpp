/*
 * Copies the template to the sink in one forward pass, replacing known placeholders and leaving
 * malformed or unknown ones as text.
 */
#include "repbuilder/template_fill.h"

namespace zeljob::repbuilder {

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

void FillTemplate(std::string_view html, const TemplateValues& values, const HtmlSink& out,
                  std::vector<std::string>* unknown) {
  std::size_t pos = 0;  // html[pos..] is not written yet
  // Runs ahead of pos past rejected or unknown placeholders, whose text then goes out with the
  // next literal piece.
  std::size_t scan = 0;
  while (scan < html.size()) {
    const std::size_t open = html.find("{{", scan);
    if (open == std::string_view::npos) break;
    std::size_t name_end = open + 2;
    while (name_end < html.size() && IsNameChar(html[name_end])) ++name_end;
    // At the end of the text substr gives fewer than two characters, so an unfinished "{{NAME}"
    // compares unequal.
    const bool closed = name_end > open + 2 && html.substr(name_end, 2) == "}}";
    if (!closed) {
      scan = open + 1;  // "{{{NAME}}}" is "{" and a placeholder
      continue;
    }
    const std::string name(html.substr(open + 2, name_end - open - 2));
    scan = name_end + 2;
    const auto it = values.find(name);
    if (it == values.end()) {
      if (unknown) unknown->push_back(name);
      continue;  // stays in the page as written
    }
    out(html.substr(pos, open - pos));
    if (it->second.write) {
      it->second.write(out);
    } else {
      out(it->second.html);
    }
    pos = scan;
  }
  // With no placeholder replaced, pos is still 0 and this writes the whole template.
  out(html.substr(pos));
}

}  // namespace zeljob::repbuilder
