#pragma once
// HomeWindowActions: the controls at the trailing end of the home window's top row, in this order: the
// application-update button (when the owner gives one), the account area and the settings button. It
// follows the account while its row is on screen, starts and cancels the sign-in, presents the sign-in
// failure sheet exactly while the account model holds a failure, and turns the sheet's report into a
// problem report with the failure's diagnosis. The home view places `widget()`; the row goes with this
// object. Main thread only.
#include <functional>
#include <memory>
#include <optional>

#include "app/account/account_client/corvane_native_login_locale.hpp"
#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"
#include "app/home/account/home_account_action_model.hpp"
#include "app/home/toolbar/home_account_area_content.hpp"
#include "app/home/toolbar/home_account_avatar.hpp"
#include "app/home_settings/clipboard/settings_clipboard_writing.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "foundation/concurrency/owned_task.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class HomeSignInFailureSheet;

class HomeWindowActions {
 public:
  struct Dependencies {
    std::shared_ptr<HomeAccountActionModel> accountModel;
    std::shared_ptr<SettingsClipboardWriting> clipboardWriter;
    std::function<void()> openSettings;
    // Opens the problem report with the draft (the bug-report window).
    std::function<void(const FailureFeedbackDraft&)> presentBugReport;
    // The application-update button; none: the row starts with the account area.
    GtkWidget* updateButton = nullptr;
    // Where the user's picture is fetched; none: the placeholder.
    std::optional<HomeAccountAvatarFetching> avatarFetching = std::nullopt;
    WayfernLanguage language = WayfernLanguage::english;
    CorvaneNativeLoginLocale loginLocale = CorvaneNativeLoginLocale::english;
  };

  static constexpr int kTopInset = 8;
  static constexpr int kTrailingInset = 22;
  static constexpr int kTrailingInsetRightToLeft = 96;

  explicit HomeWindowActions(Dependencies dependencies);
  ~HomeWindowActions();
  HomeWindowActions(const HomeWindowActions&) = delete;
  HomeWindowActions& operator=(const HomeWindowActions&) = delete;

  GtkWidget* widget() const { return row_; }
  // The interface language; the row reads the home window's (`homeWindowLanguage`).
  void setLanguage(WayfernLanguage language);

  // What the account area shows now, and the sheet while it is presented (for the tests that drive them).
  HomeAccountAreaContent accountAreaContent() const;
  GtkWidget* accountArea() const { return accountArea_; }
  GtkWidget* settingsButton() const { return settingsButton_; }
  HomeAccountAvatar* avatar() const { return avatar_.get(); }
  HomeSignInFailureSheet* signInFailureSheet() const { return sheet_.get(); }

 private:
  void showAccount();
  void showSignInFailureSheet();
  void applyTrailingInset();
  void startObserving();
  void stopObserving();
  void signIn();
  void cancelSignIn();
  void report();
  void dismissSheet();

  Dependencies dependencies_;
  GtkWidget* row_ = nullptr;
  GtkWidget* accountArea_ = nullptr;
  GtkWidget* settingsButton_ = nullptr;
  // The window that hosts the row, for bringing it back after a sign-in in the browser.
  std::shared_ptr<MacOSSignInWindow> signInWindow_;
  std::optional<foundation::OwnedTask<void>> observation_;
  std::unique_ptr<HomeSignInFailureSheet> sheet_;
  std::unique_ptr<HomeAccountAvatar> avatar_;  // while the signed-in user is shown
  HomeAccountAreaContent shown_;
  bool shownOnce_ = false;
};

}  // namespace wayfern
