#include "foundation/text/text_order.hpp"

#include <gtest/gtest.h>

#include "foundation/text/utf8.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace foundation::text {
namespace {

TEST(TextOrderTest, CodePointOrderComparesComposedFormsCaseSensitively) {
  struct Case {
    std::string a, b;
    bool less;
  };
  const Case cases[] = {
      {"Alpha", "alpha", true},        // capitals come first
      {"alpha", "beta", true},
      {"e\xCC\x81", "\xC3\xA9", false},  // decomposed and composed "é" are the same text
      {"\xC3\xA9", "e\xCC\x81", false},
      {"\xC3\xA9", "f", false},        // é (U+00E9) after every ASCII letter
      {"z", "\xC3\xA9", true},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(codePointLessAfterComposition(test.a, test.b), test.less) << test.a << " < " << test.b;
  }
  EXPECT_EQ(composedForm("e\xCC\x81"), "\xC3\xA9");
}

TEST(TextOrderTest, CaseInsensitiveCollationOfAPinnedLocaleIgnoresCaseButNotAccents) {
  const CaseInsensitiveCollation collation("en_US");
  EXPECT_EQ(collation.compare("Alpha", "alpha"), 0);
  EXPECT_LT(collation.compare("alpha", "Beta"), 0);
  EXPECT_LT(collation.compare("resume", "r\xC3\xA9sum\xC3\xA9"), 0);
  EXPECT_NE(collation.compare("resume", "r\xC3\xA9sum\xC3\xA9"), 0);
  std::vector<std::string> names{"beta", "Alpha", "\xC3\xA9t\xC3\xA9", "alpha", "Zulu"};
  std::stable_sort(names.begin(), names.end(), [&](const auto& a, const auto& b) { return collation.less(a, b); });
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta", "\xC3\xA9t\xC3\xA9", "Zulu"}));
}

}  // namespace
}  // namespace foundation::text
