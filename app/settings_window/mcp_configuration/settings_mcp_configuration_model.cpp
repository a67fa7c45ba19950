#include "app/settings_window/mcp_configuration/settings_mcp_configuration_model.hpp"

#include "app/settings_window/mcp_configuration/settings_mcp_configuration_reporting.hpp"

namespace wayfern {
namespace {

using WriteStatus = AgentMcpConfigurationMutationReceipt::WriteStatus;
using Outcome = CorvaneTalvoTelemetryOperationOutcome;

std::string writeStatusText(WriteStatus status) {
  return status == WriteStatus::effective ? "effective" : "overridden";
}

// The outcome event of a committed write: effective, or failed as overridden.
void logCommittedWrite(CorvaneTalvoTelemetryOperation operation, const std::map<std::string, std::string>& attributes,
                       WriteStatus status) {
  if (status == WriteStatus::effective) {
    logMcpConfigurationOutcome(operation, Outcome::succeeded, attributes, std::nullopt);
  } else {
    logMcpConfigurationOutcome(operation, Outcome::failed, attributes, kSettingsOverriddenFailureCode);
  }
}

}  // namespace

SettingsMcpConfigurationModel::SettingsMcpConfigurationModel(std::shared_ptr<AgentExtensionSettingsHandle> handle)
    : handle_(std::move(handle)) {}

boost::asio::awaitable<void> SettingsMcpConfigurationModel::load() {
  const auto self = shared_from_this();
  if (isLoading_) co_return;
  observers_.assign(isLoading_, true);
  observers_.assign(failureCode_, std::optional<std::string>());
  auto loaded = co_await handle_->loadMcpConfiguration();
  if (loaded) {
    observers_.assign(snapshot_, std::optional(std::move(*loaded)));
  } else {
    reportMcpConfigurationFailure("load()", loaded.error());
    observers_.assign(failureCode_, std::optional(loaded.error().code()));
  }
  observers_.assign(isLoading_, false);
}

boost::asio::awaitable<bool> SettingsMcpConfigurationModel::save(SettingsMcpConfigurationDraft draft,
                                                                 std::string entryPoint) {
  const auto self = shared_from_this();
  auto attributes = draft.telemetryAttributes();
  attributes["entry_point"] = std::move(entryPoint);
  if (isMutating_ || !snapshot_) co_return false;
  auto snapshot = *snapshot_;  // the write's, whatever a read puts in its place meanwhile
  auto configuration = draft.makeConfiguration();
  if (!configuration) {
    observers_.assign(failureCode_, std::optional<std::string>(kMcpConfigurationInvalidURLCode));
    logMcpConfigurationOutcome(CorvaneTalvoTelemetryOperation::mcpConfigSave, Outcome::failed, attributes,
                               kMcpConfigurationInvalidURLCode);
    co_return false;
  }
  observers_.assign(isMutating_, true);
  observers_.assign(failureCode_, std::optional<std::string>());
  auto written = co_await write(draft.originalName, std::move(*configuration), std::move(snapshot));
  if (!written) {
    failWrite("save(_:entryPoint:)", written.error(), CorvaneTalvoTelemetryOperation::mcpConfigSave, attributes);
    co_return false;
  }
  attributes["write_status"] = writeStatusText(written->writeStatus);
  logCommittedWrite(CorvaneTalvoTelemetryOperation::mcpConfigSave, attributes, written->writeStatus);
  co_await followCommittedWrite(written->writeStatus);
  co_return written->writeStatus == WriteStatus::effective;
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationMutationReceipt>>
SettingsMcpConfigurationModel::write(std::optional<std::string> originalName, AgentMcpConfiguration configuration,
                                     AgentMcpConfigurationSnapshot snapshot) {
  // A rename is an update whose configuration carries the new name. (Kept out of a conditional
  // expression: GCC destroys the result of a co_await there twice.)
  if (originalName)
    co_return co_await handle_->updateMcpServer(*originalName, std::move(configuration), std::move(snapshot));
  co_return co_await handle_->addMcpServer(std::move(configuration), std::move(snapshot));
}

boost::asio::awaitable<void> SettingsMcpConfigurationModel::deleteServer(AgentMcpConfiguredServer server) {
  const auto self = shared_from_this();
  if (isMutating_ || !snapshot_) co_return;
  auto snapshot = *snapshot_;
  observers_.assign(isMutating_, true);
  observers_.assign(failureCode_, std::optional<std::string>());
  auto removed = co_await handle_->removeMcpServer(server.name, std::move(snapshot));
  if (!removed) {
    failWrite("delete(_:)", removed.error(), CorvaneTalvoTelemetryOperation::mcpConfigDelete, {});
    co_return;
  }
  logCommittedWrite(CorvaneTalvoTelemetryOperation::mcpConfigDelete,
                    {{"write_status", writeStatusText(removed->writeStatus)}}, removed->writeStatus);
  co_await followCommittedWrite(removed->writeStatus);
}

boost::asio::awaitable<void> SettingsMcpConfigurationModel::followCommittedWrite(WriteStatus status) {
  observers_.assign(isMutating_, false);
  // The reload reads the new expected version; it is skipped while another read runs.
  co_await load();
  if (status == WriteStatus::overridden) {
    reportMcpConfigurationOverridden();
    // After the reload, which clears the code when it starts.
    observers_.assign(failureCode_, std::optional<std::string>(kMcpConfigurationOverriddenCode));
  }
}

void SettingsMcpConfigurationModel::failWrite(std::string_view operation, const AgentExtensionSettingsFailure& failure,
                                              CorvaneTalvoTelemetryOperation event,
                                              const std::map<std::string, std::string>& attributes) {
  reportMcpConfigurationFailure(operation, failure);
  auto code = failure.code();
  logMcpConfigurationOutcome(event, mcpConfigurationFailureOutcome(code), attributes, code);
  // No reload, also after a post-write failure: a retry keeps the snapshot and its expected version.
  observers_.assign(failureCode_, std::optional(std::move(code)));
  observers_.assign(isMutating_, false);
}

}  // namespace wayfern
