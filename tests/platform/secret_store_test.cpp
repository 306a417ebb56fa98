// Reading and writing named secrets: the credentials folder before the user's secrets folder,
// the value without its final line break, and the refusals (another owner, a mode or an access
// list that lets others in, no regular file, a NUL byte, too large) with reasons that name the
// secret and never hold its value. Real files; as root, the user's folder is played by a user id
// that no account has.
#include "platform/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "support/other_user.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

constexpr const char* kValue = "Vq83-secret-value";

// An environment variable set for one test and put back after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void Write(const std::string& path, const std::string& text, mode_t mode) {
  test::WriteFile(path, text);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// An access list: the owner with read, then `named_user` (when given) with read, group with
// `group`, the mask and others with nothing.
bool SetAccessList(const std::string& path, std::optional<uid_t> named_user, std::uint16_t group) {
  std::vector<std::uint8_t> acl = {2, 0, 0, 0};
  const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    std::uint8_t bytes[8];
    std::memcpy(bytes, &tag, 2);
    std::memcpy(bytes + 2, &perm, 2);
    std::memcpy(bytes + 4, &id, 4);
    acl.insert(acl.end(), bytes, bytes + 8);
  };
  entry(0x01, 04, 0xFFFFFFFF);
  if (named_user) entry(0x02, 04, *named_user);
  entry(0x04, group, 0xFFFFFFFF);
  entry(0x10, 04, 0xFFFFFFFF);
  entry(0x20, 0, 0xFFFFFFFF);
  return ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
}

class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(creds_.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(config_.c_str(), 0700), 0);
  }
  std::string Cred(const std::string& name) const { return creds_ + "/" + name; }

  test::TempDir dir_;
  const std::string creds_ = dir_ / "credentials";
  const std::string config_ = dir_ / "config";
  ScopedEnv credentials_env_{"CREDENTIALS_DIRECTORY", creds_};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", config_};
};

TEST_F(SecretStoreTest, ValueIsTheFilesTextWithoutItsFinalLineBreak) {
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"Vq83-secret-value\n", kValue},
      {"Vq83-secret-value", kValue},
      {"Vq83-secret-value\r\n", kValue},
      {"two\nlines\n\n", "two\nlines\n"},
      {"with blanks \" and quotes\n", "with blanks \" and quotes"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Write(Cred("db.main-1"), c.text, 0600);
    std::string value, reason;
    EXPECT_TRUE(ReadSecret("db.main-1", value, reason)) << reason;
    EXPECT_EQ(value, c.value);
  }
}

// Each refusal names the secret and the file, and never the value.
TEST_F(SecretStoreTest, FilesAndFoldersThatOthersCouldUseAreRefused) {
  const struct {
    const char* what;
    mode_t file_mode;
    mode_t folder_mode;
    std::string text;
    std::string reason;
  } cases[] = {
      {"group may read", 0640, 0700, kValue, "may be used by group or others (mode 0640)"},
      {"others may read", 0604, 0700, kValue, "(mode 0604)"},
      {"group may write", 0620, 0700, kValue, "(mode 0620)"},
      {"folder open to group", 0600, 0750, kValue, "the folder " + creds_ + " may be used"},
      {"folder open to all", 0600, 0755, kValue, "(mode 0755)"},
      {"NUL byte", 0600, 0700, std::string("Vq83\0secret-value", 17), "holds a NUL byte"},
      {"too large", 0600, 0700, std::string(70 * 1024, 'V') + kValue, "larger than 64 KiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(Cred("db"), c.text, c.file_mode);
    ASSERT_EQ(::chmod(creds_.c_str(), c.folder_mode), 0);
    std::string value = "untouched", reason;
    EXPECT_FALSE(ReadSecret("db", value, reason));
    EXPECT_EQ(value, "");
    EXPECT_NE(reason.find("the secret \"db\" is refused"), std::string::npos) << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(reason.find("secret-value"), std::string::npos) << reason;
    ::chmod(creds_.c_str(), 0700);
  }
  std::filesystem::remove(Cred("db"));
  ASSERT_EQ(::mkdir(Cred("db").c_str(), 0700), 0);
  std::string value, reason;
  EXPECT_FALSE(ReadSecret("db", value, reason));
  EXPECT_NE(reason.find(Cred("db") + " is no regular file"), std::string::npos) << reason;
}

TEST_F(SecretStoreTest, AnotherUsersFileIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
  const test::OtherUser other;
  ASSERT_TRUE(other.ok());
  Write(Cred("db"), kValue, 0600);
  ASSERT_EQ(::chown(Cred("db").c_str(), other.uid(), other.gid()), 0);
  std::string value, reason;
  EXPECT_FALSE(ReadSecret("db", value, reason));
  EXPECT_NE(reason.find(Cred("db") + " belongs to uid " + std::to_string(other.uid())),
            std::string::npos)
      << reason;
}

// The service manager hands a unit's user its credentials through an access list, which makes
// the group bits show the list's mask: that is no group's permission.
TEST_F(SecretStoreTest, AccessListForTheUserAloneIsAccepted) {
  Write(Cred("db"), kValue, 0400);
  if (!SetAccessList(Cred("db"), ::geteuid(), 0))
    GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
  struct stat st {};
  ASSERT_EQ(::stat(Cred("db").c_str(), &st), 0);
  ASSERT_EQ(st.st_mode & 0777, 0440u);  // what a mode check alone would refuse
  std::string value, reason;
  EXPECT_TRUE(ReadSecret("db", value, reason)) << reason;
  EXPECT_EQ(value, kValue);

  ASSERT_TRUE(SetAccessList(Cred("db"), ::geteuid() + 1, 0));
  EXPECT_FALSE(ReadSecret("db", value, reason));
  EXPECT_NE(reason.find("may be used by group or others"), std::string::npos) << reason;
  ASSERT_TRUE(SetAccessList(Cred("db"), std::nullopt, 04));
  EXPECT_FALSE(ReadSecret("db", value, reason));
}

// Runs `body` as a user that is not root (a free id when the test runs as root, with `folder`
// made theirs); its result, or 90 when that user cannot be taken on.
int AsNonRoot(const std::string& folder, const std::function<int()>& body) {
  if (::geteuid() != 0) return body();
  const test::OtherUser other;
  if (!other.ok()) return 90;
  std::filesystem::path up(folder);
  for (; up.has_relative_path() && up != std::filesystem::temp_directory_path();
       up = up.parent_path())
    ::chmod(up.c_str(), 0755);
  if (::chown(folder.c_str(), other.uid(), other.gid()) != 0) return 91;
  return other.Do(body);
}

TEST_F(SecretStoreTest, UsersFolderComesAfterTheCredentialsFolder) {
  if (::geteuid() == 0) {
    EXPECT_EQ(UserSecretsFolder(), "/etc/zeljob/secrets");
  }
  const std::string home = dir_ / "home";
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  const int result = AsNonRoot(home, [&] {
    ::setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    const std::string creds = home + "/creds";
    ::setenv("CREDENTIALS_DIRECTORY", creds.c_str(), 1);
    if (UserSecretsFolder() != home + "/cfg/zeljob/secrets") return 1;
    std::string path, reason, value;
    if (!WriteSecret("db", "from-folder", path, reason)) return 2;
    struct stat file {
    }, folder{};
    if (::stat(path.c_str(), &file) != 0 || (file.st_mode & 07777) != 0600) return 3;
    if (::stat((home + "/cfg/zeljob/secrets").c_str(), &folder) != 0 ||
        (folder.st_mode & 07777) != 0700)
      return 4;
    // No credentials folder at all, then one without the name: the user's folder.
    if (!ReadSecret("db", value, reason) || value != "from-folder") return 5;
    ::mkdir(creds.c_str(), 0700);
    if (!ReadSecret("db", value, reason) || value != "from-folder") return 6;
    test::WriteFile(creds + "/db", "from-credentials\n");
    ::chmod((creds + "/db").c_str(), 0600);
    if (!ReadSecret("db", value, reason) || value != "from-credentials") return 7;
    // A refused credential is not passed over for the folder's.
    ::chmod((creds + "/db").c_str(), 0644);
    if (ReadSecret("db", value, reason)) return 8;
    // Written again: replaced, still 0600; a relative XDG_CONFIG_HOME counts as none.
    if (!WriteSecret("db", "second", path, reason)) return 9;
    ::unsetenv("CREDENTIALS_DIRECTORY");
    if (!ReadSecret("db", value, reason) || value != "second") return 10;
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", home.c_str(), 1);
    if (UserSecretsFolder() != home + "/.config/zeljob/secrets") return 11;
    if (ReadSecret("nothing", value, reason)) return 12;
    if (reason != "the secret \"nothing\" is not in " + home + "/.config/zeljob/secrets") return 13;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(SecretStoreTest, MissingSecretNamesBothPlaces) {
  std::string value, reason;
  EXPECT_FALSE(ReadSecret("absent", value, reason));
  EXPECT_NE(reason.find("the secret \"absent\" is in neither " + creds_ +
                        " (CREDENTIALS_DIRECTORY) nor " + UserSecretsFolder()),
            std::string::npos)
      << reason;
}

}  // namespace
}  // namespace zeljob
