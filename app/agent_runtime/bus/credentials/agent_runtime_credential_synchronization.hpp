#pragma once
// AgentRuntimeCredentialSynchronization: keeps the runtime's sign-in in step with the account. While
// a runtime generation runs, every newer access token is pushed with "account/login/start" and a
// cleared credential signs the runtime out with "account/logout". Pushes are deduplicated by the
// token's digest, ordered by its epoch and shared: at most one is in flight, and concurrent callers
// wait for it. Before user work, an account must be active and the runtime must hold its token; a
// turn refused for an account reason refreshes the account, one refresh at a time.
//
// Bound to the bus's strand: the bus calls it from its own bodies, and it reaches the bus only
// through `AgentRuntimeCredentialHost`. Its tasks reach it only while the bus's `lifetime` is alive.
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/account/corvane_access_token_providing.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/bus/credentials/agent_runtime_account_sign_out_failure.hpp"
#include "app/agent_runtime/bus/credentials/agent_runtime_synchronized_credential.hpp"
#include "app/agent_runtime/bus/lifecycle/agent_runtime_bus_strand_binding.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_runtime/process/lifecycle/vaded_app_server_lifecycle_state.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// What the credential synchronisation needs of the bus; called on its strand.
class AgentRuntimeCredentialHost {
 public:
  virtual std::optional<AgentRuntimeGeneration> runningGeneration() const = 0;
  virtual bool isStopping() const = 0;
  virtual bool acceptsWork() const = 0;
  virtual boost::asio::awaitable<VadedAppServerLifecycleState> runtimeState() = 0;
  // The bus's own runtime-scope channel and command path, as for any of its requests.
  virtual boost::asio::awaitable<AgentRuntimeChannelResult> openAccountChannel() = 0;
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> sendAccountCommand(AgentRuntimeMethod method,
                                                                              VadedJSONValue params,
                                                                              AgentRuntimeDeliveryChannelID channelID,
                                                                              AgentRuntimeBusDeadline deadline) = 0;
  virtual boost::asio::awaitable<void> closeAccountChannel(AgentRuntimeDeliveryChannelID channelID) = 0;
  // The bus's own entries, each running on its strand as a call of its own.
  virtual boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> synchronizeAccessTokenCredential(
      CorvaneAccessToken token) = 0;
  virtual boost::asio::awaitable<std::expected<void, AgentRuntimeAccountSignOutFailure>> signOutRuntimeAccount() = 0;
  // The credential the runtime holds changed: threads prepared under the earlier one are stale.
  virtual void synchronizedCredentialChanged() = 0;

 protected:
  ~AgentRuntimeCredentialHost() = default;
};

class AgentRuntimeCredentialSynchronization {
 public:
  using CredentialResult = std::expected<void, AgentRuntimeBusFailure>;
  using SignOutResult = std::expected<void, AgentRuntimeAccountSignOutFailure>;

  // Without a provider the runtime is never signed in; without accounts the bus never asks for one.
  AgentRuntimeCredentialSynchronization(AgentRuntimeBusStrandBinding binding, AgentRuntimeCredentialHost& host,
                                        foundation::Clock& clock,
                                        std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider,
                                        std::optional<AgentRuntimeCorvaneAccounts> corvaneAccounts);

  // A launch's start: the token updates are followed while `generation` runs.
  void start(const AgentRuntimeGeneration& generation, std::weak_ptr<void> lifetime);
  // Cancels the update loop and forgets the push in flight and the pushed credential.
  void end();
  // The push in flight is no longer the bus's; its waiters still get its answer.
  void forgetFlight();

  // Succeeds once the runtime is signed in with `token` (or already was).
  boost::asio::awaitable<CredentialResult> synchronize(CorvaneAccessToken token, std::weak_ptr<void> lifetime);
  boost::asio::awaitable<SignOutResult> signOut();
  // Before user work: an account is signed in and the runtime holds its current access token. Fails
  // with corvaneAccountsUnavailable without account services, corvaneAccount when no account is
  // active, a sign-out runs or the account gives no token, credentialSynchronizationFailed when the
  // push fails.
  boost::asio::awaitable<CredentialResult> ensureSynchronized();
  // Waits while a push is in flight; its failure, if it failed.
  boost::asio::awaitable<CredentialResult> settlePushInFlight();
  // Starts a refresh of the account unless one runs; its outcome is the account service's business.
  void refreshAccountEvidence(std::weak_ptr<void> lifetime);

  const std::optional<AgentRuntimeSynchronizedCredential>& current() const;

 private:
  struct Flight {
    foundation::Uuid id;
    AgentRuntimeSynchronizedCredential credential;
    std::shared_ptr<foundation::SharedOutcome<CredentialResult>> result;
  };

  static boost::asio::awaitable<void> runAccessTokenUpdates(AgentRuntimeCredentialSynchronization* synchronization,
                                                            std::weak_ptr<void> lifetime,
                                                            AgentRuntimeGeneration generation);
  boost::asio::awaitable<void> applyAccessTokenUpdate(CorvaneAccessTokenUpdate update,
                                                      AgentRuntimeGeneration generation);
  static boost::asio::awaitable<void> runFlight(AgentRuntimeCredentialSynchronization* synchronization,
                                                std::weak_ptr<void> lifetime, CorvaneAccessToken token,
                                                AgentRuntimeBusDeadline deadline,
                                                std::shared_ptr<foundation::SharedOutcome<CredentialResult>> result);
  boost::asio::awaitable<CredentialResult> performPush(CorvaneAccessToken token, AgentRuntimeBusDeadline deadline);
  boost::asio::awaitable<CredentialResult> sendAccountLogin(const CorvaneAccessToken& token,
                                                            AgentRuntimeBusDeadline deadline);
  void completeFlight(const Flight& flight, const CredentialResult& result);
  static boost::asio::awaitable<void> runAccountEvidenceRefresh(AgentRuntimeCredentialSynchronization* synchronization,
                                                                std::weak_ptr<void> lifetime,
                                                                std::shared_ptr<CorvaneAccountServicing> service);
  void replace(std::optional<AgentRuntimeSynchronizedCredential> credential);

  const AgentRuntimeBusStrandBinding binding_;
  AgentRuntimeCredentialHost& host_;
  foundation::Clock& clock_;
  const std::shared_ptr<CorvaneAccessTokenProviding> accessTokenProvider_;
  const std::optional<AgentRuntimeCorvaneAccounts> corvaneAccounts_;
  // At most one refresh of the account after business errors runs at a time.
  bool accountEvidenceRefreshRunning_ = false;
  std::optional<foundation::OwnedTask<void>> accessTokenUpdateTask_;
  std::optional<AgentRuntimeSynchronizedCredential> synchronized_;
  std::optional<Flight> flight_;
};

}  // namespace wayfern
