#include "app/agent_runtime/process/launch/initialize_response_validation.hpp"

#include "app/agent_runtime/process/launch/standardized_file_path.hpp"

namespace wayfern {

std::expected<void, VadedAppServerFailure> validateInitializeResponse(
    const VadedInitializeResponse& response, const std::filesystem::path& configuredVadedHome) {
  using Failure = VadedAppServerFailure;
  if (response.userAgent.empty()) return std::unexpected(Failure::initializeResponseInvalid("userAgent", ""));
  if (response.platformFamily != kRequiredPlatformFamily) {
    return std::unexpected(Failure::initializeResponseInvalid("platformFamily", response.platformFamily));
  }
  if (response.platformOS != kRequiredPlatformOS) {
    return std::unexpected(Failure::initializeResponseInvalid("platformOs", response.platformOS));
  }
  std::string reportedHome = standardizedFilePath(response.vadedHome);
  if (reportedHome != standardizedFilePath(configuredVadedHome.native())) {
    return std::unexpected(Failure::initializeResponseInvalid("vadedHome", std::move(reportedHome)));
  }
  return {};
}

}  // namespace wayfern
