#pragma once
// The fixed "-c" overrides the application always hands the runtime, and the runtime home's creation
// that comes before them at start.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/process/launch/macos_vaded_corvane_configuration_failure.hpp"

namespace wayfern {

// Creates the directory and every missing parent; an existing directory is success.
std::expected<void, MacOSVadedCorvaneConfigurationFailure> createConfigurationDirectory(
    const std::filesystem::path& directory);

// The text as a JSON string literal ('"', '\' and control characters escaped, '/' kept, other
// characters as UTF-8); configEncodingFailed when the text is not valid UTF-8.
std::expected<std::string, MacOSVadedCorvaneConfigurationFailure> encodeOverrideValue(std::string_view text);

struct SessionConfigOverrideInputs {
  std::string modelServiceBaseURL;  // absolute; the provider URL appends "llm/v1" to its path
  std::filesystem::path vadedHome;  // holds the model catalog file the runtime reads
  std::string memoryExtractionModel;
  std::string memoryConsolidationModel;
  bool remotePlugins = true;
};

// The 28 "key=value" overrides, always in the same order. memoryModelInvalid when a memory model name
// is blank, longer than 512 UTF-8 bytes or holds a control character (checked before anything else);
// configEncodingFailed when a quoted value cannot be encoded.
std::expected<std::vector<std::string>, MacOSVadedCorvaneConfigurationFailure> makeSessionConfigOverrides(
    const SessionConfigOverrideInputs& inputs);

}  // namespace wayfern
