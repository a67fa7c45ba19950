#pragma once
// The observable model of the MCP configuration section: the last configuration snapshot read from the
// agent runtime, whether a read or a write runs, and the failure code of the last operation. It reads,
// saves and removes servers through the extension settings handle, with analytics events and error
// reports; nothing is thrown to callers, every outcome ends in the observed members.
//
// Main thread only (the handle's executor). Only one read and one write run at a time; a read may run
// during a write, which keeps the snapshot it started with. Operations keep the model alive until
// they end, so a save outlives a closed editor; made with std::make_shared.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"
#include "app/settings_window/mcp_configuration/settings_mcp_configuration_draft.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace wayfern {

class SettingsMcpConfigurationModel : public std::enable_shared_from_this<SettingsMcpConfigurationModel> {
 public:
  explicit SettingsMcpConfigurationModel(std::shared_ptr<AgentExtensionSettingsHandle> handle);
  SettingsMcpConfigurationModel(const SettingsMcpConfigurationModel&) = delete;
  SettingsMcpConfigurationModel& operator=(const SettingsMcpConfigurationModel&) = delete;

  // ---- Observed members ----
  // The last snapshot read successfully; kept through later failures, never cleared.
  const std::optional<AgentMcpConfigurationSnapshot>& snapshot() const { return snapshot_; }
  bool isLoading() const { return isLoading_; }
  bool isMutating() const { return isMutating_; }
  // Cleared when a read or a write starts; stays until then so that an editor opened later shows it.
  const std::optional<std::string>& failureCode() const { return failureCode_; }
  const std::shared_ptr<AgentExtensionSettingsHandle>& handle() const { return handle_; }

  // Called after every change of an observed member; a write of an equal value tells nobody.
  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // ---- Operations ----
  // Reads the snapshot; returns at once while a read runs.
  boost::asio::awaitable<void> load();
  // Writes the draft as an add, or as an update of its original server. True only when the write was
  // committed and is effective; false when refused (a write runs, or nothing was read yet), invalid,
  // failed, or committed but overridden by a layer of higher precedence. `entryPoint` ("editor",
  // "server_row") is only logged.
  boost::asio::awaitable<bool> save(SettingsMcpConfigurationDraft draft, std::string entryPoint);
  // Removes `server`; returns at once while a write runs or before anything was read.
  boost::asio::awaitable<void> deleteServer(AgentMcpConfiguredServer server);

 private:
  // An update of `originalName` when present, else an add.
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationMutationReceipt>> write(
      std::optional<std::string> originalName, AgentMcpConfiguration configuration,
      AgentMcpConfigurationSnapshot snapshot);
  // After a committed write: the reload, and the report and code of an overridden one.
  boost::asio::awaitable<void> followCommittedWrite(AgentMcpConfigurationMutationReceipt::WriteStatus status);
  // A failed save or removal: its report, outcome event and code.
  void failWrite(std::string_view operation, const AgentExtensionSettingsFailure& failure,
                 CorvaneTalvoTelemetryOperation event, const std::map<std::string, std::string>& attributes);

  const std::shared_ptr<AgentExtensionSettingsHandle> handle_;
  std::optional<AgentMcpConfigurationSnapshot> snapshot_;
  bool isLoading_ = false;
  bool isMutating_ = false;
  std::optional<std::string> failureCode_;
  foundation::ObserverList observers_;
};

}  // namespace wayfern
