#pragma once
// Whether the agent runtime can use a model route, and why not. A supported route carries no reason;
// an unsupported one carries exactly one (validation of the catalog enforces it).
#include <optional>

#include "foundation/json/json_record.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(WayfernAgentModelCompatibilityStatus, supported, unsupported);
FOUNDATION_NAMED_ENUM(WayfernAgentModelIncompatibilityReason, toolResultContinuationUnsupported, wireAPIUnsupported,
                      unverified);

struct WayfernAgentModelCompatibility {
  WayfernAgentModelCompatibilityStatus status = WayfernAgentModelCompatibilityStatus::supported;
  std::optional<WayfernAgentModelIncompatibilityReason> reason;

  static WayfernAgentModelCompatibility supported() { return {}; }
  friend bool operator==(const WayfernAgentModelCompatibility&, const WayfernAgentModelCompatibility&) = default;
};
FOUNDATION_JSON_RECORD(WayfernAgentModelCompatibility, status, reason)

foundation::Json toJSON(WayfernAgentModelCompatibilityStatus status);
foundation::Decoded<WayfernAgentModelCompatibilityStatus> fromJSON(
    const foundation::Json& json, foundation::JsonTag<WayfernAgentModelCompatibilityStatus>);
foundation::Json toJSON(WayfernAgentModelIncompatibilityReason reason);
foundation::Decoded<WayfernAgentModelIncompatibilityReason> fromJSON(
    const foundation::Json& json, foundation::JsonTag<WayfernAgentModelIncompatibilityReason>);
// {"status", "reason"?}: a missing or null reason reads as none; none is left out when writing.

}  // namespace wayfern
