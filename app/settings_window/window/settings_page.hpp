#pragma once
// The settings pages in their sidebar order, each with its sidebar image, title, analytics value and
// whether it shows the agent runtime's banner.
#include <optional>
#include <string_view>
#include <vector>

#include "app/settings_window/style/settings_texts.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(SettingsPage, account, general, personalization, archivedConversations, skillsAndMcp, vodidud);

// The page's raw value is its case name; any other text is no page.
std::string_view settingsPageRawValue(SettingsPage page);
std::optional<SettingsPage> settingsPageFromText(std::string_view text);

// An image asset of the application (drawn tinted like a template image) or a platform symbol.
struct SettingsSidebarIcon {
  enum class Kind { asset, symbol };
  Kind kind;
  std::string_view name;
  friend constexpr bool operator==(const SettingsSidebarIcon&, const SettingsSidebarIcon&) = default;
};

SettingsSidebarIcon settingsPageSidebarIcon(SettingsPage page);
const SettingsText& settingsPageTitle(SettingsPage page);
// The analytics attribute "page".
std::string_view settingsPageTelemetryValue(SettingsPage page);
// The personalization and skills pages need the agent runtime and show its recovery banner.
bool settingsPageShowsRuntimeBanner(SettingsPage page);

// The sidebar's pages: all of them, without `account` while the account access is unavailable.
std::vector<SettingsPage> visibleSettingsPages(bool accountAccessAvailable);

}  // namespace wayfern
