#pragma once
// For tests: values written as JSON text, and GoogleTest printing a value as its text instead of its bytes.
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline void PrintTo(const BrowserProgramJSONValue& value, std::ostream* out) {
  *out << encodedData(value).value_or("<non-finite number>");
}

// The value of a JSON text the test writes; a text that does not decode fails the test.
inline BrowserProgramJSONValue testJSON(std::string_view text) {
  auto value = decodeBrowserProgramJSON(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(BrowserProgramJSONValue());
}

}  // namespace browser_provider
