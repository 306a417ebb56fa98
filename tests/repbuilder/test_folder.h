// A fresh temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/test_files.h"

namespace zeljob::repbuilder::testing {

class TestFolder : public zeljob::test::TempDir {
 public:
  std::string Write(const std::string& name, const std::string& content) const {
    zeljob::test::WriteFile(File(name), content);
    return File(name);
  }
};

using zeljob::test::ReadFile;

}  // namespace zeljob::repbuilder::testing
