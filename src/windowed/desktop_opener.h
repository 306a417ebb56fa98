// Opening a report or a run folder with the desktop's default application: the one opener of
// the run monitor and Run History, which tests replace (a browser or a file manager would
// otherwise come up).
#pragma once

#include <QUrl>
#include <functional>
#include <string>

namespace zeljob {

// False when the desktop found no application for it.
bool OpenOnDesktop(const std::string& path);
void SetDesktopOpener(std::function<bool(const QUrl&)> opener);

}  // namespace zeljob
