#pragma once
// Why proving that a target window is still present, or closed, failed.
#include <cstdint>
#include <string_view>

#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerTargetWindowLivenessFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, queryUnavailable, recordInvalid, closureConfirmationUnavailable,
                               closureAccessibilityPermissionDenied, closureAccessibilityQueryUnavailable,
                               closureAccessibilityEnumerationIncomplete, closureAccessibilityAmbiguous, cancelled,
                               identityMismatch);
  Case kind = Case::queryUnavailable;
  WindowIdentity identity;          // the window the check was about (the expected one for identityMismatch)
  std::int64_t count = 0;           // closureAccessibilityAmbiguous
  std::int32_t actualProcessID = 0;  // identityMismatch

  std::string_view code() const;
  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerTargetWindowLivenessFailure&, const ComputerTargetWindowLivenessFailure&) = default;
};

}  // namespace wayfern
