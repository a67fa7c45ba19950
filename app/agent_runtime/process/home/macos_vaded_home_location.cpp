#include "app/agent_runtime/process/home/macos_vaded_home_location.hpp"

#include "platform/application_locations.hpp"
#include "platform/information_dictionary.hpp"
#include "platform/service_environment_name.hpp"

namespace wayfern {

std::expected<std::filesystem::path, MacOSVadedHomeLocationFailure> MacOSVadedHomeLocation::resolve(
    const platform::InformationDictionary& bundle, const platform::ApplicationLocations& fileManager) {
  auto environment = platform::serviceEnvironmentName(bundle);
  if (!environment) {
    if (environment.error().kind == platform::ServiceEnvironmentFailure::Kind::invalid) {
      return std::unexpected(MacOSVadedHomeLocationFailure::corvaneEnvironmentInvalid(environment.error().foundValue));
    }
    return std::unexpected(MacOSVadedHomeLocationFailure::corvaneEnvironmentMissing());
  }
  auto applicationSupport = fileManager.applicationSupport();
  if (!applicationSupport) {
    return std::unexpected(
        MacOSVadedHomeLocationFailure::applicationSupportUnavailable(applicationSupport.error().describe()));
  }
  const std::string_view homeFolder =
      *environment == "production" ? kProductionHomeFolderName : kDevelopmentHomeFolderName;
  return *applicationSupport / kAgentRuntimeFolderName / homeFolder;
}

}  // namespace wayfern
