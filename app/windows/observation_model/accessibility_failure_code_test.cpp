#include "app/windows/observation_model/accessibility_failure_code.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace wayfern {
namespace {

using Case = AccessibilityFailureCode::Case;

struct StatusCase {
  std::int32_t status;
  Case expected;
  std::string_view name;
};

TEST(AccessibilityFailureCode, ListedStatusesGiveTheirNamedCases) {
  const StatusCase cases[] = {
      {-25200, Case::failure, "failure"},
      {-25201, Case::illegalArgument, "illegalArgument"},
      {-25202, Case::invalidUIElement, "invalidUIElement"},
      {-25203, Case::invalidObserver, "invalidObserver"},
      {-25204, Case::cannotComplete, "cannotComplete"},
      {-25205, Case::attributeUnsupported, "attributeUnsupported"},
      {-25206, Case::actionUnsupported, "actionUnsupported"},
      {-25207, Case::notificationUnsupported, "notificationUnsupported"},
      {-25208, Case::notImplemented, "notImplemented"},
      {-25209, Case::notificationAlreadyRegistered, "notificationAlreadyRegistered"},
      {-25210, Case::notificationNotRegistered, "notificationNotRegistered"},
      {-25211, Case::apiDisabled, "apiDisabled"},
      {-25212, Case::noValue, "noValue"},
      {-25213, Case::parameterizedAttributeUnsupported, "parameterizedAttributeUnsupported"},
      {-25214, Case::notEnoughPrecision, "notEnoughPrecision"},
  };
  for (const auto& [status, expected, name] : cases) {
    SCOPED_TRACE(status);
    const auto code = AccessibilityFailureCode::fromStatus(status);
    EXPECT_EQ(code, expected);
    EXPECT_EQ(accessibilityErrorName(code), name);
    EXPECT_EQ(code.status(), status);
  }
}

TEST(AccessibilityFailureCode, EveryOtherStatusIsUnknownAndKeepsTheStatus) {
  const std::int32_t statuses[] = {0,      1,      -1,     -25199, -25215,
                                   25200,  std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()};
  for (const std::int32_t status : statuses) {
    SCOPED_TRACE(status);
    const auto code = AccessibilityFailureCode::fromStatus(status);
    EXPECT_EQ(code.kind(), Case::unknown);
    EXPECT_EQ(code.status(), status);
    EXPECT_EQ(code, AccessibilityFailureCode::unknown(status));
    EXPECT_EQ(accessibilityErrorName(code), "unknown");
  }
}

TEST(AccessibilityFailureCode, UnknownCodesCompareByTheirStatus) {
  EXPECT_NE(AccessibilityFailureCode::unknown(5), AccessibilityFailureCode::unknown(6));
  // An unknown code carrying a listed status is still a different value from the named case.
  EXPECT_NE(AccessibilityFailureCode::unknown(-25211), AccessibilityFailureCode(Case::apiDisabled));
  EXPECT_EQ(AccessibilityFailureCode(Case::unknown), AccessibilityFailureCode::fromStatus(0));
}

}  // namespace
}  // namespace wayfern
