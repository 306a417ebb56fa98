// Where the program finds its registry file from the folder it lies in, and the log folder an
// installed program offers its user.
#include "platform/install_layout.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "platform/registry.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

// One program folder and the two paths expected from it. The folders are given as text only; the
// test creates none of them.
struct LayoutCase {
  const char* what;
  std::string program_folder;
  std::string registry_file;
  std::string module_file;  // the program's windowed part
};

// GoogleTest finds this by argument-dependent lookup and prints the case's short name instead of
// the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.what;
}

// Needs no state of its own: both parameterized tests below run once for each layout case.
class InstalledRegistryTest : public testing::TestWithParam<LayoutCase> {};

// The same rule as the install step: a copy installed under any prefix reads that prefix's file.
TEST_P(InstalledRegistryTest, IsThePrefixsSystemConfigurationFile) {
  EXPECT_EQ(DefaultRegistryFile(GetParam().program_folder), GetParam().registry_file);
}

// Found from the program's folder as the registry file is, so the tools folder's link finds it.
TEST_P(InstalledRegistryTest, WindowedModuleLiesBelowThePrefix) {
  EXPECT_EQ(WindowedModuleFile(GetParam().program_folder), GetParam().module_file);
  // The Graphviz module lies beside it.
  EXPECT_EQ(GraphvizModuleFile(GetParam().program_folder),
            std::filesystem::path(GetParam().module_file).replace_filename("zeljob-graphviz.so"));
}

// The rule is to drop the program folder and go on from the prefix: /usr/local/bin gives
// /usr/local, then etc/zeljob and lib/zeljob/modules below it. A folder ending in lib/zeljob/tools
// loses all three parts, and a trailing slash changes nothing. Two prefixes keep their settings
// elsewhere: /usr uses /etc, and /opt/zeljob uses /etc/opt/zeljob. An empty folder is treated like
// /usr. The last argument makes the case name part of the test name, so each must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, InstalledRegistryTest,
    testing::Values(LayoutCase{"usr", "/usr/bin", "/etc/zeljob/registry.reg",
                               "/usr/lib/zeljob/modules/zeljob-windowed.so"},
                    LayoutCase{"usr_tools_folder_copy", "/usr/lib/zeljob/tools",
                               "/etc/zeljob/registry.reg",
                               "/usr/lib/zeljob/modules/zeljob-windowed.so"},
                    LayoutCase{"usr_local", "/usr/local/bin", "/usr/local/etc/zeljob/registry.reg",
                               "/usr/local/lib/zeljob/modules/zeljob-windowed.so"},
                    LayoutCase{"opt", "/opt/zeljob/bin", "/etc/opt/zeljob/zeljob/registry.reg",
                               "/opt/zeljob/lib/zeljob/modules/zeljob-windowed.so"},
                    LayoutCase{"home_with_blank", "/home/ann/dwh tools/bin",
                               "/home/ann/dwh tools/etc/zeljob/registry.reg",
                               "/home/ann/dwh tools/lib/zeljob/modules/zeljob-windowed.so"},
                    LayoutCase{"tools_folder_copy", "/srv/zj/lib/zeljob/tools",
                               "/srv/zj/etc/zeljob/registry.reg",
                               "/srv/zj/lib/zeljob/modules/zeljob-windowed.so"},
                    LayoutCase{"trailing_slash", "/srv/zj/bin/", "/srv/zj/etc/zeljob/registry.reg",
                               "/srv/zj/lib/zeljob/modules/zeljob-windowed.so"},
                    LayoutCase{"root", "/bin", "/etc/zeljob/registry.reg",
                               "/lib/zeljob/modules/zeljob-windowed.so"},
                    LayoutCase{"other_folder_is_taken_as_bin", "/srv/zj/programs",
                               "/srv/zj/etc/zeljob/registry.reg",
                               "/srv/zj/lib/zeljob/modules/zeljob-windowed.so"},
                    LayoutCase{"unknown_location", "", "/etc/zeljob/registry.reg",
                               "/usr/lib/zeljob/modules/zeljob-windowed.so"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.what; });

// With CMakeCache.txt in the parent folder, the registry file is expected directly in the tree and
// not under etc/zeljob, while the modules keep the same lib/zeljob/modules path as in an
// installation.
TEST(BuildTreeRegistry, IsTheBuildsOwnForItsProgramFolders) {
  test::TempDir tree;
  test::WriteFile(tree / "CMakeCache.txt", "# CMake cache\n");
  for (const char* folder : {"bin", "tools"}) {
    std::filesystem::create_directory(tree / folder);
    EXPECT_EQ(DefaultRegistryFile(tree / folder), tree / "registry.reg") << folder;
    EXPECT_EQ(WindowedModuleFile(tree / folder), tree / "lib/zeljob/modules/zeljob-windowed.so")
        << folder;
    EXPECT_EQ(GraphvizModuleFile(tree / folder), tree / "lib/zeljob/modules/zeljob-graphviz.so")
        << folder;
  }
  // A folder one level further down is no build tree's program folder.
  std::filesystem::create_directories(tree / "bin/sub");
  // Here the ordinary prefix rule applies again: dropping "sub" leaves the tree's bin folder as
  // the prefix, and the cache file one level higher does not count.
  EXPECT_EQ(DefaultRegistryFile(tree / "bin/sub"), tree / "bin/etc/zeljob/registry.reg");
}

TEST(ProgramFolder, IsTheBuildTreesBinFolderForThisTest) {
  // Both expected paths are made canonical, so the comparison also holds when the build folder is
  // reached through a link.
  EXPECT_EQ(ProgramFolder(), std::filesystem::canonical(ZELJOB_TEST_BIN_DIR).string());
  EXPECT_FALSE(RunningFromInstall());
  EXPECT_EQ(BuildTreeOf(ProgramFolder()), std::filesystem::canonical(ZELJOB_TEST_BUILD_DIR));
}

// Sets or clears an environment variable for as long as it lives.
class ScopedEnv {
 public:
  // Copies the old value before changing it, because the pointer from getenv may become invalid
  // with the next setenv or unsetenv. A value of nullopt removes the variable, whereas an empty
  // string sets it to empty; the log folder cases need both.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // Puts back the earlier state exactly: a variable that was unset is removed again and not left
  // empty.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals passed here
  // do.
  const char* name_;
  // Has no value if the variable was unset before, which differs from one that was set but empty.
  std::optional<std::string> old_;
};

// The test folder has a new path on each run, so the cases hold paths relative to it and the test
// puts the folder in front.
struct LogFolderCase {
  const char* what;
  // A leading '@' stands for the test folder: "@state" becomes an absolute path in it. Other
  // values reach the environment unchanged, and nullopt means unset.
  std::optional<std::string> state_home;  // below the test folder when relative to it
  std::string home;                       // below the test folder
  std::string expected;                   // below the test folder
};

void PrintTo(const LogFolderCase& c, std::ostream* os) {
  *os << c.what;
}

class UserLogFolderTest : public testing::TestWithParam<LogFolderCase> {};

// Only the home folder is created beforehand, so the function has to make every missing level down
// to zeljob/log itself.
TEST_P(UserLogFolderTest, LiesInTheStateFolderAndIsMadePrivate) {
  const LogFolderCase& c = GetParam();
  test::TempDir dir;
  std::filesystem::create_directories(dir / c.home);
  // Both variables must be set before the function is asked. They are declared after the temporary
  // folder, so they are restored before it goes away.
  ScopedEnv home("HOME", dir / c.home);
  std::optional<std::string> state = c.state_home;
  // The check for empty comes before front(), which is undefined on an empty string. An empty
  // value therefore goes through as it is, and so does the relative "state".
  if (state && !state->empty() && state->front() == '@') state = dir / state->substr(1);
  ScopedEnv state_home("XDG_STATE_HOME", state);

  const std::string folder = UserDefaultLogFolder();
  EXPECT_EQ(folder, dir / c.expected);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask removes the file type bits and leaves the permissions. A folder made with the common
  // default of 0755 would fail here, as only the owner may have access.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Asking again finds the folder as it is.
  EXPECT_EQ(UserDefaultLogFolder(), folder);
}

// Only the first case has an absolute state folder, so its result is state/zeljob/log. The others
// fall back to .local/state below the home folder: home/ann gives
// home/ann/.local/state/zeljob/log. The blank in the last home checks that the path is not split.
INSTANTIATE_TEST_SUITE_P(
    Environments, UserLogFolderTest,
    testing::Values(LogFolderCase{"state_home", "@state", "home/ann", "state/zeljob/log"},
                    LogFolderCase{"no_state_home", std::nullopt, "home/ann",
                                  "home/ann/.local/state/zeljob/log"},
                    LogFolderCase{"empty_state_home", "", "home/ann",
                                  "home/ann/.local/state/zeljob/log"},
                    // A relative XDG_STATE_HOME counts as unset.
                    LogFolderCase{"relative_state_home", "state", "home/ann",
                                  "home/ann/.local/state/zeljob/log"},
                    LogFolderCase{"home_with_blank", std::nullopt, "home/ann lee",
                                  "home/ann lee/.local/state/zeljob/log"}),
    [](const testing::TestParamInfo<LogFolderCase>& info) { return info.param.what; });

}  // namespace
}  // namespace zeljob
