#include "app/shared_values/corvane_service_environment.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(CorvaneServiceEnvironment, ReadsOnlyTheExactRawValues) {
  const std::pair<const char*, std::optional<CorvaneServiceEnvironment>> cases[] = {
      {"development", CorvaneServiceEnvironment::development},
      {"production", CorvaneServiceEnvironment::production},
      {"Production", std::nullopt},
      {"prod", std::nullopt},
      {"production\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(corvaneServiceEnvironmentFromRawValue(text), expected) << text;
    if (expected) {
      EXPECT_EQ(rawValue(*expected), text);
    }
  }
}

}  // namespace
}  // namespace wayfern
