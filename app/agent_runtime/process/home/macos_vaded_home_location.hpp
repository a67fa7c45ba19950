#pragma once
// Where the agent runtime's home is: <Application Support>/Corvane Talvo/AgentRuntime/VadedHome, or
// VadedHome-Development for the development service environment. Resolving creates nothing.
#include <expected>
#include <filesystem>
#include <string_view>

#include "app/agent_runtime/process/home/macos_vaded_home_location_failure.hpp"

namespace platform {
class ApplicationLocations;
class InformationDictionary;
}  // namespace platform

namespace wayfern {

struct MacOSVadedHomeLocation {
  static constexpr std::string_view kAgentRuntimeFolderName = "AgentRuntime";
  static constexpr std::string_view kProductionHomeFolderName = "VadedHome";
  static constexpr std::string_view kDevelopmentHomeFolderName = "VadedHome-Development";

  // The service environment comes from the bundle's information dictionary; it is checked before
  // the Application Support folder is asked for.
  static std::expected<std::filesystem::path, MacOSVadedHomeLocationFailure> resolve(
      const platform::InformationDictionary& bundle, const platform::ApplicationLocations& fileManager);
};

}  // namespace wayfern
