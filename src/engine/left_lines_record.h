// The run record after its run: the lines a stopped run left running, once they were ended
// later (a further stop request, the run monitor's "End Running Lines", the editor's Exit), are
// "ended" in it with their end, instead of "running" for ever.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zeljob {

struct EndedLeftLine {
  std::int16_t number = 0;
  std::string how;  // how it ended: "SIGTERM", "SIGKILL after 10 s", ...
};

// Rewrites the record at `record_path` (in one step, as the run wrote it) with each of `ended`
// that the record still calls running set to "ended", its end now. False with the reason when
// the record cannot be read back or written.
bool RecordLeftLinesEnded(const std::string& record_path, const std::vector<EndedLeftLine>& ended,
                          std::string& why);

}  // namespace zeljob
