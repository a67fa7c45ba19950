#pragma once
// What source-target evidence says of the turn's source: its JSON form, and the registration the
// application retained for the source's Chrome window.
#include <optional>
#include <string>

#include "browser_provider/targeting/turn_source/browser_companion_turn_source.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// {"kind", "application", "bundleIdentifier", "processId", "windowMetadata" (the window evidence or
// null), "nativeWindowId"} and "connectionPreparation" when the source has it; never the activation or
// the prepared window.
BrowserProgramJSONValue browserCompanionTurnSourceJSON(const BrowserCompanionTurnSource& source);

// The lowercase registration id of the evidence's "retainedObservation" when it names this source's
// window and process; `observedOnly` refuses a retained (not freshly observed) one.
std::optional<std::string> retainedRegistrationID(const BrowserCompanionTurnSource& source, bool observedOnly);

}  // namespace browser_provider
