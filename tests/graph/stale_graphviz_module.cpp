// A Graphviz module of another build: its table differs from this build's in what the
// STALE_* definitions change. The loader must refuse it, so its layout aborts if ever called.
#include <cstdlib>

#include "graph/graphviz_interface.h"

namespace zeljob {
namespace {

bool NeverCalled(const JobGraph&, JobGraphLayout&) {
  std::abort();
}

constexpr GraphvizInterface kInterface{kGraphvizInterfaceVersion + STALE_INTERFACE_STEP,
                                       STALE_PROGRAM_VERSION, sizeof(JobGraph),
                                       sizeof(JobGraphLayout) + STALE_LAYOUT_GROWTH, NeverCalled};

}  // namespace
}  // namespace zeljob

extern "C" __attribute__((visibility("default"))) const zeljob::GraphvizInterface*
zeljob_graphviz_interface() {
  return &zeljob::kInterface;
}
