#include "app/settings_window/window/settings_page.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wayfern {
namespace {

TEST(SettingsPageTest, EachPageHasItsRawValueIconTitleAndAnalyticsValueInSidebarOrder) {
  using Kind = SettingsSidebarIcon::Kind;
  struct Row {
    SettingsPage page;
    std::string raw;
    SettingsSidebarIcon icon;
    std::string title;
    std::string telemetry;
    bool banner;
  };
  const std::vector<Row> rows{
      {SettingsPage::account, "account", {Kind::asset, "SettingsDiscoverIcon"}, "settings.account.title", "account", false},
      {SettingsPage::general, "general", {Kind::asset, "SettingsGeneralIcon"}, "settings.general.title", "general", false},
      {SettingsPage::personalization, "personalization", {Kind::symbol, "bolt.circle"}, "settings.personalization.title",
       "personalization", true},
      {SettingsPage::archivedConversations, "archivedConversations", {Kind::asset, "SettingsDiscoverIcon"},
       "settings.archived.title", "archived_conversations", false},
      {SettingsPage::skillsAndMcp, "skillsAndMcp", {Kind::asset, "SettingsExtensionsIcon"}, "settings.extensions.title",
       "skills_and_mcp", true},
      {SettingsPage::vodidud, "vodidud", {Kind::symbol, "link"}, "VodiDUD", "vodidud", false},
  };
  std::vector<SettingsPage> order;
  for (const auto& row : rows) {
    order.push_back(row.page);
    EXPECT_EQ(settingsPageRawValue(row.page), row.raw);
    EXPECT_EQ(settingsPageFromText(row.raw), row.page);
    EXPECT_EQ(settingsPageSidebarIcon(row.page), row.icon) << row.raw;
    EXPECT_EQ(settingsPageTitle(row.page).key, row.title);
    EXPECT_FALSE(settingsPageTitle(row.page).englishDefault) << row.raw;
    EXPECT_EQ(settingsPageTelemetryValue(row.page), row.telemetry);
    EXPECT_EQ(settingsPageShowsRuntimeBanner(row.page), row.banner) << row.raw;
  }
  EXPECT_EQ(visibleSettingsPages(true), order);
}

TEST(SettingsPageTest, OnlyTheSixRawValuesAreReadAsPages) {
  for (const char* text : {"", "Account", "skills_and_mcp", "archived_conversations", "general ", "settings"}) {
    EXPECT_EQ(settingsPageFromText(text), std::nullopt) << '"' << text << '"';
  }
}

TEST(SettingsPageTest, WithoutAccountAccessTheSidebarListsFivePagesFromGeneral) {
  const auto pages = visibleSettingsPages(false);
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages.front(), SettingsPage::general);
  EXPECT_EQ(std::ranges::count(pages, SettingsPage::account), 0);
}

}  // namespace
}  // namespace wayfern
