#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"

namespace wayfern {

std::string AgentPluginInstallBlockReason::code() const {
  switch (kind) {
    case Kind::planNotEligible: return "pluginPlanNotEligible";
    case Kind::availabilityUnknown: return "pluginAvailabilityUnknown";
    case Kind::installPolicyUnknown: return "pluginInstallPolicyUnknown";
    case Kind::sourceUnknown: return "pluginSourceUnknown";
    case Kind::catalogEntryUnavailable: return "pluginCatalogEntryUnavailable";
    case Kind::disabledByAdministrator: return "pluginDisabledByAdministrator";
    case Kind::requiredAppUnavailable: return "pluginRequiredAppUnavailable";
    case Kind::installPolicyUnavailable: return "pluginInstallPolicyUnavailable";
    case Kind::installationInterstitialRequired: return "pluginInstallationReviewUnsupported";
    case Kind::reasonUnknown: return "pluginDisabledReasonUnknown";
  }
  foundation::detail::caseOutOfRange("AgentPluginInstallBlockReason", static_cast<long long>(kind));
}

std::string AgentPluginSummary::id() const { return marketplaceName + "::" + pluginID; }

AgentPluginInstallability AgentPluginSummary::installBlockReason() const {
  using Reason = AgentPluginInstallBlockReason::Kind;
  const auto blockedBy = [](Reason reason, std::string text = {}) {
    return AgentPluginInstallability::blocked({reason, std::nullopt, std::move(text)});
  };
  if (installed) return {AgentPluginInstallability::Kind::alreadyInstalled, std::nullopt};
  if (disabledReason) {
    switch (*disabledReason) {
      case AgentPluginDisabledReason::disabledByAdministrator: return blockedBy(Reason::disabledByAdministrator);
      case AgentPluginDisabledReason::planNotEligible:
        return AgentPluginInstallability::blocked({Reason::planNotEligible, eligiblePlanTypes, {}});
      case AgentPluginDisabledReason::requiredAppUnavailable: return blockedBy(Reason::requiredAppUnavailable);
      case AgentPluginDisabledReason::unknown: return blockedBy(Reason::reasonUnknown);
    }
  }
  if (availability.kind == AgentPluginAvailability::Kind::disabledByAdmin) {
    return blockedBy(Reason::disabledByAdministrator);
  }
  if (availability.kind == AgentPluginAvailability::Kind::unknown) {
    return blockedBy(Reason::availabilityUnknown, availability.unknownText);
  }
  switch (installPolicy.kind) {
    case AgentPluginInstallPolicy::Kind::unavailable:
    case AgentPluginInstallPolicy::Kind::installedByDefault: return blockedBy(Reason::installPolicyUnavailable);
    case AgentPluginInstallPolicy::Kind::unknown: return blockedBy(Reason::installPolicyUnknown, installPolicy.unknownText);
    case AgentPluginInstallPolicy::Kind::available: break;
  }
  if (mustShowInstallationInterstitial.value_or(false)) return blockedBy(Reason::installationInterstitialRequired);
  if (const auto* unknown = std::get_if<AgentPluginSource::Unknown>(&source.value)) {
    return blockedBy(Reason::sourceUnknown, unknown->type);
  }
  return {AgentPluginInstallability::Kind::installable, std::nullopt};
}

std::vector<AgentPluginSummary> AgentPluginCatalog::allPlugins() const {
  std::vector<AgentPluginSummary> plugins;
  for (const auto& marketplace : marketplaces) {
    plugins.insert(plugins.end(), marketplace.plugins.begin(), marketplace.plugins.end());
  }
  return plugins;
}

std::vector<std::string> AgentPluginDetail::appNames() const {
  std::vector<std::string> names;
  names.reserve(apps.size());
  for (const auto& app : apps) names.push_back(app.name);
  return names;
}

}  // namespace wayfern
