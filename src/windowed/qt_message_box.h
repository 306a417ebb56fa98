// One message of the message seam as a modal Qt message box: the prompt, title, buttons, icon
// and default button it asks for, and the answer it was given.
#pragma once

#include <functional>

#include "platform/message_box.h"

class QWidget;

namespace zeljob {

// What closes an open box from outside: when `fd` becomes readable and `now` says so, the box
// closes with its safe answer.
struct BoxCloser {
  int fd = -1;
  std::function<bool()> now;
};

// Shows the box over `parent` (none: an application-modal box) and waits for the answer, or for
// `closer`. The close box of a question is its safe answer (No, or Cancel), and so is a box that
// `closer` closed.
MsgAnswer ExecMessageBox(const Message& message, QWidget* parent, const BoxCloser& closer = {});

}  // namespace zeljob
