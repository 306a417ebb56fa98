// Messages of command-line mode as modal message boxes when a display is there; every message
// is written to standard error as well, so that an unattended run leaves it in its log.
#pragma once

#include "platform/message_box.h"

class QApplication;

namespace zeljob {

class DisplayMessagePresenter : public MessagePresenter {
 public:
  DisplayMessagePresenter() = default;
  ~DisplayMessagePresenter() override;
  MsgAnswer Show(const Message& message) override;

 private:
  ConsoleMessagePresenter console_;
  QApplication* app_ = nullptr;  // made for the first message only
};

}  // namespace zeljob
