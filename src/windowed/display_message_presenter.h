// Messages of command-line mode as modal message boxes when a display is there; every message
// is written to standard error as well, so that an unattended run leaves it in its log.
#pragma once

#include "engine/stop_request.h"
#include "platform/message_box.h"

class QApplication;

namespace zeljob {

class DisplayMessagePresenter : public MessagePresenter {
 public:
  // A request of `stop` (not owned, may be null) closes an open box with its safe answer; after
  // it no box opens, so that a stopped run goes on to its end.
  explicit DisplayMessagePresenter(const StopRequest* stop = nullptr) : stop_(stop) {}
  ~DisplayMessagePresenter() override;
  MsgAnswer Show(const Message& message) override;

 private:
  const StopRequest* stop_;
  ConsoleMessagePresenter console_;
  QApplication* app_ = nullptr;  // made for the first message only
};

}  // namespace zeljob
