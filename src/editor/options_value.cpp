/*
 * Set replaces both strings together, so the shown text matches the real options; a read-only
 * field's text is ignored.
 */
#include "editor/options_value.h"

#include "model/options_mask.h"

namespace zeljob {

void OptionsValue::Set(const std::string& type, const std::string& options) {
  real_ = options;
  shown_ = MaskedOptions(type, options);
}

void OptionsValue::FieldLeft(const std::string& type, bool editable,
                             const std::string& field_text) {
  if (editable) Set(type, field_text);
}

}  // namespace zeljob
