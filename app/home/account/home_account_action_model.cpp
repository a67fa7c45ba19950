#include "app/home/account/home_account_action_model.hpp"

#include <string>

#include "app/account/account_services/account_service/corvane_account_service.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "app/home/account/account_failure_telemetry.hpp"
#include "app/home/account/corvane_account_failure_debug_text.hpp"

namespace wayfern {

namespace {

CorvaneAccountState initialState(const std::shared_ptr<CorvaneAccountService>& service) {
  if (service) return CorvaneAccountState::Idle{};
  return CorvaneAccountState::RefreshFailed{
      std::nullopt, CorvaneAccountServiceFailure::credential(CorvaneCredentialFailure::unavailable())};
}

// Only the bare cancellation is one: a cancellation inside a diagnosed failure is reported as a failure.
bool isCancellation(const CorvaneAccountServiceFailure& failure) {
  const auto* authentication = std::get_if<CorvaneAuthenticationFailure>(&failure.payload());
  return failure.kind() == CorvaneAccountServiceFailure::Case::authentication &&
         authentication->kind() == CorvaneAuthenticationFailure::Case::callbackCancelled;
}

void logSignInOutcome(std::string_view outcome, CorvaneTalvoTelemetrySurface surface,
                      const CorvaneAccountServiceFailure* failure = nullptr) {
  TelemetryParameters parameters{{"surface", foundation::Json(std::string(rawValue(surface)))}};
  if (failure) addAccountFailureAttributes(parameters, corvaneAccountFailureDebugText(*failure));
  logTelemetryEvent("account_sign_in_" + std::string(outcome), std::move(parameters));
}

}  // namespace

HomeAccountActionModel::HomeAccountActionModel(const CorvaneAccountAccess& access)
    : service_(access.service()), accountState_(initialState(service_)) {}

void HomeAccountActionModel::setSignInFailure(std::optional<HomeAccountSignInFailure> failure) {
  const bool differs = failure != signInFailure_;
  signInFailure_ = std::move(failure);
  if (differs && changed_) changed_();
}

void HomeAccountActionModel::setAccountState(CorvaneAccountState state) {
  const bool differs = state != accountState_;
  accountState_ = std::move(state);
  if (differs && changed_) changed_();
}

bool canStartAccountSignIn(const CorvaneAccountState& state) {
  using Case = CorvaneAccountState::Case;
  if (state.hasAccount()) return false;
  const auto kind = state.kind();
  return kind == Case::signedOut || kind == Case::signInFailed || kind == Case::refreshFailed;
}

bool HomeAccountActionModel::canSignIn() const { return service_ && canStartAccountSignIn(accountState_); }

bool HomeAccountActionModel::isAwaitingAccount() const {
  using Case = CorvaneAccountState::Case;
  switch (accountState_.kind()) {
    case Case::idle: return true;
    case Case::signingIn:
    case Case::refreshing: return !accountState_.hasAccount();
    default: return false;
  }
}

boost::asio::awaitable<void> HomeAccountActionModel::observeAccountState() {
  if (!service_) co_return;
  // Held weakly while it waits: a model let go goes at once, with its service, rather than when the
  // stream next wakes (which may be on the main context after the services were stopped).
  const std::weak_ptr<HomeAccountActionModel> model = weak_from_this();
  const auto states = co_await service_->stateUpdates();
  while (auto state = co_await states->next()) {
    const auto self = model.lock();
    if (!self) co_return;
    self->setAccountState(std::move(*state));
  }
}

boost::asio::awaitable<void> HomeAccountActionModel::signIn(CorvaneNativeLoginLocale locale,
                                                            CorvaneTalvoTelemetrySurface surface,
                                                            std::shared_ptr<MacOSSignInWindow> requestingWindow) {
  if (!service_ || !canSignIn()) co_return;
  const auto self = shared_from_this();
  setSignInFailure(std::nullopt);
  // The profile is not used here: the account arrives through the state stream.
  const auto result = co_await service_->signIn(locale);
  if (result) {
    if (requestingWindow) requestingWindow->reactivateRequestingWindow();
    logSignInOutcome("succeeded", surface);
    co_return;
  }
  if (isCancellation(result.error())) {
    logSignInOutcome("cancelled", surface);
    co_return;
  }
  logSignInOutcome("failed", surface, &result.error());
  setSignInFailure(HomeAccountSignInFailure{result.error()});
}

boost::asio::awaitable<void> HomeAccountActionModel::cancelSignIn() {
  if (!service_) co_return;
  const auto attempt = accountState_.signInAttemptID();
  if (!attempt) co_return;
  const auto self = shared_from_this();
  setSignInFailure(std::nullopt);
  const auto result = co_await service_->cancelSignIn(*attempt);
  if (const auto* cleanup = std::get_if<CorvaneSignInCancellationResult::CleanupFailed>(&result.value)) {
    // Shown only when a new sign-in may start; otherwise dropped.
    if (canSignIn()) setSignInFailure(HomeAccountSignInFailure{CorvaneAccountServiceFailure::authentication(cleanup->failure)});
  }
}

}  // namespace wayfern
