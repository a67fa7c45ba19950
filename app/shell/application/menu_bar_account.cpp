#include "app/shell/application/menu_bar_account.hpp"

#include <string>

#include "app/shell/application/event_log.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

namespace {

using Mirror = MenuBarAccountSource::Mirror;

void updateOnMainContext(std::weak_ptr<Mirror> weak, std::function<void(Mirror&)> update) {
  platform::runOnMainContext([weak = std::move(weak), update = std::move(update)] {
    const auto mirror = weak.lock();
    if (!mirror) return;
    update(*mirror);
    if (mirror->changed) mirror->changed();
  });
}

boost::asio::awaitable<void> runSignIn(std::shared_ptr<CorvaneAccountService> service, CorvaneNativeLoginLocale locale,
                                       std::weak_ptr<Mirror> mirror) {
  const auto result = co_await service->signIn(locale);
  // A sign-in the user cancelled in the browser is no failure to show.
  const bool failed = !result && !(result.error().kind() == CorvaneAccountServiceFailure::Case::authentication &&
                                   std::get<CorvaneAuthenticationFailure>(result.error().payload()).kind() ==
                                       CorvaneAuthenticationFailure::Case::callbackCancelled);
  if (failed) {
    std::string code(result.error().code());
    // The cause of a failed authentication is its innermost failure.
    const auto* authentication = std::get_if<CorvaneAuthenticationFailure>(&result.error().payload());
    while (authentication) {
      code += std::string(": ") + std::string(authentication->code());
      const auto* diagnosed = std::get_if<CorvaneAuthenticationFailure::Diagnosed>(&authentication->payload());
      authentication = diagnosed ? &diagnosed->failure() : nullptr;
    }
    logApplicationEvent("sign-in failed: " + code);
  }
  updateOnMainContext(std::move(mirror), [failed](Mirror& kept) { kept.signInFailed = failed; });
}

boost::asio::awaitable<void> runCancelSignIn(std::shared_ptr<CorvaneAccountService> service,
                                             CorvaneSignInAttemptID attempt) {
  co_await service->cancelSignIn(attempt);
}

}  // namespace

MenuBarAccountSource::MenuBarAccountSource(std::shared_ptr<AppModel> model, Spawn spawn,
                                           std::function<WayfernLanguage()> language)
    : model_(std::move(model)), spawn_(std::move(spawn)), language_(std::move(language)) {
  if (!model_->corvaneAccounts().service()) {
    mirror_->state = CorvaneAccountState::RefreshFailed{std::nullopt, CorvaneAccountServiceFailure::accountDetailsUnavailable()};
  }
}

void MenuBarAccountSource::start(std::function<void()> changed) {
  mirror_->changed = std::move(changed);
  if (!model_->corvaneAccounts().service()) return;
  std::function<void(const CorvaneAccountState&)> follow = [mirror = std::weak_ptr<Mirror>(mirror_)](
                                                                const CorvaneAccountState& state) {
    updateOnMainContext(mirror, [state](Mirror& kept) { kept.state = state; });
  };
  spawn_(model_->observeCorvaneAccountState(std::move(follow)));
}

WayfernMenuBarMenuState::Account MenuBarAccountSource::account() const {
  return {.serviceAvailable = model_->corvaneAccounts().service() != nullptr,
          .state = mirror_->state,
          .signInFailed = mirror_->signInFailed};
}

void MenuBarAccountSource::signIn() {
  auto service = model_->corvaneAccounts().service();
  if (!service) return;
  mirror_->signInFailed = false;
  spawn_(runSignIn(std::move(service), corvaneNativeLoginLocale(language_()), mirror_));
}

void MenuBarAccountSource::cancelSignIn(const CorvaneSignInAttemptID& attempt) {
  if (auto service = model_->corvaneAccounts().service()) spawn_(runCancelSignIn(std::move(service), attempt));
}

}  // namespace wayfern
