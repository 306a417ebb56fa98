/*
 * Hands each step end from the executor to its line, the matching attempt entries and the run's
 * events.
 */
#include "engine/step_accounting.h"

#include <string>
#include <vector>

namespace zeljob {

void TakeStepEnds(JobRun& run, bool run_end) {
  std::vector<AccountedLine> ends;
  std::string missing;
  run.Exec().TakeStepEnds(ends, missing, run_end);
  for (const AccountedLine& known : ends) {
    LineRun& line = run.lines.At(known.key.first);
    // An answer may belong to an earlier attempt, which must not replace the current attempt's
    // end.
    if (known.key.second == line.attempt) line.slurm = known.end;
    for (LineAttempt& attempt : line.attempts) {
      if (attempt.number == known.key.second) attempt.slurm = known.end;
    }
    run.Events().LineAccounted(line, known.key.second, known.end);
  }
  if (!missing.empty()) run.Events().AccountingMissing(missing);
}

}  // namespace zeljob
