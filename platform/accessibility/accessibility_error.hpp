#pragma once
// AccessibilityError: the status word of every accessibility client call. The named values are the
// client's whole vocabulary; a backend may still hand out any other status, which callers keep as an
// unknown code (see wayfern::AccessibilityFailureCode::fromStatus, which names these for the
// application).
#include <cstdint>

namespace platform {

enum class AccessibilityError : std::int32_t {
  success = 0,
  failure = -25200,
  illegalArgument = -25201,
  invalidUIElement = -25202,
  invalidObserver = -25203,
  cannotComplete = -25204,  // the target did not answer within the messaging time-out, or went away
  attributeUnsupported = -25205,
  actionUnsupported = -25206,
  notificationUnsupported = -25207,
  notImplemented = -25208,  // the call is not offered (a multiple-attribute read the target cannot do)
  notificationAlreadyRegistered = -25209,
  notificationNotRegistered = -25210,
  apiDisabled = -25211,  // this process may not use accessibility (no accessibility bus)
  noValue = -25212,
  parameterizedAttributeUnsupported = -25213,
  notEnoughPrecision = -25214,
};

constexpr std::int32_t accessibilityStatus(AccessibilityError error) { return static_cast<std::int32_t>(error); }

}  // namespace platform
