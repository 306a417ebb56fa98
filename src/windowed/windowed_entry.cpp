// The windowed module's one exported symbol; everything else in the module stays hidden.
#include "app/windowed_interface.h"
#include "windowed/display_message_presenter.h"
#include "windowed/editor.h"

namespace zeljob {
namespace {

MessagePresenter* NewDisplayPresenter(const StopRequest* stop) {
  return new DisplayMessagePresenter(stop);
}

void DeleteDisplayPresenter(MessagePresenter* presenter) {
  delete presenter;
}

constexpr WindowedInterface kInterface{kWindowedInterfaceVersion, ZELJOB_VERSION, RunEditor,
                                       NewDisplayPresenter, DeleteDisplayPresenter};

}  // namespace
}  // namespace zeljob

extern "C" __attribute__((visibility("default"))) const zeljob::WindowedInterface*
zeljob_windowed_interface() {
  return &zeljob::kInterface;
}
