/*
 * Maps a run status to fixed wording; kRunFatal has no case, so it and unlisted values take the
 * default.
 */
#include "engine/run_status.h"

namespace zeljob {

std::string RunStatusText(std::int16_t run_status) {
  switch (run_status) {
    case kRunWithoutErrors:
      return "Finished without errors";
    case kRunWithErrors:
      return "Finished with error(s)";
    case kRunNotStarted:
      return "Not started";
    default:
      return "Finished with fatal error";
  }
}

}  // namespace zeljob
