#include "app/agent_tools/office_tools/registration/office_plugin_registration.hpp"

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/agent_tools/office_tools/registration/office_plugin_identity.hpp"
#include "app/agent_tools/office_tools/registration/office_skill_choices.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release.hpp"

namespace wayfern {

namespace {

using Failure = OfficeToolsInstallationFailure;

constexpr std::string_view kPluginDisabledText =
    "officePluginDisabled: preserve the user's disabled plugin; enable it before explicitly preparing the update";

std::filesystem::path previousPluginRoot(const MacOSOfficeToolsInstallation& installation, std::string_view version) {
  return installation.pluginRoot.parent_path() / ("plugin-" + std::string(version));
}

// As a file URL in standardized form: dot components removed, no trailing separator.
std::string standardizedPath(const std::filesystem::path& path) {
  auto normal = path.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::optional<AgentPluginSummary> officePlugin(const AgentPluginCatalog& catalog) {
  for (auto& plugin : catalog.allPlugins()) {
    if (plugin.pluginID == kOfficePluginID) return plugin;
  }
  return std::nullopt;
}

const std::string* localSourcePath(const AgentPluginSummary& plugin) {
  const auto* local = std::get_if<AgentPluginSource::Local>(&plugin.source.value);
  return local ? &local->path : nullptr;
}

Failure marketplaceConflict(const AgentPluginMarketplace& marketplace, const MacOSOfficeToolsInstallation& installation) {
  return Failure::selectionConflict(expectedOfficeMarketplacePath(installation), marketplace.path,
                                    marketplace.plugins.empty() ? std::nullopt : marketplace.plugins.front().localVersion);
}

// Whether the registration can end at once, from the first listings: the current plugin is ours and
// either its skills are loaded, or the user disabled it at the current version.
std::expected<bool, Failure> alreadyRegistered(const std::optional<AgentPluginSummary>& plugin,
                                               const std::vector<AgentExtensionSkill>& skills,
                                               const MacOSOfficeToolsInstallation& installation) {
  if (!plugin || !plugin->installed) return false;
  if (officeSkillsConfirmed(skills)) {
    if (auto verified = verifyOfficePluginSelection(*plugin, installation); !verified) {
      return std::unexpected(verified.error());
    }
    return true;
  }
  if (plugin->enabled) return false;
  if (plugin->localVersion != kOfficeToolsPluginVersion) {
    return std::unexpected(Failure::preparation(std::string(kPluginDisabledText)));
  }
  if (auto verified = verifyOfficePluginSelection(*plugin, installation); !verified) {
    return std::unexpected(verified.error());
  }
  return true;
}

}  // namespace

std::string expectedOfficeMarketplacePath(const MacOSOfficeToolsInstallation& installation) {
  return (installation.pluginRoot / kOfficeMarketplaceFile).string();
}

bool officeSkillsConfirmed(const std::vector<AgentExtensionSkill>& skills) {
  return std::ranges::all_of(kOfficeSkillNames, [&](std::string_view name) {
    const auto qualified = officeSkillQualifiedName(name);
    return std::ranges::any_of(skills, [&](const AgentExtensionSkill& skill) {
      return skill.name == qualified && officeSkillVersionFolder(skill.path).filename() == kOfficeToolsPluginVersion;
    });
  });
}

OfficePluginRegistrationResult verifyOfficePluginSelection(const AgentPluginSummary& plugin,
                                                           const MacOSOfficeToolsInstallation& installation) {
  const auto expected = expectedOfficeMarketplacePath(installation);
  const auto* source = localSourcePath(plugin);
  const bool ours = plugin.marketplacePath == expected && plugin.localVersion == kOfficeToolsPluginVersion &&
                    source && standardizedPath(*source) == standardizedPath(installation.pluginRoot);
  if (ours) return {};
  return std::unexpected(Failure::selectionConflict(expected, plugin.marketplacePath, plugin.localVersion));
}

std::expected<std::optional<AgentPluginMarketplace>, OfficeToolsInstallationFailure> previousOfficeMarketplace(
    const AgentPluginCatalog& catalog, const MacOSOfficeToolsInstallation& installation) {
  const auto found = std::ranges::find(catalog.marketplaces, kOfficeMarketplaceName, &AgentPluginMarketplace::name);
  if (found == catalog.marketplaces.end()) return std::nullopt;
  const auto& marketplace = *found;
  if (marketplace.path == expectedOfficeMarketplacePath(installation)) return std::nullopt;
  for (const auto version : kPreviousOfficePluginVersions) {
    const auto root = previousPluginRoot(installation, version);
    if (marketplace.path != (root / kOfficeMarketplaceFile).string()) continue;
    const auto* source =
        marketplace.plugins.size() == 1 ? localSourcePath(marketplace.plugins.front()) : nullptr;
    const bool recognised = source && marketplace.plugins.front().pluginID == kOfficePluginID &&
                            marketplace.plugins.front().localVersion == version && *source == root.string();
    if (recognised) return marketplace;
    return std::unexpected(marketplaceConflict(marketplace, installation));
  }
  return std::unexpected(marketplaceConflict(marketplace, installation));
}

boost::asio::awaitable<OfficePluginRegistrationResult> registerOfficePlugin(
    MacOSOfficeToolsInstallation installation, std::shared_ptr<AgentExtensionSettingsHandle> extensions) {
  const auto backendFailure = [](AgentExtensionSettingsFailure failure) {
    return std::unexpected(Failure::fromError(std::move(failure)));
  };
  auto skills = co_await extensions->listSkills(false);
  if (!skills) co_return backendFailure(std::move(skills.error()));
  auto catalog = co_await extensions->loadPluginCatalog(false);
  if (!catalog) co_return backendFailure(std::move(catalog.error()));

  auto done = alreadyRegistered(officePlugin(*catalog), *skills, installation);
  if (!done) co_return std::unexpected(std::move(done.error()));
  if (*done) co_return OfficePluginRegistrationResult();

  auto previous = previousOfficeMarketplace(*catalog, installation);
  if (!previous) co_return std::unexpected(std::move(previous.error()));
  if (auto carried = co_await carryOverOfficeSkillChoices(*skills, *extensions); !carried) {
    co_return std::unexpected(std::move(carried.error()));
  }
  if (*previous) {
    if (auto removed = co_await extensions->removeMarketplace(**previous); !removed) {
      co_return backendFailure(std::move(removed.error()));
    }
  }
  std::string marketplaceRoot = installation.pluginRoot.string();
  std::vector<std::string> noSparsePaths;
  if (auto added = co_await extensions->addMarketplace(std::move(marketplaceRoot), std::nullopt, std::move(noSparsePaths));
      !added) {
    co_return backendFailure(std::move(added.error()));
  }
  auto refetched = co_await extensions->loadPluginCatalog(true);
  if (!refetched) co_return backendFailure(std::move(refetched.error()));
  const auto plugin = officePlugin(*refetched);
  if (!plugin) {
    co_return std::unexpected(
        Failure::blocked(AgentPluginInstallBlockReason{.kind = AgentPluginInstallBlockReason::Kind::catalogEntryUnavailable,
                                                       .eligiblePlanTypes = std::nullopt,
                                                       .receivedText = {}}));
  }
  if (auto verified = verifyOfficePluginSelection(*plugin, installation); !verified) co_return verified;
  const auto installability = plugin->installBlockReason();
  using Installability = AgentPluginInstallability::Kind;
  if (installability.kind == Installability::blocked) {
    co_return std::unexpected(Failure::blocked(installability.reason.value_or(AgentPluginInstallBlockReason{})));
  }
  if (installability.kind == Installability::installable || !officeSkillsConfirmed(*skills)) {
    if (auto installed = co_await extensions->installPlugin(*plugin); !installed) {
      co_return backendFailure(std::move(installed.error()));
    }
  }
  auto reloaded = co_await extensions->listSkills(true);
  if (!reloaded) co_return backendFailure(std::move(reloaded.error()));
  if (officeSkillsConfirmed(*reloaded)) co_return OfficePluginRegistrationResult();
  std::vector<std::string> loaded;
  for (const auto& skill : *reloaded) loaded.push_back(skill.name);
  co_return std::unexpected(Failure::registrationUnconfirmed(std::move(loaded)));
}

}  // namespace wayfern
