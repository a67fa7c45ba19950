#include "platform/desktop/record_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

TEST(RecordValue, NumbersKeepTheirKindAndReadAsTheDecodersNeed) {
  struct Case {
    RecordValue value;
    bool number;
    bool boolean;
    std::optional<double> asDouble;
    std::optional<std::int64_t> asInteger;
    std::optional<std::int64_t> asExactInteger;
  };
  const Case cases[] = {
      {RecordValue::integer(12), true, false, 12.0, 12, 12},
      {RecordValue::real(12.0), true, false, 12.0, 12, 12},
      {RecordValue::real(12.5), true, false, 12.5, 12, std::nullopt},
      {RecordValue::real(-12.5), true, false, -12.5, -12, std::nullopt},
      {RecordValue::boolean(true), true, true, 1.0, 1, std::nullopt},
      {RecordValue::real(std::nan("")), true, false, std::nullopt, std::nullopt, std::nullopt},
      {RecordValue::real(9.3e18), true, false, 9.3e18, std::nullopt, std::nullopt},
      {RecordValue::real(-9223372036854775808.0), true, false, -9223372036854775808.0,
       std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
      {RecordValue::text("12"), false, false, std::nullopt, std::nullopt, std::nullopt},
      {RecordValue::dictionary({}), false, false, std::nullopt, std::nullopt, std::nullopt},
      {RecordValue::array({RecordValue::integer(1)}), false, false, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(testCase.value.isNumber(), testCase.number);
    EXPECT_EQ(testCase.value.isBoolean(), testCase.boolean);
    if (testCase.asDouble) {
      EXPECT_EQ(testCase.value.numberValue(), testCase.asDouble);
    } else if (testCase.value.isNumber()) {
      EXPECT_TRUE(std::isnan(*testCase.value.numberValue()));
    } else {
      EXPECT_FALSE(testCase.value.numberValue());
    }
    EXPECT_EQ(testCase.value.integerValue(), testCase.asInteger);
    EXPECT_EQ(testCase.value.exactInteger(), testCase.asExactInteger);
  }
}

TEST(RecordValue, BoundsConvertOnlyWhenAllFourMembersAreNumbers) {
  const DesktopRect rect{10, 20, 300, 400};
  EXPECT_EQ(rectFromBoundsRecord(boundsRecord(rect)), rect);
  EXPECT_EQ(rectFromBoundsRecord(RecordValue::dictionary({{"X", RecordValue::integer(1)},
                                                          {"Y", RecordValue::boolean(false)},
                                                          {"Width", RecordValue::integer(3)},
                                                          {"Height", RecordValue::integer(4)}})),
            (DesktopRect{1, 0, 3, 4}));
  EXPECT_FALSE(rectFromBoundsRecord(RecordValue::dictionary({{"X", RecordValue::integer(1)},
                                                             {"Y", RecordValue::integer(2)},
                                                             {"Width", RecordValue::text("3")},
                                                             {"Height", RecordValue::integer(4)}})));
  EXPECT_FALSE(rectFromBoundsRecord(RecordValue::dictionary({{"X", RecordValue::integer(1)}})));
  EXPECT_FALSE(rectFromBoundsRecord(RecordValue::integer(1)));
}

}  // namespace
}  // namespace platform
