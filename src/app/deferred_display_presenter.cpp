/*
 * Shows messages in boxes from the windowed module, which is loaded at the first Show, and falls
 * back to the console presenter when there are no boxes.
 */
#include "app/deferred_display_presenter.h"

#include <string>

#include "app/console_run_events.h"
#include "app/windowed_loader.h"

namespace zeljob {

DeferredDisplayPresenter::~DeferredDisplayPresenter() {
  // A non-null boxes_ implies that windowed_ is set, because it is only ever made through it.
  if (boxes_ != nullptr) windowed_->delete_display_presenter(boxes_);
}

MsgAnswer DeferredDisplayPresenter::Show(const Message& message) {
  if (!tried_) {
    // Set before the load, so a failed attempt is neither repeated nor reported again with each
    // message.
    tried_ = true;
    std::string why;
    windowed_ = LoadWindowedModule(why);
    if (windowed_ != nullptr)
      boxes_ = windowed_->new_display_presenter(stop_);
    else
      PrintEventLine("message boxes cannot be shown (" + why +
                     "); messages go to standard error only");
  }
  return boxes_ != nullptr ? boxes_->Show(message) : console_.Show(message);
}

}  // namespace zeljob
