// The model's account and model-catalog observation: the services' states mirrored on the model's
// strand, the account refreshed once at launch and, throttled, when a window becomes key, and the
// agent runtime resumed when an account appears.
#include <string>

#include "app/account/account_services/corvane_account_service_failure_reporting.hpp"
#include "app/account/account_services/telemetry_membership_observer.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"
#include "app/shell/model/app_model.hpp"

namespace wayfern {
namespace {

template <typename Failure>
ReportableError accountFailureError(const Failure& failure, std::string_view typeName) {
  const std::string plain(failure.code());
  return reportableErrorFromTextForms(plain, foundation::qualifiedText(typeName, plain),
                                      static_cast<std::int64_t>(failure.kind()));
}

// The report a newly failed account state files: its failure under the operation that failed.
void reportFailedAccountState(const CorvaneAccountState& state) {
  if (const auto* signIn = std::get_if<CorvaneAccountState::SignInFailed>(&state.value())) {
    recordNonFatalError(accountFailureError(signIn->failure, "CorvaneAuthenticationFailure"), "account_sign_in");
  } else if (const auto* refresh = std::get_if<CorvaneAccountState::RefreshFailed>(&state.value())) {
    recordNonFatalError(reportableError(refresh->failure), "account_refresh");
  } else if (const auto* signOut = std::get_if<CorvaneAccountState::SignOutFailed>(&state.value())) {
    recordNonFatalError(accountFailureError(signOut->failure, "CorvaneSignOutFailure"), "account_sign_out");
  }
}

// Cancels the slot's task and waits for its end; the slot is empty afterwards.
template <typename Slot>
boost::asio::awaitable<void> endSlotTask(Slot& slot) {
  auto task = std::move(slot.task);
  slot = {};
  if (!task) co_return;
  task->cancel();
  co_await task->ended();
}

}  // namespace

// The model catalog.

void AppModel::startCorvaneModelCatalog() {
  requireOwnStrand();
  const auto service = services_.account.modelCatalog.service();
  if (corvaneModelCatalog_.loadTask.task || corvaneModelCatalog_.stateTask.task || !service) return;
  corvaneModelCatalog_.stateTask = {
      ModelTask::start(strand(), followCorvaneModelCatalogState(weak_from_this(), service)), nextTaskID_++};
  const std::uint64_t id = nextTaskID_++;
  corvaneModelCatalog_.loadTask = {ModelTask::start(strand(), runCorvaneModelCatalogLoad(weak_from_this(), service, id)), id};
}

boost::asio::awaitable<void> AppModel::followCorvaneModelCatalogState(std::weak_ptr<AppModel> weak,
                                                                      std::shared_ptr<CorvaneModelCatalogService> service) {
  const auto states = co_await service->stateUpdates();
  while (auto state = co_await states->next()) {
    const auto model = weak.lock();
    if (!model) co_return;
    model->applyCorvaneModelCatalogState(std::move(*state));
  }
}

boost::asio::awaitable<void> AppModel::runCorvaneModelCatalogLoad(std::weak_ptr<AppModel> weak,
                                                                  std::shared_ptr<CorvaneModelCatalogService> service,
                                                                  std::uint64_t taskID) {
  // The outcome reaches the model through the state stream.
  (void)co_await service->load();
  const auto model = weak.lock();
  if (model && model->corvaneModelCatalog_.loadTask.id == taskID) model->corvaneModelCatalog_.loadTask = {};
}

void AppModel::applyCorvaneModelCatalogState(CorvaneModelCatalogState state) {
  requireOwnStrand();
  if (state == corvaneModelCatalog_.state) return;
  corvaneModelCatalog_.state = std::move(state);
  const auto observers = corvaneModelCatalog_.observers;
  for (const auto& observer : observers) observer(corvaneModelCatalog_.state);
}

boost::asio::awaitable<void> AppModel::stopCorvaneModelCatalog() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    co_await endSlotTask(corvaneModelCatalog_.loadTask);
    co_await endSlotTask(corvaneModelCatalog_.stateTask);
  });
}

// The account.

void AppModel::startCorvaneAccountObservation() {
  requireOwnStrand();
  const auto service = services_.account.access.service();
  if (corvaneAccount_.refreshTask.task || corvaneAccount_.stateTask.task || !service) return;
  corvaneAccount_.stateTask = {ModelTask::start(strand(), followCorvaneAccountState(weak_from_this(), service)),
                               nextTaskID_++};
  startCorvaneAccountRefresh(/*onlyWhenSignedIn=*/false);
}

boost::asio::awaitable<void> AppModel::followCorvaneAccountState(std::weak_ptr<AppModel> weak,
                                                                 std::shared_ptr<CorvaneAccountService> service) {
  co_await service->accessTokenUpdates();
  const auto states = co_await service->stateUpdates();
  while (auto state = co_await states->next()) {
    const auto model = weak.lock();
    if (!model) co_return;
    const bool hadAccount = model->corvaneAccount_.state.hasAccount();
    model->applyObservedCorvaneAccountState(std::move(*state));
    if (model->corvaneAccount_.state.hasAccount() && !hadAccount) co_await model->resumeAgentRuntimeIfNeeded();
  }
}

void AppModel::applyObservedCorvaneAccountState(CorvaneAccountState state) {
  requireOwnStrand();
  if (state == corvaneAccount_.state) return;
  reportFailedAccountState(state);
  logTelemetryMembershipObserved(state);
  corvaneAccount_.state = std::move(state);
  const auto observers = corvaneAccount_.observers;
  for (const auto& observer : observers) observer(corvaneAccount_.state);
}

void AppModel::startCorvaneAccountRefresh(bool onlyWhenSignedIn) {
  requireOwnStrand();
  const std::uint64_t id = nextTaskID_++;
  corvaneAccount_.refreshTask = {
      ModelTask::start(strand(), runCorvaneAccountRefresh(weak_from_this(), services_.account.access.service(),
                                                          onlyWhenSignedIn, id)),
      id};
}

boost::asio::awaitable<void> AppModel::runCorvaneAccountRefresh(std::weak_ptr<AppModel> weak,
                                                                std::shared_ptr<CorvaneAccountService> service,
                                                                bool onlyWhenSignedIn, std::uint64_t taskID) {
  if (weak.expired()) co_return;
  // A failed refresh reaches the model as its published state.
  if (!onlyWhenSignedIn || (co_await service->state()).isSignedIn()) (void)co_await service->refresh();
  const auto model = weak.lock();
  if (model && model->corvaneAccount_.refreshTask.id == taskID) model->corvaneAccount_.refreshTask = {};
}

boost::asio::awaitable<void> AppModel::refreshCorvaneAccountOnWindowActivation() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    if (isPreparingForApplicationTermination_ || phase_ != AppPhase::ready) co_return;
    if (!windowActivationRefreshThrottle_.admit(environment_.clock->continuousNow())) co_return;
    // The admission is spent even when nothing is refreshed.
    if (corvaneAccount_.refreshTask.task || !services_.account.access.service()) co_return;
    startCorvaneAccountRefresh(/*onlyWhenSignedIn=*/true);
  });
}

boost::asio::awaitable<void> AppModel::stopCorvaneAccountObservation() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    co_await endSlotTask(corvaneAccount_.refreshTask);
    co_await endSlotTask(corvaneAccount_.stateTask);
    if (const auto service = services_.account.access.service()) co_await service->stopAccessTokenUpdates();
  });
}

// Links opened by other programs: the sign-in's callback.

boost::asio::awaitable<void> AppModel::openURLs(std::vector<std::string> urls) {
  return onStrand([this, urls = std::move(urls)]() -> boost::asio::awaitable<void> {
    const auto service = services_.account.access.service();
    const auto authenticator = services_.account.signInCallbacks;
    if (!service || !authenticator) co_return;
    for (const auto& url : urls) {
      // Only while a sign-in attempt runs; the authenticator ignores every link but its own callback.
      if ((co_await service->state()).kind() != CorvaneAccountState::Case::signingIn) continue;
      (void)co_await authenticator->handleCallbackURL(url);
    }
  });
}

// Reading and observing the mirrored states.

boost::asio::awaitable<CorvaneAccountState> AppModel::corvaneAccountState() {
  return onStrand([this]() -> boost::asio::awaitable<CorvaneAccountState> { co_return corvaneAccount_.state; });
}

boost::asio::awaitable<CorvaneModelCatalogState> AppModel::corvaneModelCatalogState() {
  return onStrand([this]() -> boost::asio::awaitable<CorvaneModelCatalogState> { co_return corvaneModelCatalog_.state; });
}

boost::asio::awaitable<void> AppModel::observeCorvaneAccountState(std::function<void(const CorvaneAccountState&)> observer) {
  return onStrand([this, observer = std::move(observer)]() mutable -> boost::asio::awaitable<void> {
    observer(corvaneAccount_.state);
    corvaneAccount_.observers.push_back(std::move(observer));
    co_return;
  });
}

boost::asio::awaitable<void> AppModel::observeCorvaneModelCatalogState(
    std::function<void(const CorvaneModelCatalogState&)> observer) {
  return onStrand([this, observer = std::move(observer)]() mutable -> boost::asio::awaitable<void> {
    observer(corvaneModelCatalog_.state);
    corvaneModelCatalog_.observers.push_back(std::move(observer));
    co_return;
  });
}

}  // namespace wayfern
