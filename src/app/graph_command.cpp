/*
 * Draws a job without running it. The job file is loaded, turned into a job spec, from that into a
 * graph, and the laid-out graph into one SVG string, written in one go. A load refusal returns
 * before the first byte of output.
 */
#include "app/graph_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/command_job.h"
#include "app/command_line.h"
#include "app/console_run_events.h"
#include "graph/job_graph.h"
#include "graph/job_graph_layout.h"
#include "graph/job_graph_svg.h"
#include "model/job_document.h"
#include "model/typed_job.h"

namespace zeljob {

std::optional<int> HandleGraphCommand(const std::string& command_text) {
  if (command_text.rfind(kGraphPrefix, 0) != 0) return std::nullopt;
  // sizeof counts the closing null, hence the minus 1: "--graph " is 8 characters, so "--graph
  // a.job" leaves "a.job".
  const std::string path = command_text.substr(sizeof kGraphPrefix - 1);
  // Standard output carries the picture alone, so the messages are lines on standard error
  // even with a display.
  JobDocument doc;
  if (!LoadCommandJob(path, doc, JobLoadMessages::kConsole)) return kExitNoJob;
  const JobGraph graph = BuildJobGraph(BuildJobSpec(doc, JobSpecFindings::kLeaveOut));
  const std::string svg = JobGraphSvg(graph, LayOutJobGraph(graph));
  errno = 0;
  const bool written =
      std::fwrite(svg.data(), 1, svg.size(), stdout) == svg.size() && std::fflush(stdout) == 0;
  if (!written) {
    // Copied first, since building the message may change errno.
    const int error = errno;
    PrintEventLine(std::string("the picture could not be written to standard output: ") +
                   (error != 0 ? std::strerror(error) : "short write"));
    return kExitWithErrors;
  }
  return kExitWithoutErrors;
}

}  // namespace zeljob
