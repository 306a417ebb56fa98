/*
 * Works out where modules, system configuration and user logs lie, from the running program's
 * folder or the user's environment. A module lookup first tests whether the folder's parent is a
 * build tree; if not, it cuts the known install suffix off the folder to get the prefix. Either
 * root then gets the same module folder appended. Paths are handled as text, so trailing slashes
 * are removed before suffixes are compared or parents taken. What cannot be found comes back as an
 * empty string, not as an exception from a file check.
 */
#include "platform/install_layout.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// The install layout relative to the prefix, as the build's install rules use it.
#ifndef ZELJOB_INSTALL_BINDIR
#define ZELJOB_INSTALL_BINDIR "bin"
#endif
#ifndef ZELJOB_INSTALL_TOOLSDIR
#define ZELJOB_INSTALL_TOOLSDIR "lib/zeljob/tools"
#endif
#ifndef ZELJOB_INSTALL_MODULEDIR
#define ZELJOB_INSTALL_MODULEDIR "lib/zeljob/modules"
#endif
#ifndef ZELJOB_WINDOWED_MODULE_NAME
#define ZELJOB_WINDOWED_MODULE_NAME "zeljob-windowed.so"
#endif
#ifndef ZELJOB_GRAPHVIZ_MODULE_NAME
#define ZELJOB_GRAPHVIZ_MODULE_NAME "zeljob-graphviz.so"
#endif
#ifndef ZELJOB_INSTALL_SYSCONFDIR
#define ZELJOB_INSTALL_SYSCONFDIR "etc"
#endif

namespace zeljob {
namespace {

// Stops at one character, so that "/" stays the root instead of becoming empty.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The folder before "/<suffix>" when `folder` ends so.
bool CutSuffix(const std::string& folder, const std::string& suffix, std::string& rest) {
  // The leading slash makes only whole folder names match: "/opt/zeljob/bin" leaves "/opt/zeljob",
  // while "/opt/cabin" is refused.
  const std::string tail = "/" + WithoutTrailingSlashes(suffix);
  if (tail.size() < 2 || folder.size() < tail.size() ||
      folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  rest = folder.substr(0, folder.size() - tail.size());
  // "/bin" is cut down to nothing, which means the root.
  if (rest.empty()) rest = "/";
  return true;
}

std::string ParentOf(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string StateHome() {
  // XDG_STATE_HOME must be absolute; a relative value counts as unset.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
    return state;
  std::string home;
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') home = env;
  // The password database answers when HOME is unset or relative.
  if (home.empty())
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_dir != nullptr)
      home = entry->pw_dir;
  if (home.empty() || home[0] != '/') return {};
  return WithoutTrailingSlashes(home) + "/.local/state";
}

// Each missing level with mode 0700: the state folder is the user's alone.
void MakePrivateFolders(const std::string& folder) {
  // Starts after the leading slash: "/a/b" makes "/a", then "/a/b" in the round where no further
  // slash is found.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string level = folder.substr(0, slash);
    // A level that already exists keeps its mode. Any other failure ends the walk silently, and
    // the caller still returns the path.
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

std::string ModuleFile(const std::string& program_folder, const char* name) {
  // The build tree mirrors the installed layout below its root.
  std::string root = BuildTreeOf(program_folder);
  // An unknown program folder is treated as /usr/bin.
  if (root.empty()) root = InstallPrefixOf(program_folder.empty() ? "/usr/bin" : program_folder);
  if (root != "/") root += "/";
  return root + WithoutTrailingSlashes(ZELJOB_INSTALL_MODULEDIR) + "/" + name;
}

}  // namespace

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.is_absolute()) return {};
  return program.parent_path().string();
}

std::string BuildTreeOf(const std::string& program_folder) {
  if (program_folder.empty()) return {};
  const std::string tree = ParentOf(WithoutTrailingSlashes(program_folder));
  std::error_code error;
  // The overload with an error code does not throw: a cache file that cannot be examined counts as
  // no build tree.
  return std::filesystem::is_regular_file(tree + "/CMakeCache.txt", error) ? tree : std::string();
}

bool RunningFromInstall() {
  return BuildTreeOf(ProgramFolder()).empty();
}

std::string InstallPrefixOf(const std::string& program_folder) {
  const std::string folder = WithoutTrailingSlashes(program_folder);
  std::string prefix;
  if (CutSuffix(folder, ZELJOB_INSTALL_BINDIR, prefix)) return prefix;
  // Needed before the parent rule: "/usr/lib/zeljob/tools" must give "/usr", not
  // "/usr/lib/zeljob".
  if (CutSuffix(folder, ZELJOB_INSTALL_TOOLSDIR, prefix)) return prefix;
  return ParentOf(folder);
}

std::string WindowedModuleFile(const std::string& program_folder) {
  return ModuleFile(program_folder, ZELJOB_WINDOWED_MODULE_NAME);
}

std::string GraphvizModuleFile(const std::string& program_folder) {
  return ModuleFile(program_folder, ZELJOB_GRAPHVIZ_MODULE_NAME);
}

std::string SystemConfigFolderOf(const std::string& prefix) {
  const std::string sysconf = ZELJOB_INSTALL_SYSCONFDIR;
  // An absolute configuration folder set by the build holds for every prefix.
  if (!sysconf.empty() && sysconf[0] == '/') return sysconf;
  const std::string root = WithoutTrailingSlashes(prefix);
  if (root.empty() || root == "/" || root == "/usr") return "/" + sysconf;
  // `root` keeps its leading slash, so "/opt/zeljob" with "etc" gives "/etc/opt/zeljob".
  if (root.starts_with("/opt/") && !root.starts_with("/opt/homebrew/")) return "/" + sysconf + root;
  return root + "/" + sysconf;
}

std::string UserDefaultLogFolder() {
  const std::string state = StateHome();
  if (state.empty()) return {};
  const std::string folder = state + "/zeljob/log";
  MakePrivateFolders(folder);
  return folder;
}

}  // namespace zeljob
