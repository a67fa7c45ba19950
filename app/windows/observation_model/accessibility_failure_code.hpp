#pragma once
// Failure statuses of the accessibility client interface, and the stable names that computer-use
// results report for them.
#include <cstdint>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class AccessibilityFailureCode {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    unknown,  // any status the interface does not list; the status is kept
    failure,
    illegalArgument,
    invalidUIElement,
    invalidObserver,
    cannotComplete,
    attributeUnsupported,
    actionUnsupported,
    notificationUnsupported,
    notImplemented,
    notificationAlreadyRegistered,
    notificationNotRegistered,
    apiDisabled,
    noValue,
    parameterizedAttributeUnsupported,
    notEnoughPrecision
  );

  // Implicit, so a named case reads as itself: `code == Case::apiDisabled`. `Case::unknown` this way
  // carries the status 0.
  constexpr AccessibilityFailureCode(Case kind) : kind_(kind) {}
  static constexpr AccessibilityFailureCode unknown(std::int32_t status) {
    AccessibilityFailureCode code(Case::unknown);
    code.unknownStatus_ = status;
    return code;
  }
  // -25200 to -25214 give the named cases; every other status, success (0) included, is `unknown`.
  static AccessibilityFailureCode fromStatus(std::int32_t status);

  Case kind() const { return kind_; }
  // The interface's status: the listed value of a named case, the carried one of `unknown`.
  std::int32_t status() const;

  friend bool operator==(const AccessibilityFailureCode&, const AccessibilityFailureCode&) = default;

 private:
  Case kind_;
  std::int32_t unknownStatus_ = 0;
};

// The case name ("apiDisabled", ...); "unknown" whatever status an unknown code carries.
std::string_view accessibilityErrorName(const AccessibilityFailureCode& code);

}  // namespace wayfern
