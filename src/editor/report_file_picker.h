// The "..." pickers of the two report files: the dialog remembers its filter between uses, as
// the job's header rules want.
#pragma once

#include <optional>
#include <string>

namespace zeljob {

class ReportFilePicker {
 public:
  explicit ReportFilePicker(std::string title) : title_(std::move(title)) {}
  // The chosen file for a field holding `field_text`, or nothing when cancelled.
  std::optional<std::string> Pick(const std::string& field_text);

 private:
  std::string title_;
  std::string filter_;  // kept from the last use when the field was not empty
};

}  // namespace zeljob
