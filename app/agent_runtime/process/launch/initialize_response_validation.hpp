#pragma once
// The checks of the app-server's answer to "initialize": it must describe itself, be a build for the
// required platform and use the runtime home the application configured.
#include <expected>
#include <filesystem>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"
#include "app/agent_runtime/protocol/vaded_initialize_messages.hpp"

namespace wayfern {

// In this order, each failing with initializeResponseInvalid(field, actual): "userAgent" not empty,
// "platformFamily" exactly "unix", "platformOs" exactly "macos", and "vadedHome" naming the same
// standardised path as `configuredVadedHome` (the actual value is the received path standardised).
std::expected<void, VadedAppServerFailure> validateInitializeResponse(const VadedInitializeResponse& response,
                                                                      const std::filesystem::path& configuredVadedHome);

}  // namespace wayfern
