// Command-line mode's messages when a display is there: modal boxes from the windowed module,
// which is loaded for the first message only; when it cannot be loaded the messages go to
// standard error alone and the run goes on. A stop request closes an open box.
#pragma once

#include "app/windowed_interface.h"
#include "platform/message_box.h"

namespace zeljob {

class DeferredDisplayPresenter : public MessagePresenter {
 public:
  // A request of `stop` (not owned) closes an open box with its safe answer.
  explicit DeferredDisplayPresenter(const StopRequest* stop) : stop_(stop) {}
  DeferredDisplayPresenter(const DeferredDisplayPresenter&) = delete;
  DeferredDisplayPresenter& operator=(const DeferredDisplayPresenter&) = delete;
  ~DeferredDisplayPresenter() override;
  MsgAnswer Show(const Message& message) override;

 private:
  const StopRequest* stop_;
  bool tried_ = false;
  const WindowedInterface* windowed_ = nullptr;
  MessagePresenter* boxes_ = nullptr;  // made by the module, given back to it
  ConsoleMessagePresenter console_;
};

}  // namespace zeljob
