#pragma once
// The single owner of the user's VodiDUD connection: it runs the sign-in program through its driver,
// keeps the responses relay's VodiDUD credential and route in step with control commands, and
// publishes its whole state as a VodiDUDServiceSnapshot to any number of observers.
//
// An actor. Every operation that suspends records the identity it works for (the connection revision,
// its operation id, the route restore's id) and changes the state afterwards only while that identity
// is still current; newer operations replace identities and so void older work without cancelling it.
// One exclusive operation at a time (connect, cancel, disconnect, credential refresh, usage refresh):
// connect and refresh fail busy while another runs, cancel and disconnect take the slot over.
// Credential and route commands carry epochs of their own, from 1 for each attached relay.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/agent_runtime/infrastructure/model_services/vodidud_model_service.hpp"
#include "app/account/account_services/observer_sinks.hpp"
#include "app/shared_values/account/vodidud_service_snapshot.hpp"
#include "app/account/relay_supervision/macos_responses_relay_process.hpp"
#include "app/account/vodidud_connection/macos_vodidud_credential_store.hpp"
#include "app/account/vodidud_connection/macos_vodidud_login_process.hpp"
#include "foundation/concurrency/observer_stream.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/user_defaults.hpp"

namespace wayfern {

inline constexpr std::string_view kConnectionGuideDismissedDefault = "ai.corvane.talvo.vodidud.connectionGuideDismissed";

using VodiDUDServiceSnapshotStream = foundation::ObserverStream<VodiDUDServiceSnapshot>;

struct VodiDUDModelServiceDependencies {
  std::optional<WayfernSettingsAccess> settings;
  std::shared_ptr<MacOSVodiDUDLoginProcess> login;
  MacOSVodiDUDCredentialStore credentials;
  // Runs the keychain calls, which block.
  foundation::BlockingExecutor& blocking;
  platform::UserDefaults& userDefaults;
  foundation::Clock& clock;
  // Seconds since 1970-01-01 UTC.
  std::function<double()> wallClockSeconds;
  // A failure survived by the operation of this name ("vodidud_refresh"...): a non-fatal error report.
  std::function<void(std::string_view operationName, std::string description)> reportFailure;
};

class VodiDUDModelServiceActor final : public VodiDUDModelService,
                                       public foundation::Actor,
                                       public std::enable_shared_from_this<VodiDUDModelServiceActor> {
  struct ConstructionToken {};

 public:
  using Result = std::expected<void, VodiDUDConnectionFailure>;

  static std::shared_ptr<VodiDUDModelServiceActor> create(const boost::asio::any_io_executor& executor,
                                                          VodiDUDModelServiceDependencies dependencies);
  VodiDUDModelServiceActor(ConstructionToken, const boost::asio::any_io_executor& executor,
                           VodiDUDModelServiceDependencies dependencies);
  ~VodiDUDModelServiceActor() override;

  // The current state at once, then every published one; only the newest undelivered is kept.
  boost::asio::awaitable<std::unique_ptr<VodiDUDServiceSnapshotStream>> snapshotUpdates();
  boost::asio::awaitable<VodiDUDServiceSnapshot> state();
  boost::asio::awaitable<void> dismissConnectionGuide();

  // The relay of a new agent runtime launch: attached, then its route and credential status restored
  // in the background.
  boost::asio::awaitable<void> startRouteRestore(std::shared_ptr<MacOSResponsesRelayProcess> relay);
  // The runtime stopped: the relay is forgotten and every background task stops.
  boost::asio::awaitable<void> cancelPendingWork();
  // Waits for a route restore under way, or restarts a failed one.
  boost::asio::awaitable<void> retryRoute();
  // The backend rejected the credential of this revision.
  boost::asio::awaitable<void> handleAuthenticationRejection(foundation::Uuid revision) override;

  boost::asio::awaitable<Result> connect();
  boost::asio::awaitable<Result> cancelConnect();
  boost::asio::awaitable<Result> disconnect();
  boost::asio::awaitable<Result> selectService(ModelService service);
  boost::asio::awaitable<Result> refreshCredential();
  boost::asio::awaitable<void> refreshStatus();

  // The revision of the credential the relay is meant to hold; VodiDUD requests carry it.
  boost::asio::awaitable<foundation::Uuid> credentialRevision();

  boost::asio::awaitable<VodiDUDRouteState> restoredRouteState() override;

 private:
  struct BackgroundTask;

  // Strand-only steps.
  void publish();
  void reportFailure(std::string_view operationName, const VodiDUDConnectionFailure& failure);
  void replaceRevisions();
  void finishOperation(const foundation::Uuid& identity);
  void finishRefreshOperation(const foundation::Uuid& identity);
  void finishCredentialSynchronization(const foundation::Uuid& revision);
  void finishRouteRestore(const foundation::Uuid& identity);
  void applyNotConnectedReset();
  // Reports the failure ("vodidud_connection"), then records it.
  void applyConnectionFailure(const VodiDUDConnectionFailure& failure);
  // "reconnect" with the failure's code and redacted diagnostic; not published.
  void recordConnectionFailure(const VodiDUDConnectionFailure& failure);
  void cancelRefreshTask();
  void scheduleRefresh();
  std::uint64_t nextCredentialEpoch();

  boost::asio::awaitable<Result> connectOnStrand();
  boost::asio::awaitable<Result> cancelConnectOnStrand();
  boost::asio::awaitable<Result> disconnectOnStrand();
  boost::asio::awaitable<Result> selectServiceOnStrand(ModelService service);
  boost::asio::awaitable<Result> refreshCredentialOnStrand();
  boost::asio::awaitable<void> refreshStatusOnStrand();
  boost::asio::awaitable<void> handleAuthenticationRejectionOnStrand(foundation::Uuid revision);
  boost::asio::awaitable<Result> applyLoginSnapshot(VodiDUDLoginSnapshot snapshot);
  // Clears the relay's VodiDUD credential under a new epoch; the relay's answer (success without a
  // relay). The caller reports a failure with `reportRelayClearFailure` while its connection still counts.
  boost::asio::awaitable<MacOSResponsesRelayProcess::ControlResult> clearRelayCredential();
  // "vodidud_relay_clear" reported and "relayClearUnknown" shown; not published.
  void reportRelayClearFailure(const ResponsesRelayControlChannelFailure& failure);
  boost::asio::awaitable<Result> synchronizeRoute(ModelService service);
  boost::asio::awaitable<void> restoreRoute(foundation::Uuid identity, bool reloadFailedSettings);
  boost::asio::awaitable<void> restoreStatus(foundation::Uuid identity);
  boost::asio::awaitable<void> handleRefreshFailure(VodiDUDConnectionFailure failure, foundation::Uuid revision);
  boost::asio::awaitable<std::expected<VodiDUDCredential, VodiDUDConnectionFailure>> loadCredential();

  static boost::asio::awaitable<void> runScheduledRefresh(std::weak_ptr<VodiDUDModelServiceActor> service,
                                                          foundation::Uuid revision,
                                                          foundation::Clock::Duration delay);

  VodiDUDModelServiceDependencies dependencies_;
  std::shared_ptr<MacOSResponsesRelayProcess> relay_;
  VodiDUDServiceSnapshot state_;
  std::uint64_t credentialEpoch_ = 0;
  std::optional<foundation::Uuid> restoringRoute_;
  std::uint64_t routeEpoch_ = 0;
  std::optional<foundation::Uuid> operation_;
  foundation::Uuid connectionRevision_;
  foundation::Uuid credentialRevision_;
  std::optional<foundation::Uuid> synchronizingCredentialRevision_;
  std::set<foundation::Uuid> pendingAuthenticationRejections_;
  bool selectionInProgress_ = false;
  std::shared_ptr<BackgroundTask> restoreRouteTask_;
  std::shared_ptr<BackgroundTask> restoreStatusTask_;
  std::shared_ptr<BackgroundTask> refreshTask_;
  std::optional<foundation::Uuid> refreshOperationID_;
  ObserverSinks<VodiDUDServiceSnapshot> observers_;
};

}  // namespace wayfern
