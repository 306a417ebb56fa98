#include "platform/registry_number.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

// Each value as the registry file holds it, read through a snapshot as the settings read it,
// then as a number from 1 to 1000.
TEST(RegistryWholeNumberTest, ReadsTextAndDwordsInRange) {
  struct Case {
    const char* data;  // after "=" in the registry file
    std::optional<std::int64_t> number;
  } cases[] = {
      {"\"7\"", 7},
      {"\" 12 \"", 12},
      {"\"\t12\t\"", 12},
      {"\"0001\"", 1},
      {"\"1000\"", 1000},
      {"dword:00000001", 1},
      {"dword:000003e8", 1000},
      {"\"&h3E8\"", 1000},  // a text typed the way a DWORD reads
      {"\"&h3e8\"", 1000},
      {"\"0\"", std::nullopt},
      {"dword:00000000", std::nullopt},
      {"\"1001\"", std::nullopt},
      {"dword:000003e9", std::nullopt},
      {"dword:ffffffff", std::nullopt},
      {"\"-1\"", std::nullopt},
      {"\"+5\"", std::nullopt},
      {"\"2.5\"", std::nullopt},
      {"\"1e2\"", std::nullopt},
      {"\"2 3\"", std::nullopt},
      {"\"two\"", std::nullopt},
      {"\" \"", std::nullopt},
      {"\"99999999999999999999999\"", std::nullopt},
      {"\"&h\"", std::nullopt},
      {"\"&h1g\"", std::nullopt},
      {"\"&hZZ\"", std::nullopt},
      {"\"&h 5\"", std::nullopt},
      {"\"&h-1\"", std::nullopt},
      {"\"&h0000000005\"", std::nullopt},  // more digits than a DWORD holds
      {"\"0x10\"", std::nullopt},
  };
  test::TempDir dir;
  const std::string path = dir.File("registry.reg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    test::WriteFile(path, std::string("Windows Registry Editor Version 5.00\n\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Test]\n"
                                      "\"Count\"=") +
                              c.data + "\n");
    ::setenv("ZELJOB_REGISTRY", path.c_str(), 1);
    const std::string value = RegistrySnapshot::Take().ReadValue(HKEY_LOCAL_MACHINE_KEY,
                                                                 "SOFTWARE\\ZelJob\\Test", "Count");
    ::unsetenv("ZELJOB_REGISTRY");
    ASSERT_FALSE(value.empty());
    EXPECT_EQ(RegistryWholeNumber(value, 1, 1000), c.number) << value;
  }
}

// The bounds themselves are in range; zero is a number like any other where the range has it.
TEST(RegistryWholeNumberTest, TheBoundsHold) {
  EXPECT_EQ(RegistryWholeNumber("0", 0, 3600), 0);
  EXPECT_EQ(RegistryWholeNumber("&h0", 0, 3600), 0);
  EXPECT_EQ(RegistryWholeNumber("3600", 0, 3600), 3600);
  EXPECT_EQ(RegistryWholeNumber("3601", 0, 3600), std::nullopt);
  EXPECT_EQ(RegistryWholeNumber("&hFFFFFFFF", 0, 0xFFFFFFFFll), 0xFFFFFFFFll);
  EXPECT_EQ(RegistryWholeNumber("", 0, 3600), std::nullopt);
}

}  // namespace
}  // namespace zeljob
