#include "editor/folder_picker.h"

#include "platform/message_box.h"

namespace zeljob {

std::string StripTrailingSlash(const std::string& path) {
  // The root keeps its slash: without it, nothing would be left to name it.
  if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

std::string BrowseForFolder(std::string& start_folder, const std::string& title) {
  start_folder = StripTrailingSlash(start_folder);
  FileRequest request;
  request.kind = FileDialogKind::Folder;
  request.title = title;
  request.initial_path = start_folder;
  const std::optional<std::string> chosen = ChooseFile(request);
  if (!chosen || chosen->empty()) return {};
  return StripTrailingSlash(*chosen);
}

}  // namespace zeljob
