#pragma once
// HomeAccountActionModel: the model behind an account control outside the settings window (the home
// window's toolbar, the status menu). It mirrors the account service's state, tells whether a sign-in
// can start now or the account is still being resolved, starts and cancels the native sign-in, keeps
// the failure of the last sign-in for the failure sheet and reports each sign-in's outcome to
// analytics ("account_sign_in_succeeded", "_cancelled" or "_failed").
//
// Main thread only: its operations are awaited there, hop to the account service's strand for each
// service call and come back before touching the model. Readers learn of a change of `accountState` or
// `signInFailure` through the observer, which runs only when a written value differs from the stored one.
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"
#include "app/home/account/home_account_sign_in_failure.hpp"

namespace wayfern {

// A sign-in may start from this state: no account, and signed out or failed to sign in or refresh.
bool canStartAccountSignIn(const CorvaneAccountState& state);

class HomeAccountActionModel : public std::enable_shared_from_this<HomeAccountActionModel> {
 public:
  // Without a service the state says the credential is unavailable and nothing can be started.
  explicit HomeAccountActionModel(const CorvaneAccountAccess& access);

  const CorvaneAccountState& accountState() const { return accountState_; }
  const std::optional<HomeAccountSignInFailure>& signInFailure() const { return signInFailure_; }
  // The owner clears it when the failure sheet goes away.
  void setSignInFailure(std::optional<HomeAccountSignInFailure> failure);

  // A sign-in can be started now: a service, no account, and signed out or failed.
  bool canSignIn() const;
  // The account is not known yet: idle, or signing in or refreshing without an account.
  bool isAwaitingAccount() const;

  // Called after each change of `accountState` or `signInFailure`; one observer, replaced by the next.
  void setObserver(std::function<void()> changed) { changed_ = std::move(changed); }

  // Follows the service's states until the stream ends or the awaiting task is cancelled.
  boost::asio::awaitable<void> observeAccountState();
  // Runs one sign-in to its end; its result shows only in `signInFailure`, `accountState` and analytics.
  // Does nothing without a service or while `canSignIn` is false. `requestingWindow` comes back to the
  // front after a success.
  boost::asio::awaitable<void> signIn(CorvaneNativeLoginLocale locale, CorvaneTalvoTelemetrySurface surface,
                                      std::shared_ptr<MacOSSignInWindow> requestingWindow);
  // Cancels the running attempt, if the state shows one.
  boost::asio::awaitable<void> cancelSignIn();

 private:
  void setAccountState(CorvaneAccountState state);

  std::shared_ptr<CorvaneAccountService> service_;
  CorvaneAccountState accountState_;
  std::optional<HomeAccountSignInFailure> signInFailure_;
  std::function<void()> changed_;
};

}  // namespace wayfern
