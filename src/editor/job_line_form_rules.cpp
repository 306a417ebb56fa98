#include "editor/job_line_form_rules.h"

#include "model/job_line_number.h"
#include "model/job_line_types.h"

namespace zeljob {

FieldRules FieldRulesForType(const std::string& type_text) {
  const bool user = type_text == kUserBatchfile;
  return FieldRules{user, user, !user};
}

std::string ProposedJobLineNumber(const JobLineSource& lines) {
  const std::int16_t count = lines.LineCount();
  if (count < 1) return "10";
  const std::int64_t next =
      std::int64_t{lines.LineNumberAt(static_cast<std::int16_t>(count - 1))} + 10;
  if (next > kHighestJobLineNumber) return "";
  return std::to_string(next);
}

bool AcceptedInJobLineNumber(char32_t c) {
  return (c >= U'0' && c <= U'9') || c == U'\b';
}

}  // namespace zeljob
