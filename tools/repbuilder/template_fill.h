// Fills a report template: plain HTML in which {{NAME}} (capital letters, digits and '_')
// marks where a generated value goes. The page goes to a sink as it is made.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "repbuilder/html_sink.h"

namespace zeljob::repbuilder {

// A placeholder's value: HTML text, or, for the values that grow with the run, a function that
// writes its HTML to the sink piece by piece when the placeholder is reached.
struct TemplateValue {
  TemplateValue() = default;
  TemplateValue(std::string text) : html(std::move(text)) {}
  TemplateValue(const char* text) : html(text) {}
  static TemplateValue Streamed(std::function<void(const HtmlSink&)> write) {
    TemplateValue value("");
    value.write = std::move(write);
    return value;
  }

  std::string html;
  std::function<void(const HtmlSink&)> write;  // when set, `html` is not used
};

using TemplateValues = std::map<std::string, TemplateValue>;

// Values are HTML, inserted as they are; a value is never searched for placeholders itself, so
// text from a run cannot bring in another value. A placeholder without a value stays in the
// page as it was written and is listed in `unknown`, so a misspelt one is easy to see.
void FillTemplate(std::string_view html, const TemplateValues& values, const HtmlSink& out,
                  std::vector<std::string>* unknown = nullptr);

}  // namespace zeljob::repbuilder
