#pragma once
// SettingsAccountUsageView: the settings window's account page. Without the account service it is one
// card saying the account is unavailable. With it, the account card (name, e-mail, user id with its copy
// button, the sign-in, cancel or sign-out controls and their failures), then by what the account state
// carries the membership card with the usage or usage-pending card, or the membership-pending card. It
// draws what the account model and the page's actions say, again after each change they report, and
// calls their actions; the pricing rows show only with a pricing address.
//
// While the page is on screen it follows the account service and has asked it for one refresh; both end
// when it leaves the screen. Button work is not cancelled with the page. Main thread (the GLib main
// context) only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/account/native_sign_in/desktop_url_opening.hpp"
#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"
#include "app/home_settings/clipboard/settings_clipboard_writing.hpp"
#include "app/settings_window/account/settings_account_page_actions.hpp"
#include "app/settings_window/account/settings_account_usage_model.hpp"
#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/controls/settings_refresh_value.hpp"
#include "app/settings_window/style/settings_texts.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "foundation/concurrency/owned_task.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsAccountUsageView {
 public:
  struct Dependencies {
    CorvaneAccountAccess access;
    // The pricing page's address; none: no pricing row.
    std::optional<std::string> pricingURL;
    CorvaneNativeLoginLocale loginLocale = CorvaneNativeLoginLocale::english;
    std::shared_ptr<SettingsClipboardWriting> clipboardWriter;  // required with the service
    std::shared_ptr<DesktopURLOpening> urlOpener;               // required with the service
    // Opens the bug report with the draft of a failed sign-in.
    std::function<void(const FailureFeedbackDraft&)> presentBugReport;
    WayfernLanguage language = WayfernLanguage::english;
    // The zone the period end and the reset dates are given in.
    std::string timeZoneIdentifier = "UTC";
  };

  explicit SettingsAccountUsageView(Dependencies dependencies);
  ~SettingsAccountUsageView();
  SettingsAccountUsageView(const SettingsAccountUsageView&) = delete;
  SettingsAccountUsageView& operator=(const SettingsAccountUsageView&) = delete;

  // The page, which its parent takes.
  GtkWidget* widget() const { return root_; }
  // The column of cards, for tests; none of its widgets outlive the next change.
  GtkWidget* column() const { return scroll_.column(); }
  // None without the account service.
  const std::shared_ptr<SettingsAccountUsageModel>& model() const { return model_; }
  // The language of the sign-in page it opens, for tests.
  CorvaneNativeLoginLocale loginLocale() const { return dependencies_.loginLocale; }

 private:
  void scheduleRender();
  void render();
  void drawCards();
  void keepFocus(const std::string& buttonName);
  // The first sensitive, visible button in `widget` named `name`, or of any name when none is given.
  static GtkWidget* namedFocusableButton(GtkWidget* widget, const char* name);
  void clearColumn();
  void cameOnScreen();
  void leftScreen();
  void startRefresh();
  void reportSignInFailure();
  std::string text(const SettingsText& key) const;

  GtkWidget* unavailableCard() const;
  GtkWidget* accountCard();
  void appendAccountControls(GtkWidget* stack);
  GtkWidget* membershipCard(const CorvaneMembership& membership);
  GtkWidget* usageCard(const CorvaneAccountSnapshot& snapshot);
  GtkWidget* usagePendingCard(const CorvaneMembership& membership);
  GtkWidget* membershipPendingCard();
  GtkWidget* refreshValue(bool refreshing);
  void appendBuyCreditsRow(GtkWidget* stack, const CorvaneMembership& membership);

  Dependencies dependencies_;
  std::shared_ptr<SettingsAccountUsageModel> model_;
  std::unique_ptr<SettingsAccountPageActions> actions_;
  SettingsDetailScrollView scroll_;
  GtkWidget* root_;
  std::vector<std::unique_ptr<SettingsRefreshValue>> refreshValues_;  // of the cards shown
  unsigned renderSource_ = 0;
  std::optional<foundation::OwnedTask<void>> observation_;
  std::optional<foundation::OwnedTask<void>> appearanceRefresh_;
  std::shared_ptr<MacOSSignInWindow> signInWindow_;
};

}  // namespace wayfern
