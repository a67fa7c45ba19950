#pragma once
// Instructions of their own for applications that need them when a desktop program works with them,
// keyed by the application's bundle identifier. Loaded once from the package's resources and never
// reloaded; a bad entry anywhere refuses the whole file.
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/computer_use/program_tool/agent_application_description_catalog_failure.hpp"
#include "app/computer_use/program_tool/application_description_file_reader.hpp"

namespace wayfern {

struct AgentApplicationDescriptionCatalog {
  // The file directly inside the resource root.
  static constexpr std::string_view kResourceFileName = "AgentApplicationDescriptions.json";

  // Bundle identifier (exact text: case-sensitive, untrimmed) to the description for the model.
  std::map<std::string, std::string, std::less<>> descriptionsByIdentifier;

  // Reads `<resourceRoot>/AgentApplicationDescriptions.json`: a non-empty JSON array of objects with
  // string members "identifier" and "description" (others ignored), neither empty, no identifier twice.
  static std::expected<AgentApplicationDescriptionCatalog, AgentApplicationDescriptionCatalogFailure> loadBundled(
      const std::filesystem::path& resourceRoot,
      const ApplicationDescriptionFileReader& reader = ApplicationDescriptionFileReader::system());

  // The description of exactly this identifier, or nullptr when it has none.
  const std::string* description(std::string_view bundleIdentifier) const;

  friend bool operator==(const AgentApplicationDescriptionCatalog&, const AgentApplicationDescriptionCatalog&) = default;
};

}  // namespace wayfern
