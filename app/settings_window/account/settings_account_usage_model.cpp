#include "app/settings_window/account/settings_account_usage_model.hpp"

#include <string>

#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/home/account/account_failure_telemetry.hpp"
#include "app/home/account/corvane_account_failure_debug_text.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

namespace {

void logSignOutOutcome(std::string_view outcome, const std::optional<std::string>& failureDebugText) {
  TelemetryParameters parameters{{"surface", foundation::Json(std::string(rawValue(CorvaneTalvoTelemetrySurface::settings)))}};
  if (failureDebugText) addAccountFailureAttributes(parameters, *failureDebugText);
  logTelemetryEvent("account_sign_out_" + std::string(outcome), std::move(parameters));
}

}  // namespace

std::optional<CorvaneUserProfile> accountStateUser(const CorvaneAccountState& state) {
  const auto account = state.account();
  if (!account) return std::nullopt;
  if (const auto* profile = account->identifiedProfile()) return *profile;
  if (const auto* snapshot = account->membershipSnapshot()) return snapshot->user;
  if (const auto* snapshot = account->accountSnapshot()) return snapshot->user;
  return std::nullopt;
}

bool isAccountOperationInProgress(const CorvaneAccountState& state) {
  using Case = CorvaneAccountState::Case;
  const auto kind = state.kind();
  return kind == Case::signingIn || kind == Case::refreshing || kind == Case::signingOut;
}

std::shared_ptr<SettingsAccountUsageModel> SettingsAccountUsageModel::create(std::shared_ptr<CorvaneAccountService> service) {
  if (!service) foundation::contractViolation("the settings account model needs the account service; without one the page shows it unavailable");
  std::shared_ptr<SettingsAccountUsageModel> model(new SettingsAccountUsageModel(std::move(service)));
  // The sign-in model's changes are this model's: held weakly, it never keeps this one alive.
  model->signIns_->setObserver([weak = std::weak_ptr<SettingsAccountUsageModel>(model)] {
    if (const auto self = weak.lock()) self->changed();
  });
  return model;
}

SettingsAccountUsageModel::SettingsAccountUsageModel(std::shared_ptr<CorvaneAccountService> service)
    : service_(std::move(service)), signIns_(std::make_shared<HomeAccountActionModel>(CorvaneAccountAccess{service_})) {}

std::optional<CorvaneAccountServiceFailure> SettingsAccountUsageModel::signInFailure() const {
  const auto& failure = signIns_->signInFailure();
  if (!failure) return std::nullopt;
  return failure->corvane;
}

void SettingsAccountUsageModel::setSignOutFailure(std::optional<CorvaneAccountServiceFailure> failure) {
  if (failure == signOutFailure_) return;
  signOutFailure_ = std::move(failure);
  changed();
}

void SettingsAccountUsageModel::setRemoteSignOutFailure(std::optional<CorvaneRemoteSignOutFailure> failure) {
  if (failure == remoteSignOutFailure_) return;
  remoteSignOutFailure_ = std::move(failure);
  changed();
}

boost::asio::awaitable<void> SettingsAccountUsageModel::observeAccountState() {
  // Neither model is held while the stream waits: the sign-in model holds itself weakly, so a page let
  // go takes both with it at once. The states arrive here through its observer.
  co_await signIns_->observeAccountState();
}

boost::asio::awaitable<void> SettingsAccountUsageModel::signIn(CorvaneNativeLoginLocale locale,
                                                               std::shared_ptr<MacOSSignInWindow> requestingWindow) {
  if (!canStartSignIn()) co_return;
  const auto self = shared_from_this();
  setRemoteSignOutFailure(std::nullopt);
  co_await signIns_->signIn(locale, CorvaneTalvoTelemetrySurface::settings, std::move(requestingWindow));
}

boost::asio::awaitable<void> SettingsAccountUsageModel::cancelSignIn() {
  const auto self = shared_from_this();
  co_await signIns_->cancelSignIn();
}

boost::asio::awaitable<void> SettingsAccountUsageModel::signOut() {
  if (!state().hasAccount() || isOperationInProgress()) co_return;
  const auto self = shared_from_this();
  setSignOutFailure(std::nullopt);
  setRemoteSignOutFailure(std::nullopt);
  const auto result = co_await service_->signOut();
  if (!result) {
    setSignOutFailure(result.error());
    logSignOutOutcome("failed", corvaneAccountFailureDebugText(result.error()));
    co_return;
  }
  setRemoteSignOutFailure(*result);
  if (!*result) {
    logSignOutOutcome("succeeded", std::nullopt);
    co_return;
  }
  logSignOutOutcome("partially_succeeded", corvaneAccountFailureDebugText(**result));
}

}  // namespace wayfern
