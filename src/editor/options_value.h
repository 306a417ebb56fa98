// The options of the job line in the dialog: the real options and what the field may show of
// them, so that a masked text can never replace the real options.
#pragma once

#include <string>

namespace zeljob {

class OptionsValue {
 public:
  // Every write of the options: the real options become `options`; the shown text is them,
  // masked for the line's type.
  void Set(const std::string& type, const std::string& options);
  // The field was left: an editable field's text (a "User Batchfile" line, never masked)
  // becomes the options; a read-only field changes nothing.
  void FieldLeft(const std::string& type, bool editable, const std::string& field_text);

  const std::string& RealOptions() const { return real_; }
  const std::string& Shown() const { return shown_; }

 private:
  std::string real_;
  std::string shown_;
};

}  // namespace zeljob
