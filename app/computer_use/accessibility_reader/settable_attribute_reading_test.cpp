#include "app/computer_use/accessibility_reader/settable_attribute_reading.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"

namespace wayfern {
namespace {

using ValueType = ComputerAccessibilityValueType;
using Settable = ComputerAccessibilitySettableAttribute;
using Records = std::vector<Settable>;

constexpr std::int64_t kNoValue = -25212;

TEST(SettableAttributeRecord, TypesAndStatusesFollowTheReadAndTheName) {
  using Value = platform::AccessibilityValue;
  using Error = platform::AccessibilityError;
  struct Case {
    std::string name;
    std::int32_t status;
    std::optional<Value> value;
    Settable expected;
  };
  const Case cases[] = {
      {"AXValue", 0, Value::string("hi"), {"AXValue", ValueType::string, "available", "string", std::nullopt}},
      {"AXSize", -25212, std::nullopt, {"AXSize", ValueType::size, "noValue", std::nullopt, kNoValue}},
      {"AXFocused", -25205, std::nullopt, {"AXFocused", ValueType::boolean, "attributeUnsupported", std::nullopt, -25205}},
      {"AXValue", -25204, std::nullopt, {"AXValue", ValueType::unknown, "readFailed", std::nullopt, -25204}},
      // A success without a value has no value; an error value is the read's failure.
      {"AXPosition", 0, std::nullopt, {"AXPosition", ValueType::point, "noValue", std::nullopt, 0}},
      {"AXSelectedTextRange", 0, Value::error(Error::cannotComplete),
       {"AXSelectedTextRange", ValueType::range, "readFailed", std::nullopt, -25204}},
      {"AXSelectedTextRanges", 0, Value::array({}), {"AXSelectedTextRanges", ValueType::ranges, "available", "array", std::nullopt}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(makeSettableAttribute(c.name, c.status, c.value), c.expected) << c.name << " " << c.status;
  }
  for (const auto* name : {"AXMinimized", "AXFullScreen", "AXFrontmost"}) {
    EXPECT_EQ(expectedAccessibilityValueType(name), ValueType::boolean) << name;
  }
  EXPECT_EQ(expectedAccessibilityValueType("AXTitle"), std::nullopt);
}

class SettableAttributeReadingTest : public ReaderFixture {
 protected:
  SettableAttributeReadingTest() {
    field = element("AXTextField");
    accessibility.setAttribute(field, "AXValue", Value::string("hello"), true);
    accessibility.setAttribute(field, "AXTitle", Value::string("Name"));
  }
  Element field;
};

TEST_F(SettableAttributeReadingTest, OnlySettableAttributesComeInNameOrder) {
  accessibility.setAttribute(field, "AXFocused", Value::boolean(false), true);
  accessibility.setAttributeError(field, "AXSize", Error::noValue);
  accessibility.setSettable(field, "AXSize", true);
  accessibility.setAttribute(field, "AXSelectedTextRanges", Value::array({}), true);
  const auto read = readSettableAttributes(plainReader(), field);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (Records{{"AXFocused", ValueType::boolean, "available", "boolean", std::nullopt},
                            {"AXSelectedTextRanges", ValueType::ranges, "available", "array", std::nullopt},
                            {"AXSize", ValueType::size, "noValue", std::nullopt, kNoValue},
                            {"AXValue", ValueType::string, "available", "string", std::nullopt}}));
}

TEST_F(SettableAttributeReadingTest, SettabilityFailuresAreSkippedRecordedOrFail) {
  struct Case {
    Error code;
    bool skippedPlainly;  // left out without diagnostics too
  };
  const Case cases[] = {{Error::noValue, true},         {Error::notImplemented, true}, {Error::actionUnsupported, true},
                        {Error::attributeUnsupported, true}, {Error::failure, true},  {Error::cannotComplete, false},
                        {Error::invalidUIElement, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::accessibilityStatus(c.code));
    // The first attribute asked ("AXRole") fails; "AXValue" still reads.
    accessibility.failNextCalls(Call::isAttributeSettable, c.code);
    const auto plain = readSettableAttributes(plainReader(), field);
    if (c.skippedPlainly) {
      EXPECT_EQ(plain.value_or(Records{}).size(), 1u);
    } else {
      EXPECT_EQ(plain, std::unexpected(readFailed(Attribute::settableAttributes, AccessibilityFailureCode::fromStatus(platform::accessibilityStatus(c.code)))));
    }
    accessibility.failNextCalls(Call::isAttributeSettable, c.code);
    const auto observed = readSettableAttributes(observingReader(), field);
    ASSERT_TRUE(observed);
    EXPECT_EQ(observed->size(), 1u);
  }
  // A disabled interface fails in both modes.
  accessibility.failNextCalls(Call::isAttributeSettable, Error::apiDisabled);
  EXPECT_EQ(readSettableAttributes(observingReader(), field),
            std::unexpected(readFailed(Attribute::settableAttributes, AccessibilityFailureCode::Case::apiDisabled)));
}

TEST_F(SettableAttributeReadingTest, NameListFailuresAndTheDeadline) {
  accessibility.failNextCalls(Call::copyAttributeNames, Error::cannotComplete);
  EXPECT_EQ(readSettableAttributes(plainReader(), field),
            std::unexpected(readFailed(Attribute::attributeNames, AccessibilityFailureCode::Case::cannotComplete)));
  accessibility.failNextCalls(Call::copyAttributeNames, Error::cannotComplete);
  EXPECT_EQ(readSettableAttributes(observingReader(), field), InspectResult<Records>(Records{}));
  accessibility.failNextCalls(Call::copyAttributeNames, Error::apiDisabled);
  EXPECT_EQ(readSettableAttributes(observingReader(), field),
            std::unexpected(readFailed(Attribute::attributeNames, AccessibilityFailureCode::Case::apiDisabled)));

  // A disabled interface on the value read is a permission failure, not a record.
  accessibility.setAttributeError(field, "AXValue", Error::apiDisabled);
  EXPECT_EQ(readSettableAttributes(plainReader(), field),
            std::unexpected(Failure(Failure::Case::accessibilityPermissionDenied, kWindow)));

  const auto reader = plainReader(std::chrono::seconds(1));
  clock.advance(std::chrono::seconds(1));
  const auto asked = accessibility.callCount(Call::copyAttributeNames);
  EXPECT_EQ(readSettableAttributes(reader, field), std::unexpected(Failure(Failure::Case::deadlineExceeded, kWindow)));
  EXPECT_EQ(accessibility.callCount(Call::copyAttributeNames), asked);
}

}  // namespace
}  // namespace wayfern
