#pragma once
// Whose credential authenticates the model-service requests: the account's (from the credential
// broker), another one, or unknown. Only the account's credential is ever invalidated by the broker.
#include <optional>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneModelServiceCredentialOwnership, account, independent, unknown);

// "account", "independent" or "unknown".
std::string_view rawValue(CorvaneModelServiceCredentialOwnership ownership);
// Exact, case-sensitive match of the raw value; any other text gives nothing.
std::optional<CorvaneModelServiceCredentialOwnership> corvaneModelServiceCredentialOwnershipFromRawValue(
    std::string_view text);

}  // namespace wayfern
