#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using BlockKind = AgentPluginInstallBlockReason::Kind;

AgentPluginSummary installablePlugin() {
  AgentPluginSummary plugin;
  plugin.pluginID = "p";
  plugin.name = "p";
  plugin.marketplaceName = "m";
  plugin.source = {AgentPluginSource::Remote{}};
  plugin.availability = {AgentPluginAvailability::Kind::available, {}};
  plugin.installPolicy = {AgentPluginInstallPolicy::Kind::available, {}};
  return plugin;
}

AgentPluginInstallability blockedBy(BlockKind kind, std::string text = {},
                                    std::optional<std::vector<std::string>> plans = std::nullopt) {
  return AgentPluginInstallability::blocked({kind, std::move(plans), std::move(text)});
}

TEST(AgentPluginInstallBlockReasonTest, TheFirstMatchingTestDecides) {
  const auto with = [](auto change) {
    auto plugin = installablePlugin();
    change(plugin);
    return plugin;
  };
  const struct {
    AgentPluginSummary plugin;
    AgentPluginInstallability result;
    const char* code;
  } cases[] = {
      {installablePlugin(), {AgentPluginInstallability::Kind::installable, std::nullopt}, nullptr},
      {with([](auto& p) {
         p.installed = true;
         p.disabledReason = AgentPluginDisabledReason::disabledByAdministrator;
       }),
       {AgentPluginInstallability::Kind::alreadyInstalled, std::nullopt}, nullptr},
      {with([](auto& p) {
         p.disabledReason = AgentPluginDisabledReason::requiredAppUnavailable;
         p.availability = {AgentPluginAvailability::Kind::disabledByAdmin, {}};
       }),
       blockedBy(BlockKind::requiredAppUnavailable), "pluginRequiredAppUnavailable"},
      {with([](auto& p) { p.disabledReason = AgentPluginDisabledReason::planNotEligible; }),
       blockedBy(BlockKind::planNotEligible), "pluginPlanNotEligible"},
      {with([](auto& p) {
         p.disabledReason = AgentPluginDisabledReason::planNotEligible;
         p.eligiblePlanTypes = std::vector<std::string>{};
       }),
       blockedBy(BlockKind::planNotEligible, {}, std::vector<std::string>{}), "pluginPlanNotEligible"},
      {with([](auto& p) { p.disabledReason = AgentPluginDisabledReason::unknown; }), blockedBy(BlockKind::reasonUnknown),
       "pluginDisabledReasonUnknown"},
      {with([](auto& p) { p.availability = {AgentPluginAvailability::Kind::disabledByAdmin, {}}; }),
       blockedBy(BlockKind::disabledByAdministrator), "pluginDisabledByAdministrator"},
      {with([](auto& p) { p.availability = {AgentPluginAvailability::Kind::unknown, "PAUSED"}; }),
       blockedBy(BlockKind::availabilityUnknown, "PAUSED"), "pluginAvailabilityUnknown"},
      {with([](auto& p) { p.installPolicy = {AgentPluginInstallPolicy::Kind::installedByDefault, {}}; }),
       blockedBy(BlockKind::installPolicyUnavailable), "pluginInstallPolicyUnavailable"},
      {with([](auto& p) { p.installPolicy = {AgentPluginInstallPolicy::Kind::unavailable, {}}; }),
       blockedBy(BlockKind::installPolicyUnavailable), "pluginInstallPolicyUnavailable"},
      {with([](auto& p) {
         p.installPolicy = {AgentPluginInstallPolicy::Kind::unknown, "LATER"};
         p.source = {AgentPluginSource::Unknown{"ftp"}};
       }),
       blockedBy(BlockKind::installPolicyUnknown, "LATER"), "pluginInstallPolicyUnknown"},
      {with([](auto& p) {
         p.mustShowInstallationInterstitial = true;
         p.source = {AgentPluginSource::Unknown{"ftp"}};
       }),
       blockedBy(BlockKind::installationInterstitialRequired), "pluginInstallationReviewUnsupported"},
      {with([](auto& p) { p.mustShowInstallationInterstitial = false; }),
       {AgentPluginInstallability::Kind::installable, std::nullopt}, nullptr},
      {with([](auto& p) { p.source = {AgentPluginSource::Unknown{"ftp"}}; }), blockedBy(BlockKind::sourceUnknown, "ftp"),
       "pluginSourceUnknown"},
  };
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const auto result = cases[index].plugin.installBlockReason();
    EXPECT_EQ(result, cases[index].result) << "case " << index;
    if (cases[index].code) {
      ASSERT_TRUE(result.reason) << "case " << index;
      EXPECT_EQ(result.reason->code(), cases[index].code);
    }
  }
  EXPECT_NE(blockedBy(BlockKind::planNotEligible), blockedBy(BlockKind::planNotEligible, {}, std::vector<std::string>{}));
  EXPECT_EQ((AgentPluginInstallBlockReason{BlockKind::catalogEntryUnavailable, {}, {}}).code(),
            "pluginCatalogEntryUnavailable");
}

TEST(AgentPluginCatalogTest, AllPluginsFollowTheMarketplacesAndIdentitiesJoinMarketplaceAndID) {
  auto plugin = installablePlugin();
  AgentPluginCatalog catalog;
  catalog.marketplaces = {{"a", {}, {}, {plugin, plugin}}, {"b", {}, {}, {}}, {"c", {}, {}, {plugin, plugin, plugin}}};
  catalog.marketplaces[0].plugins[1].pluginID = "second";
  const auto all = catalog.allPlugins();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[1].pluginID, "second");
  EXPECT_EQ(all[0].id(), "m::p");
  EXPECT_TRUE(AgentPluginDetail{}.appNames().empty());
  EXPECT_EQ((AgentPluginDetail{plugin, {}, {}, {{"1", "Mail", {}}, {"2", "Files", "https://x"}}, {}}).appNames(),
            (std::vector<std::string>{"Mail", "Files"}));
}

}  // namespace
}  // namespace wayfern
