#pragma once
// The account section of the status item's menu: the account state the application model mirrors,
// followed on the GTK main context, the sign-in and its cancellation through the account service, and
// whether the last sign-in from the menu failed. Without an account service the section says sign-in is
// unavailable. GTK main context only.
#include <functional>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/account_bridge/sign_in/corvane_native_login_locale_choice.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "app/shell/model/app_model.hpp"
#include "app/shell/status_menu/wayfern_menu_bar_menu.hpp"

namespace wayfern {

class MenuBarAccountSource {
 public:
  // Runs an operation on the application model's context.
  using Spawn = std::function<void(boost::asio::awaitable<void>)>;

  MenuBarAccountSource(std::shared_ptr<AppModel> model, Spawn spawn, std::function<WayfernLanguage()> language);

  // Follows the model's account state; `changed` runs on the main context after each change.
  void start(std::function<void()> changed);
  WayfernMenuBarMenuState::Account account() const;
  void signIn();
  void cancelSignIn(const CorvaneSignInAttemptID& attempt);

  struct Mirror {
    CorvaneAccountState state = CorvaneAccountState::Idle{};
    bool signInFailed = false;
    std::function<void()> changed;
  };

 private:
  std::shared_ptr<AppModel> model_;
  Spawn spawn_;
  std::function<WayfernLanguage()> language_;
  std::shared_ptr<Mirror> mirror_ = std::make_shared<Mirror>();
};

}  // namespace wayfern
