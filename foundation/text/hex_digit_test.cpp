#include "foundation/text/hex_digit.hpp"

#include <gtest/gtest.h>

namespace foundation::text {
namespace {

TEST(HexDigit, ValuesOfBothCasesAndNothingElse) {
  struct Case {
    unsigned char byte;
    int value;
    bool lowercase;
  };
  const Case cases[] = {
      {'0', 0, true},   {'9', 9, true},    {'a', 10, true},  {'f', 15, true},  {'A', 10, false},
      {'F', 15, false}, {'g', -1, false},  {'G', -1, false}, {'/', -1, false}, {':', -1, false},
      {'@', -1, false}, {'`', -1, false},  {' ', -1, false}, {0, -1, false},   {0xB0, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hexDigitValue(c.byte), c.value) << static_cast<int>(c.byte);
    EXPECT_EQ(isLowercaseHexDigit(c.byte), c.lowercase) << static_cast<int>(c.byte);
  }
}

}  // namespace
}  // namespace foundation::text
