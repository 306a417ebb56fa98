// Relative report and log paths: how messages name the folder they are taken in, and when a run
// from a folder takes them elsewhere than beside the job file (real folders and a link).
#include "engine/relative_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_files.h"

namespace zeljob {
namespace {

TEST(RelativePaths, NamedWithTheFolderTheyAreTakenIn) {
  struct Case {
    const char* text;
    const char* folder;
    const char* want;
  } cases[] = {
      {"out/demo/log", "/home/ops", "out/demo/log (in /home/ops)"},
      {"report.htm", "/home/ops", "report.htm (in /home/ops)"},
      {"../log", "/home/ops", "../log (in /home/ops)"},
      {"/var/log/zeljob", "/home/ops", "/var/log/zeljob"},
      {"  /var/log/zeljob", "/home/ops", "  /var/log/zeljob"},
      {"", "/home/ops", ""},
      {"   ", "/home/ops", "   "},
      {"out/log", "", "out/log"},  // the folder is not known
  };
  for (const Case& c : cases) EXPECT_EQ(PathWithFolder(c.text, c.folder), c.want) << c.text;
}

TEST(RelativePaths, TakenElsewhereOnlyFromAnotherFolderThanTheJobFiles) {
  test::TempDir dir;
  const std::filesystem::path jobs = dir.path() / "jobs";
  std::filesystem::create_directories(jobs / "sub");
  std::filesystem::create_directory_symlink(jobs, dir.path() / "link");
  const std::string job = (jobs / "nightly.xml").string();
  const std::vector<std::string> paths = {"out/admin.htm", "/abs/user.htm", " log "};
  struct Case {
    const char* what;
    std::string job_file, run_folder;
    std::vector<std::string> want;
  } cases[] = {
      {"run from the job file's folder", job, jobs.string(), {}},
      {"the same folder through a link", job, (dir.path() / "link").string(), {}},
      {"the same folder with a dot and a slash", job, (jobs / "sub" / "..").string() + "/", {}},
      {"run from its parent", job, dir.path().string(), {"out/admin.htm", " log "}},
      {"run from a folder below it", job, (jobs / "sub").string(), {"out/admin.htm", " log "}},
      {"a job file never saved", "", dir.path().string(), {}},
      {"an unknown run folder", job, "", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PathsTakenElsewhere(paths, c.job_file, c.run_folder), c.want) << c.what;
  EXPECT_TRUE(PathsTakenElsewhere({"/a.htm", "/b.htm", "/log"}, job, "/").empty());
}

}  // namespace
}  // namespace zeljob
