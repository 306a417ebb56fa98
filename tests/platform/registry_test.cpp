/*
 * Tests registry lookups against real files in the .reg text format. A test puts the file's bytes
 * together, names the file in ZELJOB_REGISTRY and then asks for a single value, or for the tools
 * folder that two linked values lead to. The variable is the state the tests share, and it changes
 * between lookups within one process, so the expected results hold only if a lookup follows its
 * current setting. Failed lookups are expected to give empty text, or "/" for the tools folder.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/registry_file.h"
#include "support/process_test_support.h"

namespace zeljob {
namespace {

// The header decides how hex(1) bytes are read: as UTF-16 under this one, as single bytes under
// REGEDIT4. Its line breaks are CRLF while many cases go on with bare LF, so both kinds meet in
// one file.
const std::string kV5 = "Windows Registry Editor Version 5.00\r\n\r\n";
const std::string kKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\Test]\r\n";
// The key of kKey without root and brackets; the two must be changed together, or lookups expected
// to succeed miss.
const std::string kSubKey = "SOFTWARE\\Varo\\Test";

// Points ZELJOB_REGISTRY at a file of the test's own for as long as it lives.
class RegistryFixture {
 public:
  explicit RegistryFixture(const std::string& bytes) {
    test::WriteFile(path_, bytes);
    setenv("ZELJOB_REGISTRY", path_.c_str(), 1);
  }
  // Unsets the variable and does not put back an earlier value, so two fixtures must not be alive
  // at once.
  ~RegistryFixture() { unsetenv("ZELJOB_REGISTRY"); }

 private:
  // Declared before path_, whose initializer calls dir_.File(); members are initialized in this
  // order.
  test::TempDir dir_;
  std::string path_ = dir_.File("registry.reg");
};

// Each input byte becomes one code unit with a zero high byte, so the input has to be Latin-1 and
// not UTF-8: E9 becomes E9 00, which is é, while C3 A9 would become two characters.
std::string Utf16Le(const std::string& ascii_or_latin) {
  std::string out = "\xFF\xFE";
  for (unsigned char c : ascii_or_latin) {
    out.push_back(static_cast<char>(c));
    out.push_back('\0');
  }
  return out;
}

// One file and one lookup in it. An empty expected text stands for a missing value, another type
// and an unreadable file alike, since the result does not tell them apart.
struct ValueCase {
  const char* what;
  std::string file;
  std::string sub_key;
  std::string name;
  std::string expected;
};

class ReadValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ReadValueTest, GivesTheTextTheRegistryWould) {
  RegistryFixture fixture(GetParam().file);
  EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE_KEY, GetParam().sub_key, GetParam().name),
            GetParam().expected);
}

std::string Repeat(char c, std::size_t n) {
  return std::string(n, c);
}

// Numbers come back as &h and upper-case hex without leading zeros: 0000000a gives &hA, and the
// little-endian bytes 1f,2e,00,00 give &h2E1F. The length limit is 1024 bytes with the closing NUL
// counted, so a quoted string of 1023 characters fits and one of 1024 does not, while 1024 raw
// bytes without a NUL fit.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadValueTest,
    testing::Values(
        ValueCase{"string", kV5 + kKey + "\"Path\"=\"/opt/varo/utils/\"\r\n", kSubKey, "Path",
                  "/opt/varo/utils/"},
        ValueCase{"escapes",
                  kV5 + kKey +
                      R"("P"="a\\b \"q\" c\d")"
                      "\n",
                  kSubKey, "P", R"(a\b "q" c\d)"},
        ValueCase{
            "names ignore case",
            kV5 + "[hkey_local_machine\\software\\VARO\\test]\n" + "\"CURRENT version\"=\"3.1\"\n",
            kSubKey, "Current Version", "3.1"},
        ValueCase{"dword", kV5 + kKey + "\"D\"=dword:0000000a\n", kSubKey, "D", "&hA"},
        ValueCase{"dword zero", kV5 + kKey + "\"D\"=dword:00000000\n", kSubKey, "D", "&h0"},
        ValueCase{"dword max", kV5 + kKey + "\"D\"=dword:ffffffff\n", kSubKey, "D", "&hFFFFFFFF"},
        ValueCase{"dword as hex(4)", kV5 + kKey + "\"D\"=hex(4):1f,2e,00,00\n", kSubKey, "D",
                  "&h2E1F"},
        ValueCase{"broken dword", kV5 + kKey + "\"D\"=dword:12x4\n", kSubKey, "D", ""},
        ValueCase{"REGEDIT4 hex(1) with NUL", "REGEDIT4\n\n" + kKey + "\"S\"=hex(1):41,42,00\n",
                  kSubKey, "S", "AB"},
        ValueCase{"REGEDIT4 hex(1) without NUL keeps its last character",
                  "REGEDIT4\n\n" + kKey + "\"S\"=hex(1):41,42,43\n", kSubKey, "S", "ABC"},
        ValueCase{"version 5 hex(1) is UTF-16",
                  kV5 + kKey + "\"S\"=hex(1):2f,00,e9,00,2f,00,00,00\n", kSubKey, "S",
                  "/\xC3\xA9/"},
        ValueCase{"continuation lines",
                  kV5 + kKey + "\"S\"=hex(1):2f,00,6f,00,\\\r\n  70,00,74,00,\\\n  2f,00,00,00\r\n",
                  kSubKey, "S", "/opt/"},
        ValueCase{"expand string is another type", kV5 + kKey + "\"E\"=hex(2):25,00,50,00,00,00\n",
                  kSubKey, "E", ""},
        ValueCase{"binary is another type", kV5 + kKey + "\"B\"=hex:01,02\n", kSubKey, "B", ""},
        ValueCase{"default value", kV5 + kKey + "@=\"dflt\"\n", kSubKey, "", "dflt"},
        ValueCase{"1023 bytes fit", kV5 + kKey + "\"L\"=\"" + Repeat('x', 1023) + "\"\n", kSubKey,
                  "L", Repeat('x', 1023)},
        ValueCase{"1024 bytes do not", kV5 + kKey + "\"L\"=\"" + Repeat('x', 1024) + "\"\n",
                  kSubKey, "L", ""},
        ValueCase{"1024 raw bytes without NUL fit",
                  "REGEDIT4\n" + kKey + "\"L\"=hex(1):" +
                      [] {
                        std::string list;
                        // The first entry goes without a comma, giving 41,41 and so on, 1024 bytes
                        // of 'A' with no 00 at the end.
                        for (int i = 0; i < 1024; ++i) list += i ? ",41" : "41";
                        return list;
                      }() +
                      "\n",
                  kSubKey, "L", Repeat('A', 1024)},
        ValueCase{"comments and blank lines",
                  kV5 + "; installed by setup\n\n" + kKey + "; the folder\n\"P\"=\"/x/\"\n",
                  kSubKey, "P", "/x/"},
        ValueCase{"later value wins, removed value is gone",
                  kV5 + kKey + "\"A\"=\"1\"\n\"A\"=\"2\"\n\"B\"=\"x\"\n" + kKey + "\"B\"=-\n",
                  kSubKey, "A", "2"},
        ValueCase{"removed value", kV5 + kKey + "\"B\"=\"x\"\n\"B\"=-\n", kSubKey, "B", ""},
        ValueCase{"removed key",
                  kV5 + kKey + "\"B\"=\"x\"\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo]\n", kSubKey, "B",
                  ""},
        ValueCase{"value of another key", kV5 + kKey + "\"P\"=\"x\"\n", "SOFTWARE\\Varo", "P", ""},
        ValueCase{"doubled backslash names no key", kV5 + kKey + "\"P\"=\"x\"\n",
                  "SOFTWARE\\Varo\\\\Test", "P", ""},
        ValueCase{"missing value", kV5 + kKey + "\"P\"=\"x\"\n", kSubKey, "Q", ""},
        ValueCase{"unterminated string", kV5 + kKey + "\"P\"=\"x\n", kSubKey, "P", ""},
        ValueCase{"no header", kKey + "\"P\"=\"x\"\n", kSubKey, "P", ""},
        ValueCase{"wrong header", "Windows Registry Editor Version 4.00\n" + kKey + "\"P\"=\"x\"\n",
                  kSubKey, "P", ""},
        ValueCase{"empty file", "", kSubKey, "P", ""},
        ValueCase{"UTF-8 with BOM", "\xEF\xBB\xBF" + kV5 + kKey + "\"P\"=\"/t\xC3\xA9/\"\n",
                  kSubKey, "P", "/t\xC3\xA9/"},
        ValueCase{"UTF-16LE with BOM", Utf16Le(kV5 + kKey + "\"P\"=\"/t\xE9/\"\r\n"), kSubKey, "P",
                  "/t\xC3\xA9/"},
        ValueCase{"UTF-16 without BOM is unreadable",
                  Utf16Le(kV5 + kKey + "\"P\"=\"x\"\r\n").substr(2), kSubKey, "P", ""}),
    [](const testing::TestParamInfo<ValueCase>& info) {
      // Test names may hold only letters, digits and underscores, so "dword as hex(4)" becomes
      // dword_as_hex_4_. Labels must still differ after this, as duplicate names are rejected.
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
      return name;
    });

TEST(ReadRegistryValue, OtherRootsAndMissingFileGiveEmptyText) {
  // P does exist under HKEY_LOCAL_MACHINE, so the first two empty answers come from the root asked
  // for and not from a missing value.
  RegistryFixture fixture(kV5 + kKey + "\"P\"=\"x\"\n");
  EXPECT_EQ(ReadRegistryValue(0x80000001u, kSubKey, "P"), "");
  EXPECT_EQ(ReadRegistryValue(0x12345678u, kSubKey, "P"), "");
  setenv("ZELJOB_REGISTRY", "/nonexistent/zeljob/registry.reg", 1);
  EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE_KEY, kSubKey, "P"), "");
  setenv("ZELJOB_REGISTRY", "/tmp", 1);  // a folder, not a file
  EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE_KEY, kSubKey, "P"), "");
}

// The file is read up to its bound and no further: a longer one (here padded with a comment)
// reads as no registry at all.
TEST(ReadRegistryValue, FileBeyondItsBoundIsNotRead) {
  // The value stands before the padding, so a reader that merely cut the file at its bound would
  // still find "x" and fail the test. The closing semicolon turns the padding into a comment.
  const std::string head = kV5 + kKey + "\"P\"=\"x\"\r\n;";
  for (std::size_t size : {kMaxRegistryFileBytes, kMaxRegistryFileBytes + 1}) {
    // Subtracting the head and the two bytes of the final CRLF makes the file exactly `size` bytes
    // long. The bound must be at least head.size() + 2, or the unsigned subtraction wraps.
    RegistryFixture fixture(head + std::string(size - head.size() - 2, 'c') + "\r\n");
    EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE_KEY, kSubKey, "P"),
              size <= kMaxRegistryFileBytes ? "x" : "")
        << size;
  }
}

// The two lines are complete .reg lines, so an empty one leaves its value out altogether.
struct UtilsCase {
  std::string version_line;
  std::string install_key;
  std::string path_line;
  std::string expected;
};

class UtilsPathTest : public testing::TestWithParam<UtilsCase> {};

TEST_P(UtilsPathTest, FindsTheToolsFolder) {
  const UtilsCase& c = GetParam();
  // The version read from the first key has to equal install_key for the second key to be found.
  RegistryFixture fixture(kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\VaroNexa\\Version Info]\n" +
                          c.version_line + "\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\VaroNexa\\" +
                          c.install_key + "\\Install Info]\n" + c.path_line + "\n");
  EXPECT_EQ(GetUtilsPath(), c.expected);
}

// A missing final slash is added, and a failed lookup gives "/", the same as an empty folder. A
// dword version is used in its text form, so 00000007 leads to the key named &h7.
INSTANTIATE_TEST_SUITE_P(
    Folders, UtilsPathTest,
    testing::Values(
        UtilsCase{"\"Current Version\"=\"4.2\"", "4.2", "\"Nexa_utils_path\"=\"/opt/nexa/utils/\"",
                  "/opt/nexa/utils/"},
        UtilsCase{"\"Current Version\"=\"4.2\"", "4.2", "\"Nexa_utils_path\"=\"/opt/nexa/utils\"",
                  "/opt/nexa/utils/"},
        UtilsCase{"\"Current Version\"=\"4.2\"", "4.2", "\"Nexa_utils_path\"=\"\"", "/"},
        UtilsCase{"\"Current Version\"=\"4.2\"", "4.3", "\"Nexa_utils_path\"=\"/opt/x\"", "/"},
        UtilsCase{"\"Current Version\"=dword:00000007", "&h7", "\"Nexa_utils_path\"=\"/v7\"",
                  "/v7/"},
        // An empty version gives a key path with two backslashes in a row: no such key.
        UtilsCase{"\"Current Version\"=\"\"", "4.2", "\"Nexa_utils_path\"=\"/opt/x/\"", "/"},
        UtilsCase{"", "4.2", "\"Nexa_utils_path\"=\"/opt/x/\"", "/"}),
    [](const testing::TestParamInfo<UtilsCase>& info) {
      return "case" + std::to_string(info.index);
    });

TEST(GetUtilsPath, BuildTreeRegistryNamesTheBuildToolsFolder) {
  setenv("ZELJOB_REGISTRY", ZELJOB_BUILD_REGISTRY, 1);
  // The folder macro must come without a final slash, as one is added here. EXPECT_EQ carries on
  // after a failure, so the variable is still unset below; an ASSERT would leave it to later
  // tests.
  EXPECT_EQ(GetUtilsPath(), std::string(ZELJOB_BUILD_TOOLS_DIR) + "/");
  unsetenv("ZELJOB_REGISTRY");
}

}  // namespace
}  // namespace zeljob
