#include "app/shell/application/menu_bar_account.hpp"

#include "app/conversation/account_bridge/sign_in/corvane_native_login_locale_choice.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/home/account/corvane_account_failure_debug_text.hpp"
#include "app/shell/application/event_log.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

MenuBarAccountSource::MenuBarAccountSource(std::shared_ptr<AppModel> model, std::function<WayfernLanguage()> language)
    : model_(std::move(model)),
      language_(std::move(language)),
      accountModel_(std::make_shared<HomeAccountActionModel>(model_->corvaneAccounts())) {}

void MenuBarAccountSource::start(std::function<void()> changed) {
  accountModel_->setObserver([this, changed = std::move(changed)] {
    // A failed sign-in is noted once in the log, with its innermost cause.
    const auto& failure = accountModel_->signInFailure();
    if (failure && !failureLogged_) logApplicationEvent("sign-in failed: " + corvaneAccountFailureDebugText(failure->corvane));
    failureLogged_ = failure.has_value();
    if (changed) changed();
  });
  if (!observation_) observation_.emplace(GLibMainContextExecutor{}, accountModel_->observeAccountState());
}

WayfernMenuBarMenuState::Account MenuBarAccountSource::account() const {
  return {.serviceAvailable = model_->corvaneAccounts().service() != nullptr,
          .state = accountModel_->accountState(),
          .signInFailed = accountModel_->signInFailure().has_value()};
}

void MenuBarAccountSource::signIn() {
  // Runs to its end whatever becomes of the menu.
  foundation::spawnTask(
      GLibMainContextExecutor{},
      [](std::shared_ptr<HomeAccountActionModel> model, CorvaneNativeLoginLocale locale) -> boost::asio::awaitable<void> {
        co_await model->signIn(locale, CorvaneTalvoTelemetrySurface::menuBar, nullptr);
      }(accountModel_, corvaneNativeLoginLocale(language_())),
      "menu bar sign-in");
}

void MenuBarAccountSource::cancelSignIn() {
  foundation::spawnTask(
      GLibMainContextExecutor{},
      [](std::shared_ptr<HomeAccountActionModel> model) -> boost::asio::awaitable<void> { co_await model->cancelSignIn(); }(
          accountModel_),
      "menu bar sign-in cancel");
}

}  // namespace wayfern
