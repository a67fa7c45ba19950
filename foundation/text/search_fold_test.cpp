#include "foundation/text/search_fold.hpp"

#include <gtest/gtest.h>

namespace foundation::text {
namespace {

TEST(SearchFoldTest, CaseAccentsAndWidthFoldAlike) {
  const std::pair<const char*, const char*> cases[] = {
      {"\xC3\x89mile", "emile"},                                      // É
      {"E\xCC\x81MILE", "emile"},                                     // E + combining acute
      {"\xEF\xBD\x85\xEF\xBD\x8D\xEF\xBD\x89\xEF\xBD\x8C\xEF\xBD\x85", "emile"},  // full-width
      {"Stra\xC3\x9F" "e", "strasse"},                                // full case folding
      {"A\xE3\x80\x80" "B", "a b"},                                   // ideographic space
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},        // no case, unchanged
      {"", ""},
  };
  for (const auto& [text, folded] : cases) EXPECT_EQ(searchFold(text), folded) << text;
}

}  // namespace
}  // namespace foundation::text
