#include "native_host/protocol/semantic_version.hpp"

#include <gtest/gtest.h>

#include <string>

namespace native_host {
namespace {

TEST(SemanticVersion, AcceptsStrictVersionsAndYieldsTheirCore) {
  const struct {
    std::string text;
    SemanticVersion core;
  } cases[] = {
      {"1.0.0", {1, 0, 0}},
      {"0.0.0", {0, 0, 0}},
      {"2.0.0", {2, 0, 0}},
      {"1.2.3-rc.1", {1, 2, 3}},
      {"1.0.0-0", {1, 0, 0}},
      {"1.0.0-alpha-1.x", {1, 0, 0}},
      {"1.0.0+001.build-7", {1, 0, 0}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0}},
      {"9223372036854775807.0.1", {9223372036854775807, 0, 1}},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(parseSemanticVersion(testCase.text), testCase.core) << testCase.text;
  }
}

TEST(SemanticVersion, RefusesEverythingElse) {
  for (const std::string text :
       {"1.0", "1.0.0.0", "1..0", "01.0.0", "1.00.0", "", "v1.0.0", " 1.0.0", "1.0.0 ", "1.0.0-", "1.0.0+",
        "1.0.0-01", "1.0.0-a..b", "1.0.0+a+b", "1.0.0-\xc3\xa9", "-1.0.0", "+build", "99999999999999999999.0.0",
        "9223372036854775808.0.0", "1.0.-0", "1.0.+0"}) {
    EXPECT_EQ(parseSemanticVersion(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace native_host
