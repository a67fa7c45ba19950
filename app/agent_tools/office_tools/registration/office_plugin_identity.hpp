#pragma once
// The fixed identity of the application's office plugin as the agent runtime knows it.
#include <array>
#include <string>
#include <string_view>

namespace wayfern {

inline constexpr std::string_view kOfficePluginID = "office-tools@office-tools-local";
inline constexpr std::string_view kOfficeMarketplaceName = "office-tools-local";
inline constexpr std::string_view kOfficeSkillPrefix = "office-tools:";
inline constexpr std::array<std::string_view, 3> kOfficeSkillNames = {"documents", "spreadsheets", "presentations"};
// The plugin's folder inside the agent runtime's plugin store.
inline constexpr std::string_view kOfficePluginStoreFolder = "office-tools";
inline constexpr std::string_view kOfficeSkillFileName = "SKILL.md";
// Earlier versions of the application's own plugin, newest first: recognised and replaced.
inline constexpr std::array<std::string_view, 4> kPreviousOfficePluginVersions = {"0.2.1-app.9", "0.2.1-app.8",
                                                                                  "0.2.1-app.7", "0.2.1-app.6"};
// Relative to a plugin root.
inline constexpr std::string_view kOfficeMarketplaceFile = ".agents/plugins/marketplace.json";

// "office-tools:" followed by the skill's name.
inline std::string officeSkillQualifiedName(std::string_view name) {
  return std::string(kOfficeSkillPrefix) + std::string(name);
}

}  // namespace wayfern
