#include "browser_provider/values/identifier/bounded_identifier.hpp"

#include <gtest/gtest.h>

#include <string>

namespace browser_provider {
namespace {

TEST(BrowserBoundedIdentifierRule, AcceptsOneToTheLimitOfBytesWithoutNul) {
  const std::string atLimit(kBoundedIdentifierBytes, 'a');
  // 512 two-byte characters are 1,024 bytes; one more is over although it is 513 characters.
  std::string twoByteAtLimit;
  for (int i = 0; i < 512; ++i) twoByteAtLimit += "\xC3\xA9";
  struct Case {
    std::string text;
    bool accepted;
  } const cases[] = {
      {"a", true},
      {atLimit, true},
      {atLimit + "a", false},
      {twoByteAtLimit, true},
      {twoByteAtLimit + "\xC3\xA9", false},
      {"", false},
      {std::string("a\0b", 3), false},
      {std::string("\0", 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isBoundedIdentifier(c.text), c.accepted) << c.text.size();
    EXPECT_EQ(boundedIdentifierText(foundation::Json(c.text)) != nullptr, c.accepted) << c.text.size();
  }
}

TEST(BrowserBoundedIdentifierRule, OnlyAJSONStringCanBeOne) {
  for (const foundation::Json& value : {foundation::Json(7), foundation::Json(nullptr), foundation::Json(true),
                                        foundation::Json(foundation::JsonArray{foundation::Json("a")})}) {
    EXPECT_EQ(boundedIdentifierText(value), nullptr);
  }
}

}  // namespace
}  // namespace browser_provider
