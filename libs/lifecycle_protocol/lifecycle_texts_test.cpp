#include "libs/lifecycle_protocol/lifecycle_texts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lifecycle_protocol {
namespace {

TEST(LifecycleTexts, ReportableTextIsShortWellFormedAndFreeOfControls) {
  const struct {
    std::string text;
    bool reportable;
  } cases[] = {
      {"argumentsInvalid", true},
      {std::string(256, 'a'), true},
      {std::string(257, 'a'), false},
      {"", false},
      {"a\nb", false},
      {"tab\there", false},
      {"del\x7f", false},
      {"caf\xc3\xa9 \xe2\x80\xa8", true},  // scalars from U+0080 up, a line separator among them
      {"\xc3", false},                     // not UTF-8
      {std::string(254, 'a') + "\xc3\xa9", true},
      {std::string(255, 'a') + "\xc3\xa9", false},  // 257 bytes
  };
  for (const auto& testCase : cases) EXPECT_EQ(isReportableText(testCase.text), testCase.reportable) << testCase.text;
}

TEST(LifecycleTexts, CanonicalUUIDTextAndLowercaseHex) {
  EXPECT_TRUE(isCanonicalUUIDText("0f8e4c1a-5b7d-4e2f-9a3c-6d1b2e3f4a5b"));
  EXPECT_TRUE(isCanonicalUUIDText("0F8E4C1A-5B7D-4E2F-9A3C-6D1B2E3F4A5B"));
  EXPECT_FALSE(isCanonicalUUIDText("{0f8e4c1a-5b7d-4e2f-9a3c-6d1b2e3f4a5b}"));
  EXPECT_FALSE(isCanonicalUUIDText("0f8e4c1a5b7d4e2f9a3c6d1b2e3f4a5b"));
  EXPECT_FALSE(isCanonicalUUIDText("0f8e4c1a-5b7d-4e2f-9a3c-6d1b2e3f4a5g"));
  EXPECT_TRUE(isLowercaseHexText(""));
  EXPECT_TRUE(isLowercaseHexText("0123456789abcdef"));
  EXPECT_FALSE(isLowercaseHexText("ABCDEF"));
  EXPECT_FALSE(isLowercaseHexText("g"));
}

}  // namespace
}  // namespace lifecycle_protocol
