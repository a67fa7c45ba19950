#pragma once
// The runtime's plugin catalog as the plugin pages and the office tools installation read it: marketplaces
// with their plugins, a plugin's detail, and whether (and why not) a plugin can be installed from here.
// The address fields and icon references hold the received text unchanged: whoever opens or loads one
// checks it first.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct AgentPluginSource {
  struct Local {
    std::string path;
    friend bool operator==(const Local&, const Local&) = default;
  };
  struct Git {
    std::string url;
    std::optional<std::string> refName;
    std::optional<std::string> sha;
    friend bool operator==(const Git&, const Git&) = default;
  };
  struct Npm {
    std::string package;
    std::optional<std::string> version;
    friend bool operator==(const Npm&, const Npm&) = default;
  };
  struct Remote {
    friend bool operator==(const Remote&, const Remote&) = default;
  };
  struct Unknown {
    std::string type;  // as received
    friend bool operator==(const Unknown&, const Unknown&) = default;
  };
  std::variant<Local, Git, Npm, Remote, Unknown> value;
  friend bool operator==(const AgentPluginSource&, const AgentPluginSource&) = default;
};

// "NOT_AVAILABLE", "AVAILABLE", "INSTALLED_BY_DEFAULT", or any other text as received.
struct AgentPluginInstallPolicy {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, unavailable, available, installedByDefault, unknown);
  Kind kind = Kind::available;
  std::string unknownText;
  friend bool operator==(const AgentPluginInstallPolicy&, const AgentPluginInstallPolicy&) = default;
};

// "WORKSPACE_SETTING", "IMPLICIT_CANONICAL_APP", or any other text as received.
struct AgentPluginInstallPolicySource {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, workspaceSetting, implicitCanonicalApp, unknown);
  Kind kind = Kind::unknown;
  std::string unknownText;
  friend bool operator==(const AgentPluginInstallPolicySource&, const AgentPluginInstallPolicySource&) = default;
};

// "AVAILABLE" or "ENABLED" (also when none is sent), "DISABLED_BY_ADMIN", or any other text as received.
struct AgentPluginAvailability {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, available, disabledByAdmin, unknown);
  Kind kind = Kind::available;
  std::string unknownText;
  friend bool operator==(const AgentPluginAvailability&, const AgentPluginAvailability&) = default;
};

// "ON_INSTALL" and "ON_USE" only.
FOUNDATION_NAMED_ENUM(AgentPluginAuthenticationPolicy, onInstall, onUse);

// "disabled_by_admin", "plan_not_eligible", "required_app_unavailable" and "unknown" only.
FOUNDATION_NAMED_ENUM(AgentPluginDisabledReason, disabledByAdministrator, planNotEligible, requiredAppUnavailable,
                      unknown);

struct AgentPluginIcon {
  std::optional<std::string> lightPath;
  std::optional<std::string> darkPath;
  std::optional<std::string> lightURL;
  std::optional<std::string> darkURL;
  friend bool operator==(const AgentPluginIcon&, const AgentPluginIcon&) = default;
};

struct AgentPluginInstallBlockReason {
  FOUNDATION_NAMED_NESTED_ENUM(Kind,
    planNotEligible,                   // carries the plan types
    availabilityUnknown,               // carries the availability text
    installPolicyUnknown,              // carries the install policy text
    sourceUnknown,                     // carries the source type text
    catalogEntryUnavailable,           // the plugin looked for is not in the catalog
    disabledByAdministrator,
    requiredAppUnavailable,
    installPolicyUnavailable,
    installationInterstitialRequired,  // the runtime wants a review screen this application does not show
    reasonUnknown
  );
  Kind kind = Kind::reasonUnknown;
  std::optional<std::vector<std::string>> eligiblePlanTypes;
  std::string receivedText;

  // "pluginPlanNotEligible", ...; never the payload.
  std::string code() const;
  friend bool operator==(const AgentPluginInstallBlockReason&, const AgentPluginInstallBlockReason&) = default;
};

struct AgentPluginInstallability {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, alreadyInstalled, installable, blocked);
  Kind kind = Kind::installable;
  std::optional<AgentPluginInstallBlockReason> reason;  // of `blocked`

  static AgentPluginInstallability blocked(AgentPluginInstallBlockReason reason) { return {Kind::blocked, std::move(reason)}; }
  friend bool operator==(const AgentPluginInstallability&, const AgentPluginInstallability&) = default;
};

struct AgentPluginSummary {
  std::string pluginID;
  std::string name;
  std::optional<std::string> displayName;
  std::optional<std::string> shortDescription;
  std::optional<std::string> longDescription;
  std::optional<std::string> developerName;
  std::optional<std::string> category;
  std::vector<std::string> keywords;
  std::string marketplaceName;
  std::optional<std::string> marketplacePath;
  AgentPluginSource source;
  std::optional<std::string> remotePluginID;
  std::optional<std::string> version;
  std::optional<std::string> localVersion;
  std::optional<std::int64_t> installedAtUnixSeconds;
  bool installed = false;
  bool enabled = false;
  AgentPluginInstallPolicy installPolicy;
  std::optional<AgentPluginInstallPolicySource> installPolicySource;
  AgentPluginAvailability availability;
  AgentPluginAuthenticationPolicy authenticationPolicy = AgentPluginAuthenticationPolicy::onInstall;
  std::optional<AgentPluginDisabledReason> disabledReason;
  std::optional<std::vector<std::string>> eligiblePlanTypes;
  std::optional<bool> mustShowInstallationInterstitial;
  std::vector<std::string> capabilities;
  AgentPluginIcon icon;
  std::optional<std::string> websiteURL;
  std::optional<std::string> privacyPolicyURL;
  std::optional<std::string> termsOfServiceURL;

  // marketplaceName "::" pluginID: the same plugin may be listed by several marketplaces.
  std::string id() const;
  // The display name when there is one, else the name.
  const std::string& displayTitle() const { return displayName ? *displayName : name; }
  AgentPluginInstallability installBlockReason() const;
  friend bool operator==(const AgentPluginSummary&, const AgentPluginSummary&) = default;
};

struct AgentPluginMarketplace {
  std::string name;
  std::optional<std::string> displayName;
  std::optional<std::string> path;  // absolute; none for a remote marketplace
  std::vector<AgentPluginSummary> plugins;
  friend bool operator==(const AgentPluginMarketplace&, const AgentPluginMarketplace&) = default;
};

struct AgentPluginMarketplaceLoadError {
  std::string path;
  std::string message;
  friend bool operator==(const AgentPluginMarketplaceLoadError&, const AgentPluginMarketplaceLoadError&) = default;
};

struct AgentPluginMarketplaceUpgradeError {
  std::string name;
  std::string message;
  friend bool operator==(const AgentPluginMarketplaceUpgradeError&, const AgentPluginMarketplaceUpgradeError&) =
      default;
};

struct AgentPluginCatalog {
  std::vector<AgentPluginMarketplace> marketplaces;
  std::vector<AgentPluginMarketplaceLoadError> loadErrors;
  std::vector<std::string> featuredPluginIDs;

  // Every marketplace's plugins, in marketplace order.
  std::vector<AgentPluginSummary> allPlugins() const;
  friend bool operator==(const AgentPluginCatalog&, const AgentPluginCatalog&) = default;
};

struct AgentPluginAppDependency {
  std::string id;
  std::string name;
  std::optional<std::string> installURL;
  friend bool operator==(const AgentPluginAppDependency&, const AgentPluginAppDependency&) = default;
};

struct AgentPluginDetail {
  AgentPluginSummary summary;
  std::vector<std::string> skillNames;
  std::vector<std::string> mcpServerNames;
  std::vector<AgentPluginAppDependency> apps;
  std::vector<std::string> hookNames;

  std::vector<std::string> appNames() const;
  friend bool operator==(const AgentPluginDetail&, const AgentPluginDetail&) = default;
};

struct AgentPluginInstallResult {
  std::vector<AgentPluginAppDependency> appsNeedingAuthentication;
  AgentPluginAuthenticationPolicy authenticationPolicy = AgentPluginAuthenticationPolicy::onInstall;
  friend bool operator==(const AgentPluginInstallResult&, const AgentPluginInstallResult&) = default;
};

struct AgentPluginMarketplaceUpgradeResult {
  std::vector<std::string> selectedMarketplaces;
  std::vector<std::string> upgradedRoots;
  std::vector<AgentPluginMarketplaceUpgradeError> errors;
  friend bool operator==(const AgentPluginMarketplaceUpgradeResult&, const AgentPluginMarketplaceUpgradeResult&) =
      default;
};

}  // namespace wayfern
