#include "app/account/account_services/vodidud_model_service_actor.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/concurrency/escaped_exception_reporter.hpp"
#include "foundation/concurrency/spawned_body_end.hpp"

namespace wayfern {
namespace {

using Failure = VodiDUDConnectionFailure;
using Case = VodiDUDConnectionFailure::Case;
using Result = VodiDUDModelServiceActor::Result;

constexpr double kStatusRestoreRefreshMargin = 60;  // seconds before expiry
constexpr double kRefreshLead = 120;                 // seconds before expiry
constexpr double kShortestRefreshDelay = 30;         // seconds
constexpr double kUsageExpiryMargin = 45;            // seconds

Result failWith(Case kind) { return std::unexpected(Failure::of(kind)); }

// "2025-03-01T08:15:30Z".
std::string internetTime(double secondsSince1970) {
  const std::time_t seconds = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return std::string(text, length);
}

// Only the holder of `slot` may clear it, whatever way the operation ends.
class IdentityRelease {
 public:
  explicit IdentityRelease(std::function<void()> release) : release_(std::move(release)) {}
  ~IdentityRelease() { release_(); }
  IdentityRelease(const IdentityRelease&) = delete;
  IdentityRelease& operator=(const IdentityRelease&) = delete;

 private:
  std::function<void()> release_;
};

boost::asio::awaitable<bool> taskCancelled() {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  co_return state.cancelled() != boost::asio::cancellation_type::none;
}

}  // namespace

// A task the service started and keeps a handle to: it can be cancelled, and awaited to its end.
struct VodiDUDModelServiceActor::BackgroundTask : std::enable_shared_from_this<BackgroundTask> {
  explicit BackgroundTask(foundation::Actor::Strand taskStrand) : strand(std::move(taskStrand)) {}

  foundation::Actor::Strand strand;
  boost::asio::cancellation_signal signal;
  foundation::SharedOutcome<bool> ended;

  // The signal belongs to the task's strand: emitted there, from wherever the cancel comes.
  void cancel() {
    boost::asio::dispatch(strand, [task = shared_from_this()] {
      if (!task->ended.resolved()) task->signal.emit(boost::asio::cancellation_type::terminal);
    });
  }

  static std::shared_ptr<BackgroundTask> start(const foundation::Actor::Strand& strand,
                                               boost::asio::awaitable<void> body) {
    auto task = std::make_shared<BackgroundTask>(strand);
    boost::asio::co_spawn(strand, foundation::endingWithoutCancellationCheck(std::move(body)),
                          boost::asio::bind_cancellation_slot(task->signal.slot(),
                                                              [task](std::exception_ptr error) {
                                                                foundation::reportEscapedException("model service background task", error);
                                                                task->ended.resolve(true);
                                                              }));
    return task;
  }
};

std::shared_ptr<VodiDUDModelServiceActor> VodiDUDModelServiceActor::create(const boost::asio::any_io_executor& executor,
                                                                           VodiDUDModelServiceDependencies dependencies) {
  return std::make_shared<VodiDUDModelServiceActor>(ConstructionToken{}, executor, std::move(dependencies));
}

VodiDUDModelServiceActor::VodiDUDModelServiceActor(ConstructionToken, const boost::asio::any_io_executor& executor,
                                                   VodiDUDModelServiceDependencies dependencies)
    : Actor(executor),
      dependencies_(std::move(dependencies)),
      connectionRevision_(foundation::Uuid::random()),
      credentialRevision_(foundation::Uuid::random()) {
  state_.connectionGuideDismissed = dependencies_.userDefaults.boolean(kConnectionGuideDismissedDefault).value_or(false);
}

VodiDUDModelServiceActor::~VodiDUDModelServiceActor() {
  for (const auto& task : {restoreRouteTask_, restoreStatusTask_, refreshTask_}) {
    if (task) task->cancel();
  }
}

// Observers and publishing.

boost::asio::awaitable<std::unique_ptr<VodiDUDServiceSnapshotStream>> VodiDUDModelServiceActor::snapshotUpdates() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<std::unique_ptr<VodiDUDServiceSnapshotStream>> {
    co_return self->observers_.add(self, self->strand(), foundation::StreamBuffering::newestOnly(), self->state_);
  });
}

boost::asio::awaitable<VodiDUDServiceSnapshot> VodiDUDModelServiceActor::state() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<VodiDUDServiceSnapshot> { co_return self->state_; });
}

boost::asio::awaitable<foundation::Uuid> VodiDUDModelServiceActor::credentialRevision() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<foundation::Uuid> {
    co_return self->credentialRevision_;
  });
}

boost::asio::awaitable<void> VodiDUDModelServiceActor::dismissConnectionGuide() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    // The flag is shown either way; a default that cannot be written only lasts this run.
    (void)self->dependencies_.userDefaults.setBoolean(kConnectionGuideDismissedDefault, true);
    self->state_.connectionGuideDismissed = true;
    self->publish();
    co_return;
  });
}

void VodiDUDModelServiceActor::publish() {
  observers_.publish(state_);
}

void VodiDUDModelServiceActor::reportFailure(std::string_view operationName, const VodiDUDConnectionFailure& failure) {
  // Expected outcomes, not faults.
  if (failure.kind == Case::busy || failure.kind == Case::cancelled) return;
  if (dependencies_.reportFailure) dependencies_.reportFailure(operationName, failure.describe());
}

// Identities.

void VodiDUDModelServiceActor::replaceRevisions() {
  connectionRevision_ = foundation::Uuid::random();
  credentialRevision_ = foundation::Uuid::random();
}

void VodiDUDModelServiceActor::finishOperation(const foundation::Uuid& identity) {
  if (operation_ == identity) operation_.reset();
}

void VodiDUDModelServiceActor::finishRefreshOperation(const foundation::Uuid& identity) {
  if (refreshOperationID_ == identity) refreshOperationID_.reset();
  finishOperation(identity);
}

void VodiDUDModelServiceActor::finishCredentialSynchronization(const foundation::Uuid& revision) {
  if (synchronizingCredentialRevision_ != revision) return;
  synchronizingCredentialRevision_.reset();
  pendingAuthenticationRejections_.clear();
}

void VodiDUDModelServiceActor::finishRouteRestore(const foundation::Uuid& identity) {
  if (restoringRoute_ != identity) return;
  restoringRoute_.reset();
  // The task is the caller itself: dropped, not cancelled.
  restoreRouteTask_.reset();
}

std::uint64_t VodiDUDModelServiceActor::nextCredentialEpoch() {
  if (credentialEpoch_ == std::numeric_limits<std::uint64_t>::max()) {
    foundation::contractViolation("the VodiDUD credential epoch would wrap");
  }
  return ++credentialEpoch_;
}

// State changes shared by several operations.

void VodiDUDModelServiceActor::applyNotConnectedReset() {
  state_.phase = "notConnected";
  state_.credentialStatusKnown = true;
  state_.accountID.reset();
  state_.email.reset();
  state_.plan.reset();
  state_.expiresAt.reset();
  state_.rateLimits.reset();
  state_.failureCode.reset();
  state_.failureDiagnostic.reset();
  state_.relaySynchronized = false;
}

void VodiDUDModelServiceActor::applyConnectionFailure(const VodiDUDConnectionFailure& failure) {
  // A relay failure was reported where it arose.
  if (failure.kind != Case::relay) reportFailure("vodidud_connection", failure);
  recordConnectionFailure(failure);
}

void VodiDUDModelServiceActor::recordConnectionFailure(const VodiDUDConnectionFailure& failure) {
  state_.phase = "reconnect";
  state_.relaySynchronized = false;
  const std::string diagnostic =
      "Failure time: " + internetTime(dependencies_.wallClockSeconds()) + "\nError: " + failure.describe();
  state_.failureDiagnostic = redactSensitiveText(diagnostic, false);
  state_.failureCode = failure.canonicalCode();
}

void VodiDUDModelServiceActor::cancelRefreshTask() {
  if (refreshTask_) refreshTask_->cancel();
  refreshTask_.reset();
}

boost::asio::awaitable<MacOSResponsesRelayProcess::ControlResult> VodiDUDModelServiceActor::clearRelayCredential() {
  const std::uint64_t epoch = nextCredentialEpoch();
  if (!relay_) co_return MacOSResponsesRelayProcess::ControlResult();
  const auto relay = relay_;
  // co_await-temporary: constructor
  co_return co_await relay->sendControlCommand({ResponsesRelayControlAction::clearVodiDUD, epoch});
}

void VodiDUDModelServiceActor::reportRelayClearFailure(const ResponsesRelayControlChannelFailure& failure) {
  if (dependencies_.reportFailure) dependencies_.reportFailure("vodidud_relay_clear", failure.describe());
  state_.failureCode = "relayClearUnknown";
}

boost::asio::awaitable<std::expected<VodiDUDCredential, VodiDUDConnectionFailure>>
VodiDUDModelServiceActor::loadCredential() {
  const MacOSVodiDUDCredentialStore store = dependencies_.credentials;
  auto reading = dependencies_.blocking.run([store] { return store.loadCredential(); });
  co_return co_await std::move(reading);
}

// The relay of a launch.

boost::asio::awaitable<void> VodiDUDModelServiceActor::startRouteRestore(std::shared_ptr<MacOSResponsesRelayProcess> relay) {
  return onStrand([self = shared_from_this(), relay = std::move(relay)]() mutable -> boost::asio::awaitable<void> {
    self->replaceRevisions();
    const foundation::Uuid identity = self->connectionRevision_;
    self->restoringRoute_ = identity;
    self->state_.requestedService.reset();
    self->relay_ = std::move(relay);
    self->credentialEpoch_ = 0;
    self->routeEpoch_ = 0;
    self->state_.relaySynchronized = false;
    self->state_.routeSynchronized = false;
    self->state_.credentialStatusKnown = false;
    self->state_.routeFailureCode.reset();
    self->publish();
    if (self->restoreRouteTask_) self->restoreRouteTask_->cancel();
    if (self->restoreStatusTask_) self->restoreStatusTask_->cancel();
    self->restoreRouteTask_ = BackgroundTask::start(self->strand(), self->restoreRoute(identity, false));
    self->restoreStatusTask_ = BackgroundTask::start(self->strand(), self->restoreStatus(identity));
    co_return;
  });
}

boost::asio::awaitable<void> VodiDUDModelServiceActor::cancelPendingWork() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    self->restoringRoute_.reset();
    for (auto* task : {&self->restoreRouteTask_, &self->restoreStatusTask_}) {
      if (*task) (*task)->cancel();
      task->reset();
    }
    self->replaceRevisions();
    self->relay_.reset();
    self->cancelRefreshTask();
    self->state_.relaySynchronized = false;
    self->state_.routeSynchronized = false;
    self->state_.credentialStatusKnown = false;
    self->publish();
    co_return;
  });
}

boost::asio::awaitable<void> VodiDUDModelServiceActor::retryRoute() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    if (const auto running = self->restoreRouteTask_) {
      (void)co_await running->ended.wait();
      co_return;
    }
    if (!self->relay_ || self->selectionInProgress_ || self->state_.routeSynchronized ||
        !self->state_.routeFailureCode) {
      co_return;
    }
    const foundation::Uuid identity = foundation::Uuid::random();
    self->restoringRoute_ = identity;
    const auto task = BackgroundTask::start(self->strand(), self->restoreRoute(identity, true));
    self->restoreRouteTask_ = task;
    (void)co_await task->ended.wait();
  });
}

boost::asio::awaitable<VodiDUDRouteState> VodiDUDModelServiceActor::restoredRouteState() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<VodiDUDRouteState> {
    if (const auto running = self->restoreRouteTask_) (void)co_await running->ended.wait();
    co_return VodiDUDRouteState{self->state_.routeSynchronized, self->state_.selectedService};
  });
}

boost::asio::awaitable<void> VodiDUDModelServiceActor::restoreRoute(foundation::Uuid identity, bool reloadFailedSettings) {
  const auto self = shared_from_this();
  const auto current = [this, identity] { return restoringRoute_ == identity; };
  const auto settingsUnavailable = [&] {
    if (!current()) return;
    state_.routeFailureCode = "settingsUnavailable";
    publish();
  };
  const std::shared_ptr<WayfernSettingsHandle> handle = dependencies_.settings ? dependencies_.settings->handle() : nullptr;
  if (!handle) {
    settingsUnavailable();
    finishRouteRestore(identity);
    co_return;
  }
  const WayfernSettingsState settings = co_await handle->currentState(reloadFailedSettings);
  if (settings.kind() != WayfernSettingsState::Case::ready || settings.baseSnapshot() == nullptr) {
    settingsUnavailable();
    finishRouteRestore(identity);
    co_return;
  }
  if (!current()) {
    finishRouteRestore(identity);
    co_return;
  }
  const ModelService service = settings.baseSnapshot()->values.preferredModelService == ModelService::vodidud
                                   ? ModelService::vodidud
                                   : ModelService::corvane;
  state_.requestedService = service;
  Result outcome = co_await synchronizeRoute(service);
  const bool firstAttemptFailedAtRelay =
      !outcome && outcome.error() == Failure::relay("routeSynchronizationFailed");
  if (firstAttemptFailedAtRelay) {
    const bool cancelled = co_await taskCancelled();
    if (!current() || cancelled) {
      finishRouteRestore(identity);
      co_return;
    }
    outcome = co_await synchronizeRoute(service);
  }
  if (current()) {
    state_.requestedService.reset();
    if (outcome) {
      state_.selectedService = service;
      state_.routeFailureCode.reset();
    } else {
      if (outcome.error().kind != Case::relay) reportFailure("vodidud_route_sync", outcome.error());
      state_.routeFailureCode = outcome.error().canonicalCode();
    }
    publish();
  }
  finishRouteRestore(identity);
}

boost::asio::awaitable<Result> VodiDUDModelServiceActor::synchronizeRoute(ModelService service) {
  state_.routeSynchronized = false;
  if (!relay_) co_return failWith(Case::runtimeUnavailable);
  const auto relay = relay_;
  if (routeEpoch_ == std::numeric_limits<std::uint64_t>::max()) {
    foundation::contractViolation("the VodiDUD route epoch would wrap");
  }
  const std::uint64_t epoch = ++routeEpoch_;
  ResponsesRelayControlRequest request{ResponsesRelayControlAction::selectService, epoch};
  request.service = std::string(rawValue(service));
  const auto sent = co_await relay->sendControlCommand(std::move(request));
  if (!sent) {
    if (dependencies_.reportFailure) dependencies_.reportFailure("vodidud_route_sync", sent.error().describe());
    co_return std::unexpected(Failure::relay("routeSynchronizationFailed"));
  }
  const bool cancelled = co_await taskCancelled();
  if (relay_ != relay || routeEpoch_ != epoch || cancelled) co_return failWith(Case::cancelled);
  state_.routeSynchronized = true;
  co_return Result();
}

boost::asio::awaitable<Result> VodiDUDModelServiceActor::selectService(ModelService service) {
  return onStrand([self = shared_from_this(), service] { return self->selectServiceOnStrand(service); });
}

boost::asio::awaitable<Result> VodiDUDModelServiceActor::selectServiceOnStrand(ModelService service) {
  if (selectionInProgress_ || restoringRoute_) co_return failWith(Case::busy);
  selectionInProgress_ = true;
  const auto self = shared_from_this();
  IdentityRelease release([this] { selectionInProgress_ = false; });
  if (service == ModelService::vodidud && !(state_.phase == "connected" && state_.relaySynchronized)) {
    co_return failWith(Case::credentialUnavailable);
  }
  const std::shared_ptr<WayfernSettingsHandle> handle = dependencies_.settings ? dependencies_.settings->handle() : nullptr;
  if (!handle) co_return std::unexpected(Failure::settings("unavailable"));
  state_.requestedService = service;
  state_.routeSynchronized = false;
  state_.routeFailureCode.reset();
  publish();
  const Result synchronized = co_await synchronizeRoute(service);
  if (!synchronized) {
    if (synchronized.error().kind != Case::relay) reportFailure("vodidud_route_sync", synchronized.error());
    state_.requestedService.reset();
    state_.routeFailureCode = "relaySynchronizationFailed";
    publish();
    co_return std::unexpected(Failure::relay("synchronizationFailed"));
  }
  state_.selectedService = service;
  state_.requestedService.reset();
  state_.routeFailureCode.reset();
  publish();
  const auto stored = co_await handle->setPreferredModelService(service);
  if (!stored) {
    state_.routeFailureCode = "settingsUnavailable";
    publish();
  }
  co_return Result();
}

// The credential's status at relay start.

boost::asio::awaitable<void> VodiDUDModelServiceActor::restoreStatus(foundation::Uuid identity) {
  const auto self = shared_from_this();
  if (!dependencies_.settings || !dependencies_.settings->handle()) co_return;
  const auto current = [this, identity]() -> boost::asio::awaitable<bool> {
    const bool cancelled = co_await taskCancelled();
    co_return connectionRevision_ == identity && !cancelled;
  };
  bool stillCurrent = co_await current();
  if (!stillCurrent) co_return;
  auto answer = co_await dependencies_.login->run("status");
  const bool retryable = !answer && (answer.error().kind == Case::launchFailed || answer.error().kind == Case::timedOut ||
                                     answer.error().kind == Case::pipeFailed);
  if (retryable) {
    stillCurrent = co_await current();
    if (!stillCurrent) co_return;
    answer = co_await dependencies_.login->run("status");
  }
  Result outcome;
  if (!answer) {
    outcome = std::unexpected(answer.error());
  } else {
    stillCurrent = co_await current();
    if (!stillCurrent) co_return;
    outcome = co_await applyLoginSnapshot(*answer);
    const bool expiresSoon =
        answer->expiresAt && *answer->expiresAt <= dependencies_.wallClockSeconds() + kStatusRestoreRefreshMargin;
    if (outcome && connectionRevision_ == identity && expiresSoon) outcome = co_await refreshCredential();
  }
  if (outcome) co_return;
  stillCurrent = co_await current();
  if (!stillCurrent) co_return;
  applyConnectionFailure(outcome.error());
  publish();
}

// Rejected credentials.

boost::asio::awaitable<void> VodiDUDModelServiceActor::handleAuthenticationRejection(foundation::Uuid revision) {
  return onStrand([self = shared_from_this(), revision] { return self->handleAuthenticationRejectionOnStrand(revision); });
}

boost::asio::awaitable<void> VodiDUDModelServiceActor::handleAuthenticationRejectionOnStrand(foundation::Uuid revision) {
  if (synchronizingCredentialRevision_) {
    // Handled once the credential in flight is settled; older revisions go with the set.
    if (revision == credentialRevision_ || revision == *synchronizingCredentialRevision_) {
      pendingAuthenticationRejections_.insert(revision);
    }
    co_return;
  }
  if (revision != credentialRevision_ || state_.phase != "connected") co_return;
  replaceRevisions();
  const foundation::Uuid connection = connectionRevision_;
  // A refresh already running goes on: its answer may well fix the credential.
  if (!refreshOperationID_ && refreshTask_) refreshTask_->cancel();
  refreshTask_.reset();
  state_.phase = "reconnect";
  state_.failureCode = "credentialInvalid";
  state_.failureDiagnostic.reset();
  state_.relaySynchronized = false;
  state_.rateLimits.reset();
  publish();
  const auto cleared = co_await clearRelayCredential();
  // A newer connection makes the old credential's clear moot: nothing to report.
  if (!cleared && connectionRevision_ == connection) {
    reportRelayClearFailure(cleared.error());
    publish();
  }
}

// Applying the sign-in program's answer.

boost::asio::awaitable<Result> VodiDUDModelServiceActor::applyLoginSnapshot(VodiDUDLoginSnapshot snapshot) {
  const foundation::Uuid connection = connectionRevision_;
  state_.rateLimits = snapshot.rateLimits;
  if (snapshot.state != "connected") {
    applyNotConnectedReset();
    cancelRefreshTask();
    const auto cleared = co_await clearRelayCredential();
    if (connectionRevision_ != connection) co_return failWith(Case::cancelled);
    if (!cleared) reportRelayClearFailure(cleared.error());
    publish();
    co_return Result();
  }
  const auto credential = co_await loadCredential();
  if (!credential) co_return std::unexpected(credential.error());
  if (!snapshot.accountID || *snapshot.accountID != credential->accountID) co_return failWith(Case::credentialInvalid);
  if (!relay_) co_return failWith(Case::runtimeUnavailable);
  const foundation::Uuid revision = foundation::Uuid::random();
  synchronizingCredentialRevision_ = revision;
  ResponsesRelayControlRequest request{ResponsesRelayControlAction::setVodiDUD, nextCredentialEpoch()};
  request.accessToken = credential->accessToken;
  request.accountID = credential->accountID;
  request.credentialRevision = revision;
  const auto relay = relay_;
  const auto sent = co_await relay->sendControlCommand(std::move(request));
  if (!sent) {
    if (dependencies_.reportFailure) dependencies_.reportFailure("vodidud_credential_sync", sent.error().describe());
    finishCredentialSynchronization(revision);
    co_return std::unexpected(Failure::relay("credentialSynchronizationFailed"));
  }
  if (connectionRevision_ != connection) {
    finishCredentialSynchronization(revision);
    co_return failWith(Case::cancelled);
  }
  credentialRevision_ = revision;
  const bool rejectedMeanwhile = pendingAuthenticationRejections_.contains(revision);
  synchronizingCredentialRevision_.reset();
  pendingAuthenticationRejections_.clear();
  state_.phase = "connected";
  state_.credentialStatusKnown = true;
  state_.accountID = snapshot.accountID;
  state_.email = snapshot.email;
  state_.plan = snapshot.plan;
  state_.expiresAt = snapshot.expiresAt;
  state_.failureCode.reset();
  state_.failureDiagnostic.reset();
  state_.relaySynchronized = true;
  if (rejectedMeanwhile) {
    co_await handleAuthenticationRejectionOnStrand(revision);
  } else {
    scheduleRefresh();
    publish();
  }
  finishCredentialSynchronization(revision);
  co_return Result();
}

// Connect and cancel.

boost::asio::awaitable<Result> VodiDUDModelServiceActor::connect() {
  return onStrand([self = shared_from_this()] { return self->connectOnStrand(); });
}

boost::asio::awaitable<Result> VodiDUDModelServiceActor::connectOnStrand() {
  if (operation_) co_return failWith(Case::busy);
  const auto self = shared_from_this();
  cancelRefreshTask();
  replaceRevisions();
  const foundation::Uuid identity = foundation::Uuid::random();
  operation_ = identity;
  IdentityRelease release([this, identity] { finishOperation(identity); });
  state_.phase = "connecting";
  state_.failureCode.reset();
  state_.failureDiagnostic.reset();
  publish();
  const auto answer = co_await dependencies_.login->run("login");
  if (!answer) {
    if (operation_ == identity) {
      applyConnectionFailure(answer.error());
      publish();
    }
    co_return std::unexpected(answer.error());
  }
  if (operation_ != identity) co_return failWith(Case::cancelled);
  const Result applied = co_await applyLoginSnapshot(*answer);
  if (!applied && operation_ == identity) {
    applyConnectionFailure(applied.error());
    publish();
  }
  co_return applied;
}

boost::asio::awaitable<Result> VodiDUDModelServiceActor::cancelConnect() {
  return onStrand([self = shared_from_this()] { return self->cancelConnectOnStrand(); });
}

boost::asio::awaitable<Result> VodiDUDModelServiceActor::cancelConnectOnStrand() {
  const auto self = shared_from_this();
  replaceRevisions();
  const foundation::Uuid identity = foundation::Uuid::random();
  operation_ = identity;
  IdentityRelease release([this, identity] { finishOperation(identity); });
  const bool stopped = co_await dependencies_.login->terminateProcess();
  if (!stopped) {
    const Failure failure = Failure::of(Case::terminationUnknown);
    reportFailure("vodidud_cancel", failure);
    // "connecting" would otherwise stay for good: the connect it cancelled can no longer change it.
    if (operation_ == identity && state_.phase == "connecting") {
      recordConnectionFailure(failure);
      publish();
    }
    co_return std::unexpected(failure);
  }
  if (operation_ != identity) co_return failWith(Case::cancelled);
  const auto answer = co_await dependencies_.login->run("status");
  if (operation_ != identity) co_return failWith(Case::cancelled);
  if (!answer) {
    applyConnectionFailure(answer.error());
    publish();
    co_return Result();
  }
  const Result applied = co_await applyLoginSnapshot(*answer);
  if (applied) co_return Result();
  if (operation_ != identity) co_return failWith(Case::cancelled);
  applyConnectionFailure(applied.error());
  publish();
  co_return Result();
}

// Disconnect.

boost::asio::awaitable<Result> VodiDUDModelServiceActor::disconnect() {
  return onStrand([self = shared_from_this()] { return self->disconnectOnStrand(); });
}

boost::asio::awaitable<Result> VodiDUDModelServiceActor::disconnectOnStrand() {
  const auto self = shared_from_this();
  // Taking the slot voids the late results of a connect, refresh or usage run. The revisions and the
  // refresh schedule stay until the credential is gone: a disconnect that fails leaves the connection
  // working as it was, with the failure shown.
  const foundation::Uuid identity = foundation::Uuid::random();
  operation_ = identity;
  IdentityRelease release([this, identity] { finishOperation(identity); });
  const auto showFailure = [this, identity](const Failure& failure) {
    if (operation_ != identity) return;
    state_.failureCode = failure.canonicalCode();
    publish();
  };
  const bool stopped = co_await dependencies_.login->terminateProcess();
  if (!stopped) {
    const Failure failure = Failure::of(Case::terminationUnknown);
    reportFailure("vodidud_cancel", failure);
    showFailure(failure);
    co_return std::unexpected(failure);
  }
  if (operation_ != identity) co_return failWith(Case::cancelled);
  const MacOSVodiDUDCredentialStore store = dependencies_.credentials;
  auto deleting = dependencies_.blocking.run([store] { return store.deleteCredential(); });
  const platform::KeychainStatus status = co_await std::move(deleting);
  if (status != platform::kKeychainSuccess && status != platform::kKeychainItemNotFound) {
    const Failure failure = Failure::keychain(status);
    reportFailure("vodidud_disconnect", failure);
    showFailure(failure);
    co_return std::unexpected(failure);
  }
  replaceRevisions();
  cancelRefreshTask();
  applyNotConnectedReset();
  const auto cleared = co_await clearRelayCredential();
  if (!cleared) reportRelayClearFailure(cleared.error());
  publish();
  co_return Result();
}

// Credential refresh.

boost::asio::awaitable<Result> VodiDUDModelServiceActor::refreshCredential() {
  return onStrand([self = shared_from_this()] { return self->refreshCredentialOnStrand(); });
}

boost::asio::awaitable<Result> VodiDUDModelServiceActor::refreshCredentialOnStrand() {
  if (operation_) co_return failWith(Case::busy);
  const auto self = shared_from_this();
  const foundation::Uuid identity = foundation::Uuid::random();
  operation_ = identity;
  refreshOperationID_ = identity;
  IdentityRelease release([this, identity] { finishRefreshOperation(identity); });
  const foundation::Uuid connection = connectionRevision_;
  const auto answer = co_await dependencies_.login->run("refresh");
  if (!answer) co_return std::unexpected(answer.error());
  if (operation_ != identity || connectionRevision_ != connection) co_return failWith(Case::cancelled);
  co_return co_await applyLoginSnapshot(*answer);
}

void VodiDUDModelServiceActor::scheduleRefresh() {
  cancelRefreshTask();
  if (!state_.expiresAt) return;
  const double delaySeconds =
      std::max(*state_.expiresAt - dependencies_.wallClockSeconds() - kRefreshLead, kShortestRefreshDelay);
  const auto delay = std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(delaySeconds));
  refreshTask_ = BackgroundTask::start(strand(), runScheduledRefresh(weak_from_this(), connectionRevision_, delay));
}

boost::asio::awaitable<void> VodiDUDModelServiceActor::runScheduledRefresh(std::weak_ptr<VodiDUDModelServiceActor> service,
                                                                           foundation::Uuid revision,
                                                                           foundation::Clock::Duration delay) {
  foundation::Clock* clock = nullptr;
  if (const auto owner = service.lock()) clock = &owner->dependencies_.clock;
  if (clock == nullptr) co_return;
  // Held only weakly while it sleeps.
  co_await clock->sleepUntilContinuous(clock->continuousNow() +
                                       std::chrono::duration_cast<foundation::ContinuousClock::duration>(delay));
  const auto owner = service.lock();
  if (!owner) co_return;
  const Result refreshed = co_await owner->refreshCredential();
  if (refreshed) co_return;
  const bool cancelled = co_await taskCancelled();
  if (cancelled) co_return;
  // Busy: another operation ran. Cancelled: one took the slot over (a disconnect, say) and may yet fail,
  // which must leave the connection refreshing as before.
  if (refreshed.error().kind == Case::busy || refreshed.error().kind == Case::cancelled) {
    if (owner->connectionRevision_ == revision && owner->state_.phase == "connected") owner->scheduleRefresh();
    co_return;
  }
  co_await owner->handleRefreshFailure(refreshed.error(), revision);
}

boost::asio::awaitable<void> VodiDUDModelServiceActor::handleRefreshFailure(VodiDUDConnectionFailure failure,
                                                                           foundation::Uuid revision) {
  if (connectionRevision_ != revision) co_return;
  state_.phase = "reconnect";
  if (failure.kind != Case::relay) reportFailure("vodidud_refresh", failure);
  state_.failureCode = "refreshFailed";
  state_.relaySynchronized = false;
  const auto cleared = co_await clearRelayCredential();
  if (!cleared) reportRelayClearFailure(cleared.error());
  publish();
}

// Usage.

boost::asio::awaitable<void> VodiDUDModelServiceActor::refreshStatus() {
  return onStrand([self = shared_from_this()] { return self->refreshStatusOnStrand(); });
}

boost::asio::awaitable<void> VodiDUDModelServiceActor::refreshStatusOnStrand() {
  if (operation_ || state_.phase != "connected") co_return;
  if (state_.expiresAt && *state_.expiresAt <= dependencies_.wallClockSeconds() + kUsageExpiryMargin) co_return;
  const auto self = shared_from_this();
  const foundation::Uuid identity = foundation::Uuid::random();
  operation_ = identity;
  IdentityRelease release([this, identity] { finishOperation(identity); });
  const foundation::Uuid connection = connectionRevision_;
  const auto answer = co_await dependencies_.login->run("usage");
  const bool current = operation_ == identity && connectionRevision_ == connection;
  if (!answer) {
    if (!current) co_return;
    reportFailure("vodidud_usage", answer.error());
    state_.rateLimits.reset();
    publish();
    co_return;
  }
  if (current && state_.phase == "connected" && answer->accountID == state_.accountID) {
    state_.rateLimits = answer->rateLimits;
    publish();
  }
}

}  // namespace wayfern
