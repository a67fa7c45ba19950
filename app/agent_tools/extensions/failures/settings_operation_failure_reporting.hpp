#pragma once
// The operation-failure report of a settings backend: one non-fatal error report for the domain
// ("memory_settings", "personalization_settings", ...) with the attribute "operation" set to the
// operation's name. The failure is named by its stable code only, never by the texts or values it holds.
#include <string_view>

namespace wayfern {

void reportSettingsOperationFailure(std::string_view domain, std::string_view operation, std::string_view failureType,
                                    std::string_view failureCode);

}  // namespace wayfern
