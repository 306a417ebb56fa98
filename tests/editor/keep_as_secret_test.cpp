// "Keep as Secret ...": the password the mask hides (or the text the user selected) goes to the
// user's secrets folder with mode 0600 and the options name it; a bad name is asked again, an
// existing secret is replaced only when the user says so, and a cancel changes nothing.
#include "editor/keep_as_secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "editor/make_launcher.h"
#include "jobfile/job_file.h"
#include "platform/secret_store.h"
#include "support/other_user.h"
#include "support/scripted_presenter.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

// Gives each test its own configuration folder below dir_, so a secret saved as "db" ends up in
// config/zeljob/secrets/db there and no test sees the secrets of another. CREDENTIALS_DIRECTORY is
// cleared so that the surroundings of the test run cannot supply a value.
class KeepAsSecretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on when the
    // change of user did not work.
    ASSERT_TRUE(acting_.ok());
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::unsetenv("CREDENTIALS_DIRECTORY");
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  std::string Stored(const std::string& name) const {
    return test::ReadFile(dir_ / ("config/zeljob/secrets/" + name));
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    // The mask keeps the permission bits together with setuid, setgid and sticky. A file that
    // cannot be looked up gives 0, which fails the comparison with 0600 or 0700.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  // Has to stay declared before acting_, which is built from its path. Members are destroyed in
  // reverse order, so acting_ ends while the folder still exists.
  test::TempDir dir_;
  test::ActingAsNonRoot acting_{dir_.path().string()};
};

TEST_F(KeepAsSecretTest, PasswordBecomesANamedSecret) {
  const struct {
    const char* type;
    const char* options;
    // A selection is a start, a length and the text: in "in.txt Tq5-value out.txt" the value
    // starts at 7, after "in.txt ", and is 9 characters long. Without a selection the password is
    // found through the type's mask.
    std::optional<ClearPassword> selected;
    const char* result;
    const char* value;
  } cases[] = {
      {"Run Varo Job (UNIX)", "-user scott -pswd Tq5-value -full", std::nullopt,
       "-user scott -pswd ${secret:db} -full", "Tq5-value"},
      {"Run Quillon script", "-pwd=\"two words\"", std::nullopt, "-pwd=${secret:db}", "two words"},
      {"User Batchfile", "in.txt Tq5-value out.txt", ClearPassword{7, 9, "Tq5-value"},
       "in.txt ${secret:db} out.txt", "Tq5-value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    zeljob::testing::ScriptedPresenter presenter;
    presenter.texts = {"db"};
    // The cases share one folder and one name. From the second case on "db" exists, and the
    // question about replacing it needs a Yes.
    if (UserSecretExists("db")) presenter.answers = {MsgAnswer::Yes};
    EXPECT_EQ(KeepAsSecret(c.type, c.options, c.selected), c.result);
    EXPECT_EQ(Stored("db"), std::string(c.value) + "\n");
    std::string value, reason;
    // The file ends with a newline that is not part of the secret: reading it back has to give the
    // value without it.
    EXPECT_TRUE(ReadSecret("db", value, reason)) << reason;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(Mode(dir_ / "config/zeljob/secrets/db"), 0600u);
    EXPECT_EQ(Mode(dir_ / "config/zeljob/secrets"), 0700u);
  }
}

// The job saved after the action and its launcher hold the placeholder, never the value.
TEST_F(KeepAsSecretTest, SavedJobAndLauncherHoldNoValue) {
  zeljob::testing::ScriptedPresenter presenter;
  presenter.texts = {"db"};
  const std::optional<std::string> options =
      KeepAsSecret("Run Varo Job (UNIX)", "-pswd Tq5-saved-value", std::nullopt);
  // Fatal, because the value is dereferenced below.
  ASSERT_TRUE(options);
  JobDocument doc;
  const std::int32_t row = doc.Table.AppendRow();
  doc.Table.At(kColNumber, row) = Cell("10");
  doc.Table.At(kColType, row) = Cell("Run Varo Job (UNIX)");
  doc.Table.At(kColOptions, row) = Cell(*options);
  doc.Table.At(kColStopOnError, row) = Cell("false");
  doc.Table.At(kColActive, row) = Cell("true");
  ASSERT_TRUE(Export(doc, dir_ / "job.xml", false));
  // Set only after the export: MakeLauncher asks the user to save first when the document has no
  // file.
  doc.CurrentJobFile = dir_ / "job.xml";
  presenter.files = {dir_ / "launch.sh"};
  MakeLauncher(doc);
  EXPECT_NE(test::ReadFile(dir_ / "job.xml").find("-pswd ${secret:db}"), std::string::npos);
  ASSERT_TRUE(test::FileExists(dir_ / "launch.sh"));
  int looked_at = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    // The secrets folder is the one place where the value belongs, so it is left out of the
    // search.
    if (path.starts_with(dir_ / "config/zeljob/secrets/")) continue;
    ++looked_at;
    EXPECT_EQ(test::ReadFile(path).find("Tq5-saved-value"), std::string::npos) << path;
  }
  // Exactly job.xml and launch.sh were searched. Without this count a walk that found no files
  // would pass.
  EXPECT_EQ(looked_at, 2);
}

TEST_F(KeepAsSecretTest, NoPasswordBadNamesCancelAndReplacing) {
  {
    zeljob::testing::ScriptedPresenter presenter;
    // The options of a type without a mask, nothing selected: there is nothing to keep.
    EXPECT_EQ(KeepAsSecret("Stage Loader", "-pswd clear", std::nullopt), std::nullopt);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].title, "Keep as Secret");
    EXPECT_TRUE(presenter.text_requests.empty());
  }
  {
    zeljob::testing::ScriptedPresenter presenter;
    // The first name is refused for its blank and the second question is cancelled. The refused
    // name is offered again as the initial text, so the user can correct it.
    presenter.texts = {"two words", std::nullopt};
    EXPECT_EQ(KeepAsSecret("Run Varo Job (UNIX)", "-pswd x", std::nullopt), std::nullopt);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].prompt,
              "\"two words\" is no secret name: use letters, digits, _, - and . only.");
    EXPECT_EQ(presenter.text_requests.at(1).initial, "two words");
    // Not even the folder is made before a name is accepted. This block has to stay ahead of the
    // one that saves "db", since all blocks share dir_.
    EXPECT_FALSE(test::FileExists(dir_ / "config/zeljob"));
  }
  {
    zeljob::testing::ScriptedPresenter presenter;
    // One name for each call. The first call finds no "db" and saves without a question; only the
    // second asks, and No leaves the first value in place.
    presenter.texts = {"db", "db"};
    presenter.answers = {MsgAnswer::No};
    EXPECT_TRUE(KeepAsSecret("Run Varo Job (UNIX)", "-pswd first", std::nullopt));
    EXPECT_EQ(KeepAsSecret("Run Varo Job (UNIX)", "-pswd second", std::nullopt), std::nullopt);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(Stored("db"), "first\n");
  }
}

}  // namespace
}  // namespace zeljob
