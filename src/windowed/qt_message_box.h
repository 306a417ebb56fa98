// One message of the message seam as a modal Qt message box: the prompt, title, buttons, icon
// and default button it asks for, and the answer it was given.
#pragma once

#include "platform/message_box.h"

class QWidget;

namespace zeljob {

// Shows the box over `parent` (none: an application-modal box) and waits for the answer. The
// close box of a question is its safe answer (No, or Cancel).
MsgAnswer ExecMessageBox(const Message& message, QWidget* parent);

}  // namespace zeljob
