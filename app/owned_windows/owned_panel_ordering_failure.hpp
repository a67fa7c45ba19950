#pragma once
// Why a panel could not be stacked directly above another window: the panel is closed, the window
// number is 0, the X server knows no such window (it just closed), or the server refused the restack
// (its X error code).
#include <cstdint>
#include <variant>

#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define OWNED_PANEL_ORDERING_FAILURE_CASES \
  ((panelClosed))((invalidTargetWindow))((targetMissing, std::uint32_t))((orderRejected, std::uint8_t))

class OwnedPanelOrderingFailure {
 public:
  using Payload = std::variant<std::monostate, std::uint32_t, std::uint8_t>;
  FOUNDATION_FAILURE_CASES(OwnedPanelOrderingFailure, OWNED_PANEL_ORDERING_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
