#include "app/agent_tools/extensions/plugins/agent_plugin_response_parsing.hpp"

#include <algorithm>
#include <set>

#include "foundation/text/text_order.hpp"

namespace wayfern {

namespace {

// Thrown inside the parse only, at the first violation; every entry point turns it into responseInvalid.
struct PluginAnswerInvalid {};

const VadedJSONObject& openedObject(const VadedJSONValue& value) {
  const auto* object = value.ifObject();
  if (!object || object->empty()) throw PluginAnswerInvalid{};
  return *object;
}

// Absent and null read alike under every rule.
const VadedJSONValue* present(const VadedJSONObject& object, std::string_view key) {
  const auto* value = findMember(object, key);
  return value && !value->isNull() ? value : nullptr;
}

const VadedJSONValue& requiredMember(const VadedJSONObject& object, std::string_view key) {
  const auto* value = present(object, key);
  if (!value) throw PluginAnswerInvalid{};
  return *value;
}

std::string requiredText(const VadedJSONObject& object, std::string_view key) {
  const auto* text = requiredMember(object, key).ifString();
  if (!text) throw PluginAnswerInvalid{};
  return *text;
}

std::string requiredNonEmptyText(const VadedJSONObject& object, std::string_view key) {
  auto text = requiredText(object, key);
  if (text.empty()) throw PluginAnswerInvalid{};
  return text;
}

bool requiredBoolean(const VadedJSONObject& object, std::string_view key) {
  const auto* boolean = requiredMember(object, key).ifBool();
  if (!boolean) throw PluginAnswerInvalid{};
  return *boolean;
}

std::optional<std::string> optionalText(const VadedJSONObject& object, std::string_view key) {
  const auto* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->ifString()) throw PluginAnswerInvalid{};
  return *value->ifString();
}

std::optional<std::string> lenientPluginText(const VadedJSONObject& object, std::string_view key) {
  const auto* text = findString(object, key);
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::vector<std::string> textArray(const VadedJSONValue& value) {
  const auto* array = value.ifArray();
  if (!array) throw PluginAnswerInvalid{};
  std::vector<std::string> texts;
  texts.reserve(array->size());
  for (const auto& element : *array) {
    if (!element.ifString()) throw PluginAnswerInvalid{};
    texts.push_back(*element.ifString());
  }
  return texts;
}

std::vector<std::string> requiredTextArray(const VadedJSONObject& object, std::string_view key) {
  return textArray(requiredMember(object, key));
}

std::optional<std::vector<std::string>> optionalTextArray(const VadedJSONObject& object, std::string_view key) {
  const auto* value = present(object, key);
  if (!value) return std::nullopt;
  return textArray(*value);
}

// A list of objects with at least one member each.
const VadedJSONArray& requiredObjectList(const VadedJSONValue& value) {
  const auto* array = value.ifArray();
  if (!array) throw PluginAnswerInvalid{};
  for (const auto& element : *array) openedObject(element);
  return *array;
}

std::vector<std::string> namedEntries(const VadedJSONObject& object, std::string_view listKey, std::string_view nameKey) {
  std::vector<std::string> names;
  for (const auto& element : requiredObjectList(requiredMember(object, listKey))) {
    names.push_back(requiredNonEmptyText(*element.ifObject(), nameKey));
  }
  return names;
}

std::vector<AgentPluginAppDependency> appDependencies(const VadedJSONValue& value) {
  std::vector<AgentPluginAppDependency> apps;
  std::set<std::string, std::less<>> ids;
  for (const auto& element : requiredObjectList(value)) {
    const auto& app = *element.ifObject();
    AgentPluginAppDependency dependency{requiredNonEmptyText(app, "id"), requiredNonEmptyText(app, "name"),
                                        lenientPluginText(app, "installUrl")};
    if (!ids.insert(dependency.id).second) throw PluginAnswerInvalid{};
    apps.push_back(std::move(dependency));
  }
  return apps;
}

AgentPluginSource pluginSource(const VadedJSONValue& value) {
  const auto& source = openedObject(value);
  const auto type = requiredText(source, "type");
  if (type == "local") return {AgentPluginSource::Local{requiredText(source, "path")}};
  if (type == "git") {
    return {AgentPluginSource::Git{requiredText(source, "url"), lenientPluginText(source, "refName"),
                                   lenientPluginText(source, "sha")}};
  }
  if (type == "npm") return {AgentPluginSource::Npm{requiredText(source, "package"), lenientPluginText(source, "version")}};
  if (type == "remote") return {AgentPluginSource::Remote{}};
  return {AgentPluginSource::Unknown{type}};
}

void readPluginInterface(const VadedJSONObject& object, AgentPluginSummary& summary) {
  const auto* value = present(object, "interface");
  if (!value) return;
  const auto* interface = value->ifObject();
  if (!interface) throw PluginAnswerInvalid{};
  summary.displayName = lenientPluginText(*interface, "displayName");
  summary.shortDescription = lenientPluginText(*interface, "shortDescription");
  summary.longDescription = lenientPluginText(*interface, "longDescription");
  summary.developerName = lenientPluginText(*interface, "developerName");
  summary.category = lenientPluginText(*interface, "category");
  summary.capabilities = requiredTextArray(*interface, "capabilities");
  summary.icon = {lenientPluginText(*interface, "logo"), lenientPluginText(*interface, "logoDark"),
                  lenientPluginText(*interface, "logoUrl"), lenientPluginText(*interface, "logoUrlDark")};
  summary.websiteURL = lenientPluginText(*interface, "websiteUrl");
  summary.privacyPolicyURL = lenientPluginText(*interface, "privacyPolicyUrl");
  summary.termsOfServiceURL = lenientPluginText(*interface, "termsOfServiceUrl");
}

AgentPluginSummary pluginSummary(const VadedJSONValue& value, const std::string& marketplaceName,
                                 const std::optional<std::string>& marketplacePath) {
  const auto& object = openedObject(value);
  AgentPluginSummary summary;
  summary.pluginID = requiredNonEmptyText(object, "id");
  summary.name = requiredNonEmptyText(object, "name");
  summary.installed = requiredBoolean(object, "installed");
  summary.enabled = requiredBoolean(object, "enabled");
  summary.installPolicy = parseInstallPolicy(requiredText(object, "installPolicy"));
  const auto authentication = parseAuthenticationPolicy(requiredText(object, "authPolicy"));
  if (!authentication) throw PluginAnswerInvalid{};
  summary.authenticationPolicy = *authentication;
  summary.source = pluginSource(requiredMember(object, "source"));
  readPluginInterface(object, summary);
  const auto* availability = findString(object, "availability");
  summary.availability = parseAvailability(availability ? *availability : "AVAILABLE");
  summary.keywords = optionalTextArray(object, "keywords").value_or(std::vector<std::string>{});
  summary.remotePluginID = optionalText(object, "remotePluginId");
  summary.version = lenientPluginText(object, "version");
  summary.localVersion = lenientPluginText(object, "localVersion");
  if (const auto* installedAt = present(object, "installedAt")) {
    if (!installedAt->ifInteger()) throw PluginAnswerInvalid{};
    summary.installedAtUnixSeconds = *installedAt->ifInteger();
  }
  if (const auto source = optionalText(object, "installPolicySource")) {
    summary.installPolicySource = parseInstallPolicySource(*source);
  }
  if (const auto reason = optionalText(object, "disabledReason")) {
    summary.disabledReason = parseDisabledReason(*reason);
    if (!summary.disabledReason) throw PluginAnswerInvalid{};
  }
  summary.eligiblePlanTypes = optionalTextArray(object, "eligiblePlanTypes");
  if (const auto* interstitial = present(object, "mustShowInstallationInterstitial")) {
    if (!interstitial->ifBool()) throw PluginAnswerInvalid{};
    summary.mustShowInstallationInterstitial = *interstitial->ifBool();
  }
  summary.marketplaceName = marketplaceName;
  summary.marketplacePath = marketplacePath;
  return summary;
}

AgentPluginMarketplace pluginMarketplace(const VadedJSONValue& value) {
  const auto& object = openedObject(value);
  AgentPluginMarketplace marketplace;
  marketplace.name = requiredNonEmptyText(object, "name");
  marketplace.path = optionalText(object, "path");
  if (marketplace.path && !marketplace.path->starts_with('/')) throw PluginAnswerInvalid{};
  if (const auto* interface = present(object, "interface")) {
    if (!interface->ifObject()) throw PluginAnswerInvalid{};
    marketplace.displayName = lenientPluginText(*interface->ifObject(), "displayName");
  }
  const auto* plugins = requiredMember(object, "plugins").ifArray();
  if (!plugins) throw PluginAnswerInvalid{};
  for (const auto& element : *plugins) {
    marketplace.plugins.push_back(pluginSummary(element, marketplace.name, marketplace.path));
  }
  std::stable_sort(marketplace.plugins.begin(), marketplace.plugins.end(), [](const auto& a, const auto& b) {
    return foundation::text::codePointLessAfterComposition(a.displayTitle(), b.displayTitle());
  });
  return marketplace;
}

template <class T, class Read>
AgentPluginParsed<T> parsedAs(std::string_view operation, Read read) {
  try {
    return read();
  } catch (const PluginAnswerInvalid&) {
    return std::unexpected(AgentExtensionSettingsFailure::responseInvalid(std::string(operation)));
  }
}

}  // namespace

AgentPluginInstallPolicy parseInstallPolicy(std::string_view text) {
  using Kind = AgentPluginInstallPolicy::Kind;
  if (text == "NOT_AVAILABLE") return {Kind::unavailable, {}};
  if (text == "AVAILABLE") return {Kind::available, {}};
  if (text == "INSTALLED_BY_DEFAULT") return {Kind::installedByDefault, {}};
  return {Kind::unknown, std::string(text)};
}

AgentPluginInstallPolicySource parseInstallPolicySource(std::string_view text) {
  using Kind = AgentPluginInstallPolicySource::Kind;
  if (text == "WORKSPACE_SETTING") return {Kind::workspaceSetting, {}};
  if (text == "IMPLICIT_CANONICAL_APP") return {Kind::implicitCanonicalApp, {}};
  return {Kind::unknown, std::string(text)};
}

AgentPluginAvailability parseAvailability(std::string_view text) {
  using Kind = AgentPluginAvailability::Kind;
  if (text == "AVAILABLE" || text == "ENABLED") return {Kind::available, {}};
  if (text == "DISABLED_BY_ADMIN") return {Kind::disabledByAdmin, {}};
  return {Kind::unknown, std::string(text)};
}

std::optional<AgentPluginDisabledReason> parseDisabledReason(std::string_view text) {
  if (text == "disabled_by_admin") return AgentPluginDisabledReason::disabledByAdministrator;
  if (text == "plan_not_eligible") return AgentPluginDisabledReason::planNotEligible;
  if (text == "required_app_unavailable") return AgentPluginDisabledReason::requiredAppUnavailable;
  if (text == "unknown") return AgentPluginDisabledReason::unknown;
  return std::nullopt;
}

std::optional<AgentPluginAuthenticationPolicy> parseAuthenticationPolicy(std::string_view text) {
  if (text == "ON_INSTALL") return AgentPluginAuthenticationPolicy::onInstall;
  if (text == "ON_USE") return AgentPluginAuthenticationPolicy::onUse;
  return std::nullopt;
}

AgentPluginParsed<AgentPluginCatalog> parsePluginListResponse(const VadedJSONValue& answer) {
  return parsedAs<AgentPluginCatalog>("pluginList", [&] {
    const auto& object = openedObject(answer);
    AgentPluginCatalog catalog;
    const auto* marketplaces = requiredMember(object, "marketplaces").ifArray();
    if (!marketplaces) throw PluginAnswerInvalid{};
    std::set<std::string, std::less<>> names;
    std::set<std::string, std::less<>> identities;
    for (const auto& element : *marketplaces) {
      auto marketplace = pluginMarketplace(element);
      if (!names.insert(marketplace.name).second) throw PluginAnswerInvalid{};
      for (const auto& plugin : marketplace.plugins) {
        if (!identities.insert(plugin.id()).second) throw PluginAnswerInvalid{};
      }
      catalog.marketplaces.push_back(std::move(marketplace));
    }
    // Absent is an empty list, but null is not.
    if (const auto* errors = findMember(object, "marketplaceLoadErrors")) {
      for (const auto& element : requiredObjectList(*errors)) {
        const auto& error = *element.ifObject();
        catalog.loadErrors.push_back({requiredText(error, "marketplacePath"), requiredText(error, "message")});
      }
    }
    catalog.featuredPluginIDs = optionalTextArray(object, "featuredPluginIds").value_or(std::vector<std::string>{});
    const std::set<std::string_view> featured(catalog.featuredPluginIDs.begin(), catalog.featuredPluginIDs.end());
    if (featured.size() != catalog.featuredPluginIDs.size()) throw PluginAnswerInvalid{};
    std::stable_sort(catalog.marketplaces.begin(), catalog.marketplaces.end(), [](const auto& a, const auto& b) {
      return foundation::text::codePointLessAfterComposition(a.name, b.name);
    });
    return catalog;
  });
}

AgentPluginParsed<AgentPluginDetail> parsePluginReadResponse(const VadedJSONValue& answer,
                                                             const AgentPluginSummary& requested) {
  return parsedAs<AgentPluginDetail>("pluginRead", [&] {
    const auto& plugin = openedObject(requiredMember(openedObject(answer), "plugin"));
    AgentPluginDetail detail;
    detail.summary = pluginSummary(requiredMember(plugin, "summary"), requested.marketplaceName,
                                   requested.marketplacePath);
    if (detail.summary.id() != requested.id()) throw PluginAnswerInvalid{};
    detail.skillNames = namedEntries(plugin, "skills", "name");
    detail.mcpServerNames = requiredTextArray(plugin, "mcpServers");
    detail.apps = appDependencies(requiredMember(plugin, "apps"));
    detail.hookNames = namedEntries(plugin, "hooks", "key");
    return detail;
  });
}

AgentPluginParsed<AgentPluginInstallResult> parsePluginInstallResponse(const VadedJSONValue& answer) {
  return parsedAs<AgentPluginInstallResult>("pluginInstall", [&] {
    const auto& object = openedObject(answer);
    AgentPluginInstallResult result;
    result.appsNeedingAuthentication = appDependencies(requiredMember(object, "appsNeedingAuth"));
    const auto policy = parseAuthenticationPolicy(requiredText(object, "authPolicy"));
    if (!policy) throw PluginAnswerInvalid{};
    result.authenticationPolicy = *policy;
    return result;
  });
}

AgentPluginParsed<AgentPluginMarketplaceUpgradeResult> parseMarketplaceUpgradeResponse(const VadedJSONValue& answer) {
  return parsedAs<AgentPluginMarketplaceUpgradeResult>("marketplaceUpgrade", [&] {
    const auto& object = openedObject(answer);
    AgentPluginMarketplaceUpgradeResult result;
    result.selectedMarketplaces = requiredTextArray(object, "selectedMarketplaces");
    result.upgradedRoots = requiredTextArray(object, "upgradedRoots");
    for (const auto& element : requiredObjectList(requiredMember(object, "errors"))) {
      const auto& error = *element.ifObject();
      result.errors.push_back({requiredText(error, "marketplaceName"), requiredText(error, "message")});
    }
    return result;
  });
}

}  // namespace wayfern
