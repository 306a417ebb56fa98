// The editor's one entry, free of Qt: builds the application and the "Tolvaran" window and
// runs until the window is closed.
#pragma once

namespace zeljob {

int RunEditor(int argc, char** argv);

}  // namespace zeljob
