// Where a text names secrets, and the text with their values in place: only well-formed
// placeholders count, everything else stays as written.
#include "model/secret_reference.h"

#include <gtest/gtest.h>

namespace zeljob {
namespace {

// A name of dots alone, an empty one or one with a slash or a blank makes no placeholder, and the
// text stays. In "${secret:${secret:x}}" the outer one fails at the second "$", yet the inner one
// is still found.
TEST(SecretReference, OnlyWellFormedPlaceholdersAreReplaced) {
  const struct {
    const char* text;
    std::vector<std::string> names;
    const char* replaced;
  } cases[] = {
      {"-pswd ${secret:db}", {"db"}, "-pswd <db>"},
      {"-pswd=${secret:Db_1.x-y}x", {"Db_1.x-y"}, "-pswd=<Db_1.x-y>x"},
      {"${secret:a}${secret:b}${secret:a}", {"a", "b"}, "<a><b><a>"},
      {"${secret:}", {}, "${secret:}"},
      {"${secret:..}", {}, "${secret:..}"},
      {"${secret:.}", {}, "${secret:.}"},
      {"${secret:a/b}", {}, "${secret:a/b}"},
      {"${secret:a b}", {}, "${secret:a b}"},
      {"${secret:open", {}, "${secret:open"},
      {"${secret:${secret:x}}", {"x"}, "${secret:<x>}"},
      {"$secret:x} ${SECRET:x}", {}, "$secret:x} ${SECRET:x}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Names are listed once, in the order they first appear, while the replacement below is made
    // at both places of "a".
    EXPECT_EQ(SecretNamesIn(c.text), c.names);
    EXPECT_EQ(ReplaceSecrets(c.text, [](const std::string& n) { return "<" + n + ">"; }),
              c.replaced);
  }
}

TEST(SecretReference, EveryNameMakesOneVariableName) {
  // Each byte of the name becomes two upper-case hex digits, "d" 64 and "b" 62, so different names
  // cannot share a variable and a "-" or "." does no harm.
  EXPECT_EQ(SecretVariable("db"), "ZELJOB_SECRET_VALUE_6462");
  EXPECT_EQ(SecretVariable("a-b.c_"), "ZELJOB_SECRET_VALUE_612D622E635F");
  EXPECT_EQ(SecretPlaceholder("db"), "${secret:db}");
}

}  // namespace
}  // namespace zeljob
