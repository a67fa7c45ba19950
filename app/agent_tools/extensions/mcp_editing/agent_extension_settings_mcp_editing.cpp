// The handle's reading and editing of the MCP servers of the runtime's user configuration: one snapshot
// from "config/read", and each change one "config/batchWrite" against the snapshot's version, followed
// by a reload of the runtime's MCP servers and a status read that proves the change.
#include <algorithm>
#include <chrono>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/text_order.hpp"

namespace wayfern {
namespace {

constexpr auto kMcpConfigurationTimeout = std::chrono::seconds(30);

AgentExtensionSettingsFailure configurationInvalid(AgentMcpConfigurationValidationFailure failure) {
  return AgentExtensionSettingsFailure::mcpConfigurationInvalid(failure);
}

bool nonEmptyObject(const VadedJSONValue* value) { return value && value->ifObject() && !value->ifObject()->empty(); }

// The first layer whose name is an object of the type "user"; later user layers are never consulted.
const VadedJSONValue* firstUserLayer(const VadedJSONArray& layers) {
  for (const auto& layer : layers) {
    if (!nonEmptyObject(&layer)) continue;
    const auto* name = layer.find("name");
    if (!nonEmptyObject(name)) continue;
    if (const auto* type = name->findString("type"); type && *type == "user") return &layer;
  }
  return nullptr;
}

const AgentMcpConfiguredServer* snapshotServer(const AgentMcpConfigurationSnapshot& snapshot, std::string_view name) {
  const auto found = std::ranges::find(snapshot.servers, name, &AgentMcpConfiguredServer::name);
  return found == snapshot.servers.end() ? nullptr : &*found;
}

VadedJSONValue editParams(const AgentMcpConfigurationEdit& edit) {
  const auto* configuration = std::get_if<AgentMcpConfiguration>(&edit.value);
  return VadedJSONObject{{"keyPath", "mcp_servers." + edit.serverName},
                         {"value", configuration ? configuration->configValue() : VadedJSONValue()},
                         {"mergeStrategy", "replace"}};
}

}  // namespace

std::string AgentExtensionSettingsHandle::expectedUserConfigFilePath() const {
  return standardizedFilePath((*skillsWorkspaceURL_ / "config.toml").string());
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentExtensionRequestTarget>>
AgentExtensionSettingsHandle::beginMcpConfigurationChange() {
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::unexpected(std::move(target).error());
  if (!skillsWorkspaceURL_) co_return std::unexpected(AgentExtensionSettingsFailure::workspaceUnavailable());
  co_return std::move(*target);
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationSnapshot>>
AgentExtensionSettingsHandle::loadMcpConfiguration() {
  auto target = co_await beginMcpConfigurationChange();
  if (!target) co_return std::unexpected(std::move(target).error());
  const auto expectedPath = expectedUserConfigFilePath();
  auto answer = co_await target->bus->readConfig(target->channelID, clock_->continuousNow() + kMcpConfigurationTimeout);
  if (!answer) co_return std::unexpected(AgentExtensionSettingsFailure::runtime(std::move(answer).error()));
  const auto readInvalid = [] { return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("configRead")); };
  const auto* layers = nonEmptyObject(&*answer) ? answer->find("layers") : nullptr;
  if (!layers || !layers->ifArray()) co_return readInvalid();
  const auto* layer = firstUserLayer(*layers->ifArray());
  if (!layer) co_return std::unexpected(configurationInvalid(AgentMcpConfigurationValidationFailure::userLayerUnavailable));
  const auto* name = layer->find("name");
  const auto* file = name->findString("file");
  const auto* profile = name->find("profile");
  const auto* version = layer->findString("version");
  const auto* config = layer->find("config");
  if (!file || standardizedFilePath(*file) != expectedPath || (profile && !profile->isNull()) || !version ||
      version->empty() || !config || !config->ifObject()) {
    co_return std::unexpected(configurationInvalid(AgentMcpConfigurationValidationFailure::unexpectedConfigFile));
  }
  AgentMcpConfigurationSnapshot snapshot{expectedPath, *version, {}};
  if (const auto* servers = config->find("mcp_servers")) {
    if (!servers->ifObject()) co_return readInvalid();
    for (const auto& [serverName, entry] : *servers->ifObject()) {
      snapshot.servers.push_back(AgentMcpConfiguredServer::fromEntry(serverName, entry));
    }
  }
  std::ranges::stable_sort(snapshot.servers, [](const auto& a, const auto& b) {
    return foundation::text::codePointLessAfterComposition(a.name, b.name);
  });
  co_return snapshot;
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationMutationReceipt>>
AgentExtensionSettingsHandle::addMcpServer(AgentMcpConfiguration configuration, AgentMcpConfigurationSnapshot snapshot) {
  auto target = co_await beginMcpConfigurationChange();
  if (!target) co_return std::unexpected(std::move(target).error());
  if (auto valid = AgentMcpConfiguration::validate(configuration); !valid) {
    co_return std::unexpected(configurationInvalid(valid.error()));
  }
  const auto name = configuration.name();
  if (snapshotServer(snapshot, name)) co_return std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationConflict(name));
  std::vector<AgentMcpConfigurationEdit> edits{{name, std::move(configuration)}};
  co_return co_await writeMcpConfigurationEdits(std::move(*target), std::move(edits), std::move(snapshot), name, true);
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationMutationReceipt>>
AgentExtensionSettingsHandle::updateMcpServer(std::string currentName, AgentMcpConfiguration configuration,
                                              AgentMcpConfigurationSnapshot snapshot) {
  auto target = co_await beginMcpConfigurationChange();
  if (!target) co_return std::unexpected(std::move(target).error());
  if (auto valid = AgentMcpConfiguration::validate(configuration); !valid) {
    co_return std::unexpected(configurationInvalid(valid.error()));
  }
  if (auto valid = AgentMcpConfiguration::validateServerName(currentName); !valid) {
    co_return std::unexpected(configurationInvalid(valid.error()));
  }
  const auto* current = snapshotServer(snapshot, currentName);
  if (!current || !current->isEditable()) {
    co_return std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationUnavailable(currentName));
  }
  const auto newName = configuration.name();
  std::vector<AgentMcpConfigurationEdit> edits;
  if (newName != currentName) {
    if (snapshotServer(snapshot, newName)) co_return std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationConflict(newName));
    edits.push_back({currentName, AgentMcpConfigurationEdit::Remove{}});
  }
  edits.push_back({newName, std::move(configuration)});
  co_return co_await writeMcpConfigurationEdits(std::move(*target), std::move(edits), std::move(snapshot), newName, true);
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationMutationReceipt>>
AgentExtensionSettingsHandle::removeMcpServer(std::string name, AgentMcpConfigurationSnapshot snapshot) {
  auto target = co_await beginMcpConfigurationChange();
  if (!target) co_return std::unexpected(std::move(target).error());
  if (auto valid = AgentMcpConfiguration::validateServerName(name); !valid) {
    co_return std::unexpected(configurationInvalid(valid.error()));
  }
  const auto* current = snapshotServer(snapshot, name);
  if (!current || !current->isEditable()) co_return std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationUnavailable(name));
  std::vector<AgentMcpConfigurationEdit> edits{{name, AgentMcpConfigurationEdit::Remove{}}};
  co_return co_await writeMcpConfigurationEdits(std::move(*target), std::move(edits), std::move(snapshot), name, false);
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationMutationReceipt>>
AgentExtensionSettingsHandle::writeMcpConfigurationEdits(AgentExtensionRequestTarget target,
                                                         std::vector<AgentMcpConfigurationEdit> edits,
                                                         AgentMcpConfigurationSnapshot snapshot, std::string serverName,
                                                         bool expectPresent) {
  using PostWrite = AgentMcpConfigurationPostWriteFailure;
  if (standardizedFilePath(snapshot.userConfigFilePath) != expectedUserConfigFilePath() || snapshot.expectedVersion.empty()) {
    co_return std::unexpected(configurationInvalid(AgentMcpConfigurationValidationFailure::unexpectedConfigFile));
  }
  VadedJSONArray editList;
  for (const auto& edit : edits) editList.push_back(editParams(edit));
  VadedJSONValue params(VadedJSONObject{{"edits", std::move(editList)},
                                        {"filePath", snapshot.userConfigFilePath},
                                        {"expectedVersion", snapshot.expectedVersion},
                                        {"reloadUserConfig", false}});
  auto answer = co_await sendRuntimeRequest(target, AgentRuntimeMethod::configBatchWrite, std::move(params),
                                            clock_->continuousNow() + kMcpConfigurationTimeout);
  if (!answer) co_return std::unexpected(AgentExtensionSettingsFailure::runtime(std::move(answer).error()));

  // The write answer: from here on the write is committed under its version.
  const auto* version = nonEmptyObject(&*answer) ? answer->findString("version") : nullptr;
  const auto* filePath = nonEmptyObject(&*answer) ? answer->findString("filePath") : nullptr;
  const auto* status = nonEmptyObject(&*answer) ? answer->findString("status") : nullptr;
  const bool statusKnown = status && (*status == "ok" || *status == "okOverridden");
  if (!version || version->empty() || !filePath ||
      standardizedFilePath(*filePath) != standardizedFilePath(snapshot.userConfigFilePath) || !statusKnown) {
    co_return std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationWriteInvalid());
  }
  AgentMcpConfigurationMutationReceipt receipt{
      serverName, *version, *filePath,
      *status == "ok" ? AgentMcpConfigurationMutationReceipt::WriteStatus::effective
                      : AgentMcpConfigurationMutationReceipt::WriteStatus::overridden,
      std::nullopt};

  auto reloaded = co_await target.bus->reloadMcpServers(target.channelID, clock_->continuousNow() + kMcpConfigurationTimeout);
  if (!reloaded) {
    co_return std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationPostWrite(
        serverName, PostWrite::reload(receipt.version, std::move(reloaded).error())));
  }
  auto listed = co_await listMcpServerStatuses(target.bus, target.channelID, *clock_, collationLocale_);
  if (!listed) {
    if (auto* bus = std::get_if<AgentRuntimeBusFailure>(&listed.error())) {
      co_return std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationPostWrite(
          serverName, PostWrite::statusRead(receipt.version, std::move(*bus))));
    }
    co_return std::unexpected(
        AgentExtensionSettingsFailure::mcpConfigurationPostWrite(serverName, PostWrite::statusResponseInvalid(receipt.version)));
  }
  const auto found = std::ranges::find(*listed, serverName, &AgentMcpServer::name);
  const bool present = found != listed->end();
  if (present != expectPresent) {
    co_return std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationPostWrite(
        serverName, PostWrite::statusMismatch(receipt.version, expectPresent, present)));
  }
  if (present) receipt.serverStatus = *found;
  co_await refresh(false);
  co_return receipt;
}

}  // namespace wayfern
