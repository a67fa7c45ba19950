#pragma once
// For tests: JSON text a test wrote itself, read into a value. Text that does not read fails the test and
// gives null, so a typo in a fixture shows as that failure rather than as a wrong result further on.
#include <gtest/gtest.h>

#include <string_view>

#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

inline foundation::Json parsedJson(std::string_view text) {
  auto json = foundation::readJson(text);
  EXPECT_TRUE(json.has_value()) << text;
  return json.value_or(foundation::Json{});
}

}  // namespace wayfern::testing
