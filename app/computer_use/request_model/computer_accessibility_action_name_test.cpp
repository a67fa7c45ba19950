#include "app/computer_use/request_model/computer_accessibility_action_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wayfern {
namespace {

struct Expected {
  std::string modelValue;
  std::string nativeValue;
};

std::optional<Expected> described(const std::optional<ComputerAccessibilityActionName>& name) {
  if (!name) return std::nullopt;
  return Expected{name->modelValue(), name->nativeValue()};
}

bool operator==(const Expected& a, const Expected& b) {
  return a.modelValue == b.modelValue && a.nativeValue == b.nativeValue;
}

void PrintTo(const Expected& value, std::ostream* out) { *out << value.modelValue << " / " << value.nativeValue; }

TEST(ComputerAccessibilityActionName, ParsesEitherForm) {
  const std::pair<std::string, std::optional<Expected>> cases[] = {
      {"AXPress", Expected{"press", "AXPress"}},
      {"press", Expected{"press", "AXPress"}},
      {"Press", Expected{"press", "AXPress"}},
      {"show_menu2", Expected{"show_menu2", "AXShow_menu2"}},
      {"AXShowMenu", Expected{"showMenu", "AXShowMenu"}},
      {"p", Expected{"p", "AXP"}},
      {"AXP", Expected{"p", "AXP"}},
      // "AX" in front means the native form only, with no second reading as a model name.
      {"AXpress", std::nullopt},
      {"AX", std::nullopt},
      {"AX1", std::nullopt},
      {"", std::nullopt},
      {"2press", std::nullopt},
      {"_press", std::nullopt},
      {"press!", std::nullopt},
      {"show menu", std::nullopt},
      {"pr\xC3\xA9ss", std::nullopt},
      // Not the "AX" prefix, so a model name.
      {"Axpress", Expected{"axpress", "AXAxpress"}},
      {"aXPress", Expected{"aXPress", "AXAXPress"}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(described(ComputerAccessibilityActionName::parse(text)), expected) << text;
  }
}

TEST(ComputerAccessibilityActionName, StrippingAcceptsOnlyNativeNames) {
  EXPECT_EQ(described(strippedAccessibilityPrefix("AXRaise")), (Expected{"raise", "AXRaise"}));
  for (const char* text : {"press", "Press", "AXraise", "AX", "AXRai!se", "XAPress"}) {
    EXPECT_FALSE(strippedAccessibilityPrefix(text).has_value()) << text;
  }
}

TEST(ComputerAccessibilityActionName, ByteLengthLimits) {
  const std::string tail125(125, 'x');
  const std::pair<std::string, bool> nativeCases[] = {
      {"AXP", true},
      {"AXP" + tail125, true},         // 128 bytes
      {"AXP" + tail125 + "x", false},  // 129 bytes
  };
  for (const auto& [text, accepted] : nativeCases) {
    EXPECT_EQ(strippedAccessibilityPrefix(text).has_value(), accepted) << text.size();
    EXPECT_EQ(ComputerAccessibilityActionName::parse(text).has_value(), accepted) << text.size();
  }

  const std::string model126 = "p" + tail125;
  auto longest = ComputerAccessibilityActionName::parse(model126);
  ASSERT_TRUE(longest.has_value());
  EXPECT_EQ(longest->nativeValue(), "AXP" + tail125);
  EXPECT_EQ(longest->nativeValue().size(), 128u);
  EXPECT_FALSE(ComputerAccessibilityActionName::parse(model126 + "x").has_value());
  EXPECT_FALSE(ComputerAccessibilityActionName::parse("P" + tail125 + "x").has_value());
}

}  // namespace
}  // namespace wayfern
