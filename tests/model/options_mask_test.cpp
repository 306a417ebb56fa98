// The password masking rule shared by the grid and the job line dialog.
#include "model/options_mask.h"

#include <gtest/gtest.h>

namespace zeljob {
namespace {

struct MaskCase {
  const char* type;
  const char* options;
  const char* shown;
};

TEST(OptionsMask, ShowsUpToTheKeywordAndOneCharacter) {
  const MaskCase cases[] = {
      {"Run Varo Job (UNIX)", "-full -pswd secret -user x", "-full -pswd  ******"},
      {"Run Varo Job (UNIX)", "-full -PsWd secret", "-full -PsWd  ******"},
      {"Run Varo Job (UNIX)", "-pswd", "-pswd ******"},
      {"Run Varo Job (UNIX)", "-full -user x", "-full -user x"},
      {"Run Varo Job (UNIX)", "-pwd secret", "-pwd secret"},
      {"Run Varo Job (NT)", "-pswd secret", "-pswd secret"},
      {"Run Quillon script", "-pwd secret -pwd other", "-pwd  ******"},
      {"Run Quillon script", "-pswd secret", "-pswd secret"},
      {"Run Quillon script", "", ""},
      {"User Batchfile", "-pwd secret", "-pwd secret"},
      // The character after the keyword is a whole one, also when it takes several bytes.
      {"Run Varo Job (UNIX)", "-pswd\xC3\xA9secret", "-pswd\xC3\xA9 ******"},
      {"Run Quillon script", "-pwd\xE2\x82\xAC", "-pwd\xE2\x82\xAC ******"},
      // A named secret is shown as it is; a later password in the clear is still hidden.
      {"Run Varo Job (UNIX)", "-pswd ${secret:db} -full", "-pswd ${secret:db} -full"},
      {"Run Varo Job (UNIX)", "-PSWD=${secret:db}", "-PSWD=${secret:db}"},
      {"Run Varo Job (UNIX)", "-pswd${secret:db}", "-pswd${secret:db}"},
      {"Run Varo Job (UNIX)", "-pswd ${secret:db} -pswd clear", "-pswd ${secret:db} -pswd  ******"},
      {"Run Varo Job (UNIX)", "-pswd x${secret:db}", "-pswd  ******"},
      {"Run Varo Job (UNIX)", "-pswd ${secret:a b}", "-pswd  ******"},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(MaskedOptions(c.type, c.options), c.shown) << c.type << " / " << c.options;
    EXPECT_EQ(OptionsAreMasked(c.type, c.options), std::string(c.shown) != c.options);
  }
}

}  // namespace
}  // namespace zeljob
