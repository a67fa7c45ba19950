#include "app/companion/bindings/macos_companion_storage_location.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "platform/application_locations.hpp"
#include "platform/information_dictionary.hpp"
#include "platform/service_environment_name.hpp"

namespace wayfern {

MacOSCompanionStorageLocationFailure MacOSCompanionStorageLocationFailure::applicationSupportUnavailable(
    std::int64_t code) {
  return {Case::applicationSupportUnavailable, code, {}};
}

MacOSCompanionStorageLocationFailure MacOSCompanionStorageLocationFailure::corvaneEnvironmentInvalid(std::string value) {
  return {Case::corvaneEnvironmentInvalid, 0, std::move(value)};
}

MacOSCompanionStorageLocationFailure MacOSCompanionStorageLocationFailure::corvaneEnvironmentMissing() {
  return {Case::corvaneEnvironmentMissing, 0, {}};
}

std::string MacOSCompanionStorageLocationFailure::plainText() const {
  switch (kind_) {
    case Case::applicationSupportUnavailable: return fmt::format("applicationSupportUnavailable(code: {})", code_);
    case Case::corvaneEnvironmentInvalid: return fmt::format("corvaneEnvironmentInvalid(\"{}\")", value_);
    case Case::corvaneEnvironmentMissing: break;
  }
  return "corvaneEnvironmentMissing";
}

std::expected<MacOSCompanionStorageLocation, MacOSCompanionStorageLocationFailure>
MacOSCompanionStorageLocation::resolve(const platform::InformationDictionary& bundle,
                                       const platform::ApplicationLocations& fileManager) {
  using Failure = MacOSCompanionStorageLocationFailure;
  auto environment = platform::serviceEnvironmentName(bundle);
  if (!environment) {
    if (environment.error().kind == platform::ServiceEnvironmentFailure::Kind::invalid) {
      return std::unexpected(Failure::corvaneEnvironmentInvalid(environment.error().foundValue));
    }
    return std::unexpected(Failure::corvaneEnvironmentMissing());
  }
  auto applicationSupport = fileManager.applicationSupport();
  if (!applicationSupport) {
    // A data home that is not set at all has no error number of its own.
    const int code = applicationSupport.error().errorNumber != 0 ? applicationSupport.error().errorNumber : ENOENT;
    return std::unexpected(Failure::applicationSupportUnavailable(code));
  }
  const std::string_view fileName =
      *environment == "production" ? kProductionBindingFileName : kDevelopmentBindingFileName;
  return MacOSCompanionStorageLocation{
      .bindingStoreURL = *applicationSupport / kWindowingFolderName / fileName,
      .agentWorkspacesRootURL = *applicationSupport / kAgentWorkspacesFolderName / "",
  };
}

}  // namespace wayfern
