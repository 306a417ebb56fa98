// Plain rules of the job line dialog that need no widget: which fields a type enables, the
// number proposed for a new line, and the number field's typing filter.
#pragma once

#include <string>

#include "editor/job_line_source.h"

namespace zeljob {

struct FieldRules {
  bool user_files = false;        // Batchfile, IntLogFile, IntErrFile and their buttons enabled
  bool options_editable = false;  // Options editable (else read-only, still focusable)
  bool options_button = false;    // OptionsBut enabled
};

// "User Batchfile" edits its own options and files; every other type text, also an empty one,
// has its options edited by its tool.
FieldRules FieldRulesForType(const std::string& type_text);

// "10" for an empty job, else the last row's number + 10; empty when that passes
// the highest number a run can run.
std::string ProposedJobLineNumber(const JobLineSource& lines);

// The characters the job line number field takes when typed (backspace always). The lists take
// every character: what was typed stays, and OK names what it does not take.
bool AcceptedInJobLineNumber(char32_t c);

}  // namespace zeljob
