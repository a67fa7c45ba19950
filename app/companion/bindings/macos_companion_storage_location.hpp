#pragma once
// Where the companion keeps its files: the thread-window binding file in
// "<Application Support>/Corvane Talvo/Windowing/" (one name per service environment) and the root of
// the agent workspaces in "<Application Support>/Corvane Talvo/AgentWorkspaces/". Resolving creates
// nothing; Application Support is the XDG data home's application folder.
#include <expected>
#include <filesystem>
#include <string_view>

#include "app/companion/bindings/macos_companion_storage_location_failure.hpp"

namespace platform {
class ApplicationLocations;
class InformationDictionary;
}  // namespace platform

namespace wayfern {

struct MacOSCompanionStorageLocation {
  static constexpr std::string_view kWindowingFolderName = "Windowing";
  static constexpr std::string_view kAgentWorkspacesFolderName = "AgentWorkspaces";
  // Both names keep "-v1" whatever schema the content carries.
  static constexpr std::string_view kProductionBindingFileName = "thread-window-bindings-v1.json";
  static constexpr std::string_view kDevelopmentBindingFileName = "thread-window-bindings-development-v1.json";

  std::filesystem::path bindingStoreURL;
  std::filesystem::path agentWorkspacesRootURL;

  // The service environment comes from the bundle's information dictionary and is checked before
  // Application Support is asked for.
  static std::expected<MacOSCompanionStorageLocation, MacOSCompanionStorageLocationFailure> resolve(
      const platform::InformationDictionary& bundle, const platform::ApplicationLocations& fileManager);

  friend bool operator==(const MacOSCompanionStorageLocation&, const MacOSCompanionStorageLocation&) = default;
};

}  // namespace wayfern
