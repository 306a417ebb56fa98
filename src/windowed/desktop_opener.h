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

// Opens `path` (absolute) on the desktop; when it does not exist or nothing opens it, a box
// under `title` says so ("The <what> could not be opened"), with the path and "Copy Path".
void OpenOrSay(const std::string& path, const std::string& what, const std::string& title);

}  // namespace zeljob
