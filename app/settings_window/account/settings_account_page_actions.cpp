#include "app/settings_window/account/settings_account_page_actions.hpp"

#include "app/conversation/account_bridge/pricing/pricing_open_outcome.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/home/account/home_sign_in_failure_report.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

namespace {

using Interaction = CorvaneTalvoTelemetryInteraction;
constexpr auto kSurface = CorvaneTalvoTelemetrySurface::settings;

boost::asio::awaitable<void> openAndLogOutcome(std::shared_ptr<DesktopURLOpening> opener, std::string url,
                                               TelemetryTextParameters commerceAttributes) {
  const bool accepted = co_await opener->openURL(std::move(url));
  logPricingOpenOutcome(commerceAttributes, kSurface, accepted);
}

}  // namespace

TelemetryTextParameters settingsPricingCommerceAttributes(CorvanePricingEntryPoint source) {
  return {{"commerce_action", std::string(packageKind(source))},
          {"source", "settings"},
          {"commerce_reason", "account_settings"},
          {"trigger", std::string(triggerTag(source))}};
}

SettingsAccountPageActions::SettingsAccountPageActions(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
  if (!dependencies_.model || !dependencies_.clipboardWriter || !dependencies_.urlOpener) {
    foundation::contractViolation("the account page's actions need the account model, a clipboard writer and a URL opener");
  }
}

void SettingsAccountPageActions::setUserIDCopyState(UserIDCopyState state) {
  const bool differs = state != userIDCopyState_;
  userIDCopyState_ = std::move(state);
  if (differs && changed_) changed_();
}

void SettingsAccountPageActions::showUserID(std::optional<std::string> userID) {
  const bool changed = userIDSeen_ && userID != shownUserID_;
  userIDSeen_ = true;
  shownUserID_ = std::move(userID);
  if (changed) setUserIDCopyState({});
}

void SettingsAccountPageActions::startSignIn(std::shared_ptr<MacOSSignInWindow> signInWindow) {
  foundation::spawnTask(
      dependencies_.mainExecutor,
      [](std::shared_ptr<SettingsAccountUsageModel> model, CorvaneNativeLoginLocale locale,
         std::shared_ptr<MacOSSignInWindow> window) -> boost::asio::awaitable<void> {
        logTelemetryInteraction(Interaction::accountSignInClicked, kSurface);
        co_await model->signIn(locale, std::move(window));
      }(dependencies_.model, dependencies_.loginLocale, std::move(signInWindow)),
      "settings sign-in");
}

void SettingsAccountPageActions::cancelSignIn() {
  logTelemetryInteraction(Interaction::accountSignInCancelClicked, kSurface);
  foundation::spawnTask(dependencies_.mainExecutor, dependencies_.model->cancelSignIn(), "settings sign-in cancellation");
}

void SettingsAccountPageActions::signOut() {
  logTelemetryInteraction(Interaction::accountSignOutClicked, kSurface);
  foundation::spawnTask(dependencies_.mainExecutor, dependencies_.model->signOut(), "settings sign-out");
}

void SettingsAccountPageActions::copyUserID() {
  logTelemetryInteraction(Interaction::accountIdCopyClicked, kSurface);
  const auto user = dependencies_.model->user();
  if (!user) return;
  const auto written = dependencies_.clipboardWriter->writeText(user->id);
  if (written) {
    setUserIDCopyState({UserIDCopyState::Case::copied, std::nullopt});
  } else {
    setUserIDCopyState({UserIDCopyState::Case::failed, written.error()});
  }
}

std::optional<FailureFeedbackDraft> SettingsAccountPageActions::signInFailureReport(WayfernLanguage language) const {
  const auto failure = dependencies_.model->signInFailure();
  if (!failure) return std::nullopt;
  return signInFailureDraft(HomeAccountSignInFailure{*failure}, language, kSettingsSignInFailureStage);
}

void SettingsAccountPageActions::openPricingPage(CorvanePricingEntryPoint source) {
  auto attributes = settingsPricingCommerceAttributes(source);
  logTelemetryPricingPageOpened(pricingTelemetryTrigger(source), kSurface, attributes);
  foundation::spawnTask(dependencies_.mainExecutor,
                        openAndLogOutcome(dependencies_.urlOpener, corvanePricingPageURL(dependencies_.pricingURL, source),
                                          std::move(attributes)),
                        "settings pricing page");
}

}  // namespace wayfern
