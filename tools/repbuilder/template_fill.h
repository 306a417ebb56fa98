// Fills a report template: plain HTML in which {{NAME}} (capital letters, digits and '_')
// marks where a generated value goes.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zeljob::repbuilder {

// Values are HTML, inserted as they are; a value is never searched for placeholders itself, so
// text from a run cannot bring in another value. A placeholder without a value stays in the
// page as it was written and is listed in `unknown`, so a misspelt one is easy to see.
std::string FillTemplate(std::string_view html, const std::map<std::string, std::string>& values,
                         std::vector<std::string>* unknown = nullptr);

}  // namespace zeljob::repbuilder
