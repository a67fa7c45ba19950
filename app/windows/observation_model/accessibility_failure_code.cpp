#include "app/windows/observation_model/accessibility_failure_code.hpp"

#include <cstddef>

namespace wayfern {

namespace {

using Case = AccessibilityFailureCode::Case;

// The named cases hold the consecutive statuses from kFirstStatus downwards, in declaration order.
constexpr std::int32_t kFirstStatus = -25200;
constexpr std::size_t kNamedCaseCount = foundation::caseCount<Case> - 1;  // all but `unknown`
constexpr std::int32_t kLastStatus = kFirstStatus - static_cast<std::int32_t>(kNamedCaseCount) + 1;

static_assert(static_cast<std::size_t>(Case::notEnoughPrecision) == kNamedCaseCount);

}  // namespace

AccessibilityFailureCode AccessibilityFailureCode::fromStatus(std::int32_t status) {
  if (status > kFirstStatus || status < kLastStatus) return unknown(status);
  return AccessibilityFailureCode(static_cast<Case>(kFirstStatus - status + 1));
}

std::int32_t AccessibilityFailureCode::status() const {
  if (kind_ == Case::unknown) return unknownStatus_;
  return kFirstStatus - static_cast<std::int32_t>(kind_) + 1;
}

std::string_view accessibilityErrorName(const AccessibilityFailureCode& code) {
  return foundation::caseName(code.kind());
}

}  // namespace wayfern
