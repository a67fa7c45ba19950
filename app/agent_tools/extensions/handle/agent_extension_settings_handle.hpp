#pragma once
// AgentExtensionSettingsHandle: how the settings pages and the office tools see and change the agent
// runtime's skills, MCP servers (their configuration and resources), plugins and marketplaces. One per
// application, on the main thread: every member is read and written on `mainExecutor`, where every
// operation runs (callers start them there). Observers hear of every change of an observed member;
// `phase` and the three failures tell them of every write, equal or not. The changes of one batch of
// deliveries from the runtime are told once, at the batch's end.
//
// The handle follows the runtime through a delivery channel of its own, opened by the first operation
// that sends a request and again after the channel ended (a runtime restart ends every channel): its
// consumer task schedules refreshes for skill and MCP notifications, debounced by 300 ms on the clock,
// and records OAuth sign-in completions. At most one refresh pass runs; refreshes asked for meanwhile
// cost one follow-up pass.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery.hpp"
#include "app/agent_tools/extensions/agent_oauth_authorization_opening.hpp"
#include "app/agent_tools/extensions/handle/agent_mcp_server_status_listing.hpp"
#include "app/agent_tools/extensions/mcp_editing/agent_mcp_configuration_snapshot.hpp"
#include "app/agent_tools/extensions/mcp_status/agent_mcp_resource_read_result.hpp"
#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/agent_tools/extensions/runtime_requests/agent_extension_runtime_request.hpp"
#include "app/runtime_service/agent_runtime_service.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/shared_outcome.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

class AgentRuntimeDeliveryChannel;
// Registers its plugin through this handle, so this handle knows it only by name.
class OfficeToolsInstallationHandle;

struct AgentExtensionSettingsPhase {
  FOUNDATION_NAMED_NESTED_ENUM(Case, idle, loading, ready, failed);
  Case kind = Case::idle;
  std::optional<AgentExtensionSettingsFailure> failure;  // of `failed`
  friend bool operator==(const AgentExtensionSettingsPhase&, const AgentExtensionSettingsPhase&) = default;
};

template <class T>
using AgentExtensionSettingsResult = std::expected<T, AgentExtensionSettingsFailure>;

class AgentExtensionSettingsHandle : public std::enable_shared_from_this<AgentExtensionSettingsHandle> {
 public:
  static constexpr auto kDebounce = std::chrono::milliseconds(300);

  // Reads the MCP server list for the handle, on the main thread.
  using ReadMcpList =
      std::function<boost::asio::awaitable<AgentMcpStatusListing>(std::shared_ptr<AgentRuntimeBusRequests>, AgentRuntimeDeliveryChannelID)>;
  // The application's operation-failure reporting, with the domain "extension_settings".
  using OperationFailureReporter =
      std::function<void(std::string_view domain, std::string_view operation, const AgentExtensionSettingsFailure&)>;

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    AgentRuntimeService runtime;
    std::optional<std::filesystem::path> skillsWorkspaceURL;  // the agent home; none when not composed
    std::shared_ptr<AgentOAuthAuthorizationOpening> authorizationOpener;  // required
    ReadMcpList readMcpList;                                              // required
    foundation::Clock* clock = nullptr;                                   // required
    OperationFailureReporter reportOperationFailure;                      // none: nothing reported
    std::string collationLocale;  // the order of skills; empty: the environment's
  };

  explicit AgentExtensionSettingsHandle(Dependencies dependencies);
  ~AgentExtensionSettingsHandle();
  AgentExtensionSettingsHandle(const AgentExtensionSettingsHandle&) = delete;
  AgentExtensionSettingsHandle& operator=(const AgentExtensionSettingsHandle&) = delete;

  // The composed `readMcpList`: listMcpServerStatuses on the main thread.
  static ReadMcpList defaultReadMcpList(foundation::Clock& clock);

  const boost::asio::any_io_executor& mainExecutor() const { return mainExecutor_; }

  // ---- Observed members ----
  const AgentExtensionSettingsPhase& phase() const { return phase_; }
  bool skillsLoading() const { return skillsLoading_; }
  bool mcpListLoading() const { return mcpListLoading_; }
  const std::optional<AgentExtensionSettingsFailure>& skillsFailure() const { return skillsFailure_; }
  const std::optional<AgentExtensionSettingsFailure>& mcpListFailure() const { return mcpListFailure_; }
  const std::vector<AgentExtensionSkill>& skills() const { return skills_; }
  const std::vector<AgentMcpServer>& mcpServers() const { return mcpServers_; }
  const std::map<std::string, AgentMcpStartupStatus>& mcpStartupStatuses() const { return mcpStartupStatuses_; }
  const std::set<std::string>& pendingSkillPaths() const { return pendingSkillPaths_; }
  const std::set<std::string>& pendingOAuthServerNames() const { return pendingOAuthServerNames_; }
  const std::set<std::string>& awaitingOAuthServerNames() const { return awaitingOAuthServerNames_; }
  const std::map<std::string, AgentMcpOAuthCompletion>& oauthCompletions() const { return oauthCompletions_; }
  bool isReloadingMcp() const { return isReloadingMcp_; }
  const std::optional<AgentExtensionSettingsFailure>& operationFailure() const { return operationFailure_; }

  const std::optional<std::filesystem::path>& skillsWorkspaceURL() const { return skillsWorkspaceURL_; }

  // The application's one office tools installation, offered to this handle's users (the settings pages and
  // the agent's "load_workspace_dependencies" tool).
  // The composition hands it over once, right after composing it over this handle; none before.
  const std::shared_ptr<OfficeToolsInstallationHandle>& officeTools() const { return officeTools_; }
  void offerOfficeTools(std::shared_ptr<OfficeToolsInstallationHandle> officeTools) {
    officeTools_ = std::move(officeTools);
  }

  // Called on the main thread after every change (see above); the token removes it.
  std::uint64_t addObserver(std::function<void()> observer);
  void removeObserver(std::uint64_t token);

  // ---- Refresh and the delivery subscription ----
  // Clears `operationFailure`, then one pass (or a follow-up of the running one).
  boost::asio::awaitable<void> refresh(bool forceReload);
  boost::asio::awaitable<void> performRefresh(bool forceReload);
  // The bus and the handle's channel, opened when it has none; concurrent callers share one opening.
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentExtensionRequestTarget>> ensureDeliverySubscription();
  // What the consumer task does with one delivery.
  void handleDelivery(const AgentRuntimeDelivery& delivery);
  void scheduleDebouncedRefresh(bool forceReload);
  // The refresh passes started so far (follow-ups included).
  std::uint64_t refreshPassCount() const { return refreshPassCount_; }

  // ---- Skills, MCP reload and OAuth sign-in ----
  boost::asio::awaitable<AgentExtensionSettingsResult<std::vector<AgentExtensionSkill>>> listSkills(bool forceReload);
  boost::asio::awaitable<void> refreshSkills();
  boost::asio::awaitable<void> refreshMcpServers();
  boost::asio::awaitable<void> setSkill(AgentExtensionSkill skill, bool enabled);
  boost::asio::awaitable<void> reloadMcp();
  boost::asio::awaitable<void> authenticate(AgentMcpServer server);
  // The office tools' write of one skill's flag: succeeds only when the runtime reports that state.
  boost::asio::awaitable<AgentExtensionSettingsResult<void>> writeSkillConfiguration(std::string path, bool enabled);

  // ---- MCP configuration ----
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationSnapshot>> loadMcpConfiguration();
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationMutationReceipt>> addMcpServer(
      AgentMcpConfiguration configuration, AgentMcpConfigurationSnapshot snapshot);
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationMutationReceipt>> updateMcpServer(
      std::string currentName, AgentMcpConfiguration configuration, AgentMcpConfigurationSnapshot snapshot);
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationMutationReceipt>> removeMcpServer(
      std::string name, AgentMcpConfigurationSnapshot snapshot);

  // ---- MCP resources ----
  // Only a resource the handle's current entry of the server advertises; at most 4 MiB in total.
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpResourceReadResult>> readMcpResource(
      AgentMcpResource resource, AgentMcpServer server);

  // ---- Plugins and marketplaces ----
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentPluginCatalog>> loadPluginCatalog(bool forceRefetch);
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentPluginDetail>> readPlugin(AgentPluginSummary plugin);
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentPluginInstallResult>> installPlugin(AgentPluginSummary plugin);
  boost::asio::awaitable<AgentExtensionSettingsResult<void>> uninstallPlugin(AgentPluginSummary plugin);
  boost::asio::awaitable<AgentExtensionSettingsResult<void>> addMarketplace(std::string source,
                                                                           std::optional<std::string> refName,
                                                                           std::vector<std::string> sparsePaths);
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentPluginMarketplaceUpgradeResult>> upgradeMarketplaces();
  boost::asio::awaitable<AgentExtensionSettingsResult<void>> removeMarketplace(AgentPluginMarketplace marketplace);

 private:
  using SectionRead = std::function<boost::asio::awaitable<AgentExtensionSettingsResult<void>>()>;
  using OpeningOutcome = foundation::SharedOutcome<AgentExtensionSettingsResult<AgentExtensionRequestTarget>>;

  template <class T>
  void assign(T& member, T value);
  template <class T>
  void assignAlways(T& member, T value);
  void notify();
  void report(std::string_view operation, const AgentExtensionSettingsFailure& failure) const;
  std::optional<std::string> workspacePath() const;

  boost::asio::awaitable<AgentExtensionSettingsResult<AgentExtensionRequestTarget>> openDeliveryChannel(
      std::shared_ptr<AgentRuntimeBusRequests> bus);
  static boost::asio::awaitable<void> consumeDeliveries(std::weak_ptr<AgentExtensionSettingsHandle> handle,
                                                        std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                                        std::shared_ptr<AgentRuntimeBusRequests> bus);
  void channelEnded(const AgentRuntimeDeliveryChannelID& channelID,
                    const std::optional<AgentRuntimeDeliveryChannelFailure>& failure);
  static boost::asio::awaitable<void> debouncedRefresh(std::weak_ptr<AgentExtensionSettingsHandle> handle,
                                                       foundation::Clock* clock);
  void finishRefresh();
  void abandonRefresh();

  boost::asio::awaitable<void> loadSkillsSection(AgentExtensionRequestTarget target, bool forceReload);
  boost::asio::awaitable<void> loadMcpSection(AgentExtensionRequestTarget target);
  boost::asio::awaitable<std::optional<AgentExtensionSettingsFailure>> readSection(SectionRead read);
  boost::asio::awaitable<AgentExtensionSettingsResult<void>> fetchSkills(AgentExtensionRequestTarget target,
                                                                         bool forceReload);
  boost::asio::awaitable<AgentExtensionSettingsResult<void>> fetchMcpServers(AgentExtensionRequestTarget target);
  // The skills of "skills/list" within `timeout`, parsed.
  boost::asio::awaitable<AgentExtensionSettingsResult<std::vector<AgentExtensionSkill>>> readSkills(
      const AgentExtensionRequestTarget& target, bool forceReload, foundation::Clock::Duration timeout);
  boost::asio::awaitable<std::optional<AgentExtensionSettingsFailure>> toggleSkill(std::string path, bool enabled);
  boost::asio::awaitable<std::optional<AgentExtensionSettingsFailure>> requestOAuthLogin(std::string name);

  // MCP configuration editing (mcp_editing/).
  std::string expectedUserConfigFilePath() const;
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentExtensionRequestTarget>> beginMcpConfigurationChange();
  boost::asio::awaitable<AgentExtensionSettingsResult<AgentMcpConfigurationMutationReceipt>> writeMcpConfigurationEdits(
      AgentExtensionRequestTarget target, std::vector<AgentMcpConfigurationEdit> edits,
      AgentMcpConfigurationSnapshot snapshot, std::string serverName, bool expectPresent);

  // One request of the plugin operations: the subscription, then the request within `timeout`.
  boost::asio::awaitable<AgentExtensionSettingsResult<VadedJSONValue>> sendPluginRequest(
      AgentRuntimeMethod method, VadedJSONValue params, foundation::Clock::Duration timeout);

  const boost::asio::any_io_executor mainExecutor_;
  const AgentRuntimeService runtime_;
  const std::optional<std::filesystem::path> skillsWorkspaceURL_;
  const std::shared_ptr<AgentOAuthAuthorizationOpening> authorizationOpener_;
  const ReadMcpList readMcpList_;
  foundation::Clock* const clock_;
  const OperationFailureReporter reportOperationFailure_;
  const std::string collationLocale_;
  std::shared_ptr<OfficeToolsInstallationHandle> officeTools_;

  AgentExtensionSettingsPhase phase_;
  bool skillsLoading_ = false;
  bool mcpListLoading_ = false;
  std::optional<AgentExtensionSettingsFailure> skillsFailure_;
  std::optional<AgentExtensionSettingsFailure> mcpListFailure_;
  std::vector<AgentExtensionSkill> skills_;
  std::vector<AgentMcpServer> mcpServers_;
  std::map<std::string, AgentMcpStartupStatus> mcpStartupStatuses_;
  std::set<std::string> pendingSkillPaths_;
  std::set<std::string> pendingOAuthServerNames_;
  std::set<std::string> awaitingOAuthServerNames_;
  std::map<std::string, AgentMcpOAuthCompletion> oauthCompletions_;
  bool isReloadingMcp_ = false;
  std::optional<AgentExtensionSettingsFailure> operationFailure_;

  // The delivery subscription: the channel and the task that consumes it, and the opening under way.
  std::shared_ptr<AgentRuntimeDeliveryChannel> channel_;
  std::optional<foundation::OwnedTask<void>> consumerTask_;
  std::shared_ptr<OpeningOutcome> opening_;

  // The refresh pass: none, one running, or one running with a follow-up asked for meanwhile.
  struct NoRefreshPass {};
  struct RefreshPassRunning {};
  struct RefreshFollowUpOwed {
    bool forcesReload = false;
  };
  std::variant<NoRefreshPass, RefreshPassRunning, RefreshFollowUpOwed> refreshPass_;
  // The pending debounced refresh, and whether it forces a reload.
  struct DebouncedRefresh {
    std::optional<foundation::OwnedTask<void>> task;
    bool forcesReload = false;
  };
  DebouncedRefresh debounced_;
  std::uint64_t refreshPassCount_ = 0;

  foundation::ObserverList observers_;
  // While the consumer hands over one batch of deliveries, observers are told once at its end.
  enum class Telling { atOnce, atBatchEnd, owedAtBatchEnd };
  Telling telling_ = Telling::atOnce;
};

}  // namespace wayfern
