#pragma once
// The account section of the status item's menu over the account model every account control outside the
// settings window shares (`HomeAccountActionModel`): the account state it mirrors, the sign-in and its
// cancellation, and whether the last sign-in from the menu failed. Without an account service the section
// says sign-in is unavailable. GTK main context only.
#include <functional>
#include <memory>
#include <optional>

#include "app/home/account/home_account_action_model.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "app/shell/model/app_model.hpp"
#include "app/shell/status_menu/wayfern_menu_bar_menu.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class MenuBarAccountSource {
 public:
  MenuBarAccountSource(std::shared_ptr<AppModel> model, std::function<WayfernLanguage()> language);

  // Follows the account state; `changed` runs on the main context after each change.
  void start(std::function<void()> changed);
  WayfernMenuBarMenuState::Account account() const;
  void signIn();
  // Cancels the attempt the account state shows.
  void cancelSignIn();

 private:
  std::shared_ptr<AppModel> model_;
  std::function<WayfernLanguage()> language_;
  std::shared_ptr<HomeAccountActionModel> accountModel_;
  bool failureLogged_ = false;
  std::optional<foundation::OwnedTask<void>> observation_;
};

}  // namespace wayfern
