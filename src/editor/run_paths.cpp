#include "editor/run_paths.h"

#include <filesystem>
#include <system_error>

namespace zeljob {

std::string RunPath(const std::string& path, const std::string& working_folder) {
  namespace fs = std::filesystem;
  if (path.empty()) return path;
  fs::path p(path);
  if (p.is_relative()) p = fs::path(working_folder) / p;
  std::string out = p.lexically_normal().string();
  // A folder keeps its closing slash, which says it is one.
  if (path.back() == '/' && !out.empty() && out.back() != '/') out += '/';
  return out;
}

std::string CurrentWorkingFolder() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string() : here.string();
}

}  // namespace zeljob
