#pragma once
// What the account page's buttons do, apart from the widgets: the sign-in, cancel and sign-out clicks
// logged before their work starts, the copy of the user id with what came of it, the report of a failed
// sign-in, and the pricing page links with their commerce analytics. Button work runs in tasks started
// on the main executor and is not cancelled when the page leaves the screen.
//
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "app/account/account_client/corvane_pricing_entry_point.hpp"
#include "app/account/native_sign_in/desktop_url_opening.hpp"
#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "app/home_settings/clipboard/settings_clipboard_writing.hpp"
#include "app/settings_window/account/settings_account_usage_model.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

inline constexpr std::string_view kSettingsSignInFailureStage = "login.corvane.settings";

// The outcome of the last copy of the user id.
struct UserIDCopyState {
  enum class Case { idle, copied, failed };
  Case kind = Case::idle;
  std::optional<SettingsClipboardWriteFailure> failure;  // only for `failed`

  // Equal when the cases are.
  friend bool operator==(const UserIDCopyState& left, const UserIDCopyState& right) { return left.kind == right.kind; }
};

// "commerce_action", "source" = "settings", "commerce_reason" = "account_settings", "trigger".
TelemetryTextParameters settingsPricingCommerceAttributes(CorvanePricingEntryPoint source);

class SettingsAccountPageActions {
 public:
  struct Dependencies {
    std::shared_ptr<SettingsAccountUsageModel> model;  // required
    std::string pricingURL;
    CorvaneNativeLoginLocale loginLocale = CorvaneNativeLoginLocale::english;
    std::shared_ptr<SettingsClipboardWriting> clipboardWriter;  // required
    std::shared_ptr<DesktopURLOpening> urlOpener;               // required
    boost::asio::any_io_executor mainExecutor;
  };

  explicit SettingsAccountPageActions(Dependencies dependencies);

  const UserIDCopyState& userIDCopyState() const { return userIDCopyState_; }
  // Called after each change of `userIDCopyState`; one observer, replaced by the next.
  void setObserver(std::function<void()> changed) { changed_ = std::move(changed); }
  // The page tells each user id it shows; a change from the one seen before (none included) makes the
  // copy state idle again. The first id seen is no change.
  void showUserID(std::optional<std::string> userID);

  // "account_sign_in_clicked", then the model's sign-in for the window that hosts the page now.
  void startSignIn(std::shared_ptr<MacOSSignInWindow> signInWindow);
  // "account_sign_in_cancel_clicked", then the model's cancellation.
  void cancelSignIn();
  // "account_sign_out_clicked", then the model's sign-out.
  void signOut();
  // "account_id_copy_clicked", then the user id shown goes to the clipboard.
  void copyUserID();
  // The bug report of the model's sign-in failure, none without one: category "account" at the settings
  // stage, with the diagnosis as evidence.
  std::optional<FailureFeedbackDraft> signInFailureReport(WayfernLanguage language) const;
  // Logs the click, opens the pricing page for `source` and logs whether the desktop took it.
  void openPricingPage(CorvanePricingEntryPoint source);

 private:
  void setUserIDCopyState(UserIDCopyState state);

  Dependencies dependencies_;
  UserIDCopyState userIDCopyState_;
  bool userIDSeen_ = false;
  std::optional<std::string> shownUserID_;
  std::function<void()> changed_;
};

}  // namespace wayfern
