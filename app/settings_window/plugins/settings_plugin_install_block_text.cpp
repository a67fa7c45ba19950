#include "app/settings_window/plugins/settings_plugin_install_block_text.hpp"

#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {
namespace {

using Kind = AgentPluginInstallBlockReason::Kind;

const SettingsText& blockText(Kind kind) {
  switch (kind) {
    case Kind::planNotEligible:
      return kSettingsExtensionsPluginsBlockedPlan;
    case Kind::disabledByAdministrator:
      return kSettingsExtensionsPluginsBlockedAdministrator;
    case Kind::requiredAppUnavailable:
      return kSettingsExtensionsPluginsBlockedRequiredApp;
    case Kind::installPolicyUnavailable:
      return kSettingsExtensionsPluginsBlockedPolicy;
    case Kind::installationInterstitialRequired:
      return kSettingsExtensionsPluginsBlockedInstallationReview;
    case Kind::availabilityUnknown:
    case Kind::installPolicyUnknown:
    case Kind::sourceUnknown:
    case Kind::catalogEntryUnavailable:
    case Kind::reasonUnknown:
      break;
  }
  return kSettingsExtensionsPluginsBlockedUnknown;
}

}  // namespace

std::string settingsPluginInstallBlockText(const AgentPluginInstallBlockReason& reason, WayfernLanguage language) {
  std::string text = settingsText(blockText(reason.kind), language);
  if (reason.kind != Kind::planNotEligible || !reason.eligiblePlanTypes || reason.eligiblePlanTypes->empty())
    return text;
  text += " (";
  for (std::size_t index = 0; index < reason.eligiblePlanTypes->size(); ++index) {
    if (index > 0) text += ", ";
    text += (*reason.eligiblePlanTypes)[index];
  }
  return text + ")";
}

}  // namespace wayfern
