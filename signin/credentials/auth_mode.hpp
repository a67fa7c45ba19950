#pragma once
// The kind of a stored credential. Each case's name is the JSON string the stored record writes.
#include <optional>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace vaded_protocol::auth {

FOUNDATION_NAMED_ENUM(AuthMode, apikey, vodidud, vodidudAuthTokens, headers, agentIdentity, personalAccessToken,
                      bedrockApiKey, bedrockAccessKeys)

inline std::string_view auth_mode_name(AuthMode mode) { return foundation::caseName(mode); }
// Exactly the eight names; any other text (another letter case included) gives nothing.
inline std::optional<AuthMode> auth_mode_from_name(std::string_view name) {
  return foundation::caseFromName<AuthMode>(name);
}

}  // namespace vaded_protocol::auth
