// What a plugin row, a marketplace row and the install-block line show, case by case.
#include <gtest/gtest.h>

#include "app/settings_window/plugins/settings_marketplace_row_presentation.hpp"
#include "app/settings_window/plugins/settings_plugin_install_block_text.hpp"
#include "app/settings_window/plugins/settings_plugin_row_presentation.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {
namespace {

using Reason = AgentPluginInstallBlockReason;
using Row = SettingsPluginRowPresentation;
using Trailing = SettingsMarketplaceRowPresentation::Trailing;

constexpr auto kEnglish = WayfernLanguage::english;

std::string text(const SettingsText& key) { return settingsText(key, kEnglish); }

AgentPluginSummary plugin(std::string id) {
  AgentPluginSummary summary;
  summary.pluginID = id;
  summary.name = id;
  summary.marketplaceName = "market";
  summary.authenticationPolicy = AgentPluginAuthenticationPolicy::onUse;
  return summary;
}

TEST(SettingsPluginInstallBlockText, EachReasonHasItsLine) {
  const auto plan = text(kSettingsExtensionsPluginsBlockedPlan);
  const auto unknown = text(kSettingsExtensionsPluginsBlockedUnknown);
  const struct {
    Reason reason;
    std::string expected;
  } cases[] = {
      {{Reason::Kind::planNotEligible, std::nullopt, ""}, plan},
      {{Reason::Kind::planNotEligible, std::vector<std::string>{}, ""}, plan},
      {{Reason::Kind::planNotEligible, std::vector<std::string>{"pro"}, ""}, plan + " (pro)"},
      {{Reason::Kind::planNotEligible, std::vector<std::string>{"Team", "enterprise"}, ""},
       plan + " (Team, enterprise)"},
      {{Reason::Kind::disabledByAdministrator, std::nullopt, ""}, text(kSettingsExtensionsPluginsBlockedAdministrator)},
      {{Reason::Kind::requiredAppUnavailable, std::nullopt, ""}, text(kSettingsExtensionsPluginsBlockedRequiredApp)},
      {{Reason::Kind::installPolicyUnavailable, std::nullopt, ""}, text(kSettingsExtensionsPluginsBlockedPolicy)},
      {{Reason::Kind::installationInterstitialRequired, std::nullopt, ""},
       text(kSettingsExtensionsPluginsBlockedInstallationReview)},
      {{Reason::Kind::availabilityUnknown, std::nullopt, "SOMETHING_NEW"}, unknown},
      {{Reason::Kind::installPolicyUnknown, std::nullopt, "X"}, unknown},
      {{Reason::Kind::sourceUnknown, std::nullopt, "svn"}, unknown},
      {{Reason::Kind::catalogEntryUnavailable, std::nullopt, ""}, unknown},
      {{Reason::Kind::reasonUnknown, std::nullopt, ""}, unknown},
  };
  for (const auto& [reason, expected] : cases) {
    EXPECT_EQ(settingsPluginInstallBlockText(reason, kEnglish), expected) << foundation::caseName(reason.kind);
  }
  // The words are the table's, not the key.
  EXPECT_NE(plan, kSettingsExtensionsPluginsBlockedPlan.key);
}

TEST(SettingsPluginRowPresentation, MetadataLineLeavesNoSeparatorForAbsentParts) {
  auto bare = plugin("p");
  EXPECT_EQ(pluginMetadataLine(bare), "market");
  auto full = bare;
  full.category = "Design";
  full.developerName = "Acme";
  full.version = "1.0";
  EXPECT_EQ(pluginMetadataLine(full), "market \u00B7 Design \u00B7 Acme \u00B7 1.0");
  full.localVersion = "0.9";
  EXPECT_EQ(pluginMetadataLine(full), "market \u00B7 Design \u00B7 Acme \u00B7 0.9");
  auto versionOnly = bare;
  versionOnly.version = "2";
  EXPECT_EQ(pluginMetadataLine(versionOnly), "market \u00B7 2");
}

TEST(SettingsPluginRowPresentation, TitleDescriptionAndBadgeFollowTheSummaryAndTheCatalog) {
  auto summary = plugin("p");
  summary.shortDescription = "Does things";
  auto row = Row::make(summary, {}, kEnglish);
  EXPECT_EQ(row.title, "p");
  EXPECT_EQ(row.shortDescription, "Does things");
  EXPECT_FALSE(row.featured);
  summary.displayName = "Pretty";
  summary.installed = true;
  row = Row::make(summary, {.featured = true}, kEnglish);
  EXPECT_EQ(row.title, "Pretty");
  EXPECT_TRUE(row.featured);
}

TEST(SettingsPluginRowPresentation, ControlsAndNoticeFollowThePluginAndTheModel) {
  auto available = plugin("a");
  auto installed = plugin("i");
  installed.installed = true;
  auto blocked = plugin("b");
  blocked.availability.kind = AgentPluginAvailability::Kind::disabledByAdmin;
  blocked.authenticationPolicy = AgentPluginAuthenticationPolicy::onInstall;
  auto authenticating = plugin("o");
  authenticating.authenticationPolicy = AgentPluginAuthenticationPolicy::onInstall;
  auto installedAuthenticating = authenticating;
  installedAuthenticating.installed = true;
  ASSERT_EQ(blocked.installBlockReason().kind, AgentPluginInstallability::Kind::blocked);

  using Control = Row::InstallControl;
  using Notice = Row::Notice;
  const struct {
    const char* name;
    AgentPluginSummary summary;
    SettingsPluginRowState state;
    Control control;
    bool progress;
    bool canInstall;
    bool details;
    Notice notice;
  } cases[] = {
      {"installed", installed, {}, Control::installedLabel, false, false, true, Notice::none},
      {"uninstall running", installed, {.pending = true}, Control::installedLabel, false, false, false, Notice::none},
      {"install running", available, {.pending = true}, Control::installButton, true, false, false, Notice::none},
      {"blocked", blocked, {}, Control::installButton, false, false, true, Notice::blockReason},
      {"outcome unknown",
       available,
       {.outcomeUnknown = true},
       Control::installButton,
       false,
       false,
       true,
       Notice::none},
      {"installable", available, {}, Control::installButton, false, true, true, Notice::none},
      {"asks to sign in on install",
       authenticating,
       {},
       Control::installButton,
       false,
       true,
       true,
       Notice::authenticationOnInstall},
      {"installed, signs in on install",
       installedAuthenticating,
       {},
       Control::installedLabel,
       false,
       false,
       true,
       Notice::none},
  };
  for (const auto& c : cases) {
    const auto row = Row::make(c.summary, c.state, kEnglish);
    EXPECT_EQ(row.installControl, c.control) << c.name;
    EXPECT_EQ(row.installShowsProgress, c.progress) << c.name;
    EXPECT_EQ(row.canInstall, c.canInstall) << c.name;
    EXPECT_EQ(row.detailsEnabled, c.details) << c.name;
    EXPECT_EQ(row.notice, c.notice) << c.name;
  }
  EXPECT_EQ(Row::make(blocked, {}, kEnglish).noticeText, text(kSettingsExtensionsPluginsBlockedAdministrator));
  EXPECT_EQ(Row::make(authenticating, {}, kEnglish).noticeText,
            text(kSettingsExtensionsPluginsAuthenticationOnInstall));
}

TEST(SettingsMarketplaceRowPresentation, TrailingElementTitleAndCount) {
  AgentPluginMarketplace local{.name = "tools", .displayName = std::nullopt, .path = "/srv/tools", .plugins = {}};
  AgentPluginMarketplace remote{
      .name = "remote", .displayName = "Remote Catalog", .path = std::nullopt, .plugins = {plugin("a"), plugin("b")}};
  auto office = local;
  office.name = "office-tools-local";
  auto officeRemote = remote;
  officeRemote.name = "office-tools-local";
  auto officeOtherCase = local;
  officeOtherCase.name = "Office-Tools-Local";
  const struct {
    AgentPluginMarketplace marketplace;
    Trailing trailing;
  } cases[] = {{local, Trailing::removeButton},
               {remote, Trailing::remoteCatalogLabel},
               {office, Trailing::nothing},
               {officeRemote, Trailing::remoteCatalogLabel},
               {officeOtherCase, Trailing::removeButton}};
  for (const auto& [marketplace, trailing] : cases) {
    EXPECT_EQ(SettingsMarketplaceRowPresentation::make(marketplace, false, kEnglish).trailing, trailing)
        << marketplace.name;
  }
  const auto localRow = SettingsMarketplaceRowPresentation::make(local, true, kEnglish);
  EXPECT_EQ(localRow.title, "tools");
  EXPECT_EQ(localRow.countLine, "0 plugins");
  EXPECT_TRUE(localRow.busy);
  const auto remoteRow = SettingsMarketplaceRowPresentation::make(remote, false, kEnglish);
  EXPECT_EQ(remoteRow.title, "Remote Catalog");
  EXPECT_EQ(remoteRow.countLine, "2 plugins");
  auto single = remote;
  single.plugins.pop_back();
  EXPECT_EQ(SettingsMarketplaceRowPresentation::make(single, false, kEnglish).countLine, "1 plugin");
}

}  // namespace
}  // namespace wayfern
