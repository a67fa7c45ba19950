#include "foundation/json/json_white_space.hpp"

#include <gtest/gtest.h>

#include <string>

namespace foundation {
namespace {

TEST(JsonWhiteSpace, SkipsTheFourJsonBytesOnly) {
  struct Case {
    std::string text;
    std::size_t from;
    std::size_t expected;
  };
  const Case cases[] = {
      {"", 0, 0},
      {" \t\r\n", 0, 4},
      {" \t\r\n{", 0, 4},
      {"{ \n}", 1, 3},
      {"{}", 0, 0},
      {"\v{", 0, 0},              // vertical tab, form feed and Unicode white space are no JSON white space
      {"\f{", 0, 0},
      {"\xC2\xA0{", 0, 0},        // no-break space
      {"\xE2\x80\xA8{", 0, 0},    // line separator
      {" ", 1, 1},                // at the end
      {" ", 5, 5},                // past the end
  };
  for (const auto& c : cases) EXPECT_EQ(skipJsonWhiteSpace(c.text, c.from), c.expected) << c.text << " from " << c.from;
  static_assert(skipJsonWhiteSpace("  x", 0) == 2);
}

}  // namespace
}  // namespace foundation
