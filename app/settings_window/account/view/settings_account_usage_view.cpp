#include "app/settings_window/account/view/settings_account_usage_view.hpp"

#include <gtk/gtk.h>

#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window_reader.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/shared_ui/style/corvane_talvo_primary_capsule_button_style.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/settings_window/account/settings_account_pricing_rows.hpp"
#include "app/settings_window/account/settings_locale_format.hpp"
#include "app/settings_window/account/view/settings_account_credit_section_view.hpp"
#include "app/settings_window/account/view/settings_account_rows.hpp"
#include "app/settings_window/account/view/settings_account_style_sheet.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

namespace {

using Style = SettingsAccountTextStyle;
using Role = SettingsActionButtonStyle::Role;
using AccountCase = CorvaneAuthenticatedAccount::Case;

boost::asio::awaitable<void> refreshAccount(std::shared_ptr<CorvaneAccountService> service) {
  // What the refresh comes to reaches the page through the model's observation.
  (void)co_await service->refresh();
}

const SettingsText* billingIntervalText(const CorvaneBillingPeriod& period) {
  switch (period.kind) {
    case CorvaneBillingPeriod::Case::once: return &kSettingsAccountBillingIntervalOnce;
    case CorvaneBillingPeriod::Case::monthly: return &kSettingsAccountBillingIntervalMonthly;
    case CorvaneBillingPeriod::Case::everyThreeMonths: return &kSettingsAccountBillingIntervalEveryThreeMonths;
    case CorvaneBillingPeriod::Case::everySixMonths: return &kSettingsAccountBillingIntervalEverySixMonths;
    case CorvaneBillingPeriod::Case::yearly: return &kSettingsAccountBillingIntervalYearly;
    case CorvaneBillingPeriod::Case::none:
    case CorvaneBillingPeriod::Case::unrecognized: return nullptr;
  }
  return nullptr;
}

GtkWidget* selectableText(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  return label;
}

GtkWidget* card(GtkWidget* content) { return SettingsCard::make(SettingsCard::Style::spacious, content); }

GtkWidget* horizontalControls(int spacing) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, spacing);
  gtk_widget_set_halign(row, GTK_ALIGN_START);
  return row;
}

}  // namespace

SettingsAccountUsageView::SettingsAccountUsageView(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), root_(static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr))) {
  SettingsStyleSheet::apply();
  SettingsAccountStyleSheet::apply();
  g_object_ref_sink(root_);
  gtk_overlay_set_child(GTK_OVERLAY(root_), scroll_.widget());
  // Names the window that hosts the page, so that a sign-in brings that window back.
  GtkWidget* reader = MacOSSignInWindowReader::makeWindowView([this](std::shared_ptr<MacOSSignInWindow> window) {
    signInWindow_ = std::move(window);
  });
  gtk_widget_set_halign(reader, GTK_ALIGN_START);
  gtk_widget_set_valign(reader, GTK_ALIGN_START);
  gtk_widget_set_can_target(reader, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(root_), reader);

  if (auto service = dependencies_.access.service()) {
    model_ = SettingsAccountUsageModel::create(std::move(service));
    actions_ = std::make_unique<SettingsAccountPageActions>(SettingsAccountPageActions::Dependencies{
        .model = model_,
        .pricingURL = dependencies_.pricingURL.value_or(""),
        .loginLocale = dependencies_.loginLocale,
        .clipboardWriter = dependencies_.clipboardWriter,
        .urlOpener = dependencies_.urlOpener,
        .mainExecutor = GLibMainContextExecutor{}});
    model_->setObserver([this] {
      const auto user = model_->user();
      actions_->showUserID(user ? std::optional(user->id) : std::nullopt);
      scheduleRender();
    });
    actions_->setObserver([this] { scheduleRender(); });
    g_signal_connect_swapped(root_, "map", G_CALLBACK(+[](SettingsAccountUsageView* view) { view->cameOnScreen(); }), this);
    g_signal_connect_swapped(root_, "unmap", G_CALLBACK(+[](SettingsAccountUsageView* view) { view->leftScreen(); }), this);
  }
  render();
}

SettingsAccountUsageView::~SettingsAccountUsageView() {
  if (renderSource_ != 0) g_source_remove(renderSource_);
  g_signal_handlers_disconnect_by_data(root_, this);
  if (model_) model_->setObserver({});
  if (actions_) actions_->setObserver({});
  leftScreen();
  // The buttons' callbacks reach this object: none may stay behind it.
  clearColumn();
  g_object_unref(root_);
}

std::string SettingsAccountUsageView::text(const SettingsText& key) const { return settingsText(key, dependencies_.language); }

void SettingsAccountUsageView::cameOnScreen() {
  observation_.emplace(GLibMainContextExecutor{}, model_->observeAccountState());
  appearanceRefresh_.emplace(GLibMainContextExecutor{}, refreshAccount(model_->service()));
}

void SettingsAccountUsageView::leftScreen() {
  observation_.reset();
  appearanceRefresh_.reset();
}

void SettingsAccountUsageView::startRefresh() {
  foundation::spawnTask(GLibMainContextExecutor{}, refreshAccount(model_->service()), "settings account refresh");
}

// A change reported from inside a button's click is drawn after the click has returned, so that no
// button is destroyed while its own signal runs; several changes in a row are drawn once.
void SettingsAccountUsageView::scheduleRender() {
  if (renderSource_ != 0) return;
  renderSource_ = g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* view = static_cast<SettingsAccountUsageView*>(data);
        view->renderSource_ = 0;
        view->render();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void SettingsAccountUsageView::clearColumn() {
  GtkWidget* column = scroll_.column();
  while (GtkWidget* child = gtk_widget_get_first_child(column)) gtk_box_remove(GTK_BOX(column), child);
  refreshValues_.clear();
}

void SettingsAccountUsageView::render() {
  GtkRoot* root = gtk_widget_get_root(root_);
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  const bool focusInPage = focus && gtk_widget_is_ancestor(focus, scroll_.column());
  GtkWidget* focusedButton = focusInPage ? (GTK_IS_BUTTON(focus) ? focus : gtk_widget_get_ancestor(focus, GTK_TYPE_BUTTON)) : nullptr;
  const std::string focusedName = focusedButton ? gtk_widget_get_name(focusedButton) : "";
  clearColumn();
  drawCards();
  if (focusInPage) keepFocus(focusedName);
}

// The widget that had the focus is gone: the focus goes to its successor (the button of the same name),
// else to the page's first button that takes it, never to a selectable text, which focus would select.
void SettingsAccountUsageView::keepFocus(const std::string& buttonName) {
  GtkWidget* successor = buttonName.empty() ? nullptr : namedFocusableButton(scroll_.column(), buttonName.c_str());
  if (!successor) successor = namedFocusableButton(scroll_.column(), nullptr);
  if (successor) gtk_widget_grab_focus(successor);
}

GtkWidget* SettingsAccountUsageView::namedFocusableButton(GtkWidget* widget, const char* name) {
  const bool named = !name || std::string_view(gtk_widget_get_name(widget)) == name;
  if (GTK_IS_BUTTON(widget) && named && gtk_widget_is_sensitive(widget) && gtk_widget_get_visible(widget)) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = namedFocusableButton(child, name)) return found;
  }
  return nullptr;
}

void SettingsAccountUsageView::drawCards() {
  if (!model_) {
    scroll_.append(unavailableCard());
    return;
  }
  scroll_.append(accountCard());
  const auto account = model_->state().account();
  if (!account) return;
  switch (account->kind()) {
    case AccountCase::complete: {
      const auto& snapshot = *account->accountSnapshot();
      scroll_.append(membershipCard(snapshot.membership));
      scroll_.append(usageCard(snapshot));
      break;
    }
    case AccountCase::membershipResolved: {
      const auto& membership = account->membershipSnapshot()->membership;
      scroll_.append(membershipCard(membership));
      scroll_.append(usagePendingCard(membership));
      break;
    }
    case AccountCase::identified:
    case AccountCase::credentialEstablished: scroll_.append(membershipPendingCard()); break;
  }
}

GtkWidget* SettingsAccountUsageView::unavailableCard() const {
  GtkWidget* label = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_add_css_class(label, "settings-account-unavailable");
  gtk_box_append(GTK_BOX(label), settingsAccountSymbol("person.crop.circle.badge.exclamationmark", 16));
  GtkWidget* title = gtk_label_new(text(kSettingsAccountUnavailable).c_str());
  gtk_label_set_wrap(GTK_LABEL(title), TRUE);
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_box_append(GTK_BOX(label), title);
  return card(label);
}

GtkWidget* SettingsAccountUsageView::refreshValue(bool refreshing) {
  auto value = std::make_unique<SettingsRefreshValue>(
      dependencies_.language,
      SettingsRefreshValue::Actions{
          .startRefresh = [this] { startRefresh(); },
          .logInteraction = [](CorvaneTalvoTelemetryInteraction interaction) { logTelemetryInteraction(interaction, Surface::settings); }});
  value->setRefreshing(refreshing);
  GtkWidget* widget = value->widget();
  refreshValues_.push_back(std::move(value));
  return widget;
}

GtkWidget* SettingsAccountUsageView::accountCard() {
  const auto& state = model_->state();
  const auto user = model_->user();
  GtkWidget* stack = settingsAccountStack(16);
  gtk_box_append(GTK_BOX(stack), settingsAccountText(text(kSettingsAccountAccount), Style::title));

  GtkWidget* rows = settingsAccountStack(12);
  GtkWidget* name = user ? gtk_label_new(user->displayName().c_str())
                    : state.kind() == CorvaneAccountState::Case::signingIn ? gtk_label_new("\u2014")
                                                                            : refreshValue(model_->isOperationInProgress());
  gtk_box_append(GTK_BOX(rows), settingsAccountValueRow(text(kSettingsAccountName), name));
  if (user && !user->email.empty()) {
    gtk_box_append(GTK_BOX(rows), settingsAccountValueRow(text(kSettingsAccountEmail), selectableText(user->email)));
  }
  if (user) {
    GtkWidget* value = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    // The id keeps the row's baseline; the button centres on it.
    gtk_widget_set_valign(value, GTK_ALIGN_BASELINE);
    GtkWidget* id = selectableText(user->id);
    gtk_widget_add_css_class(id, "settings-account-user-id");
    gtk_widget_set_valign(id, GTK_ALIGN_BASELINE);
    const bool copied = actions_->userIDCopyState().kind == UserIDCopyState::Case::copied;
    GtkWidget* copy = copied ? settingsAccountSymbolButton(text(kSettingsValueCopied), "checkmark", false)
                             : settingsAccountSymbolButton(text(kSettingsValueCopy), "doc.on.doc", false);
    SettingsActionButtonStyle::apply(copy, Role::standard);
    gtk_widget_set_valign(copy, GTK_ALIGN_CENTER);
    gtk_widget_set_name(copy, "settings-account-copy");
    onSettingsButtonClicked(copy, [this] { actions_->copyUserID(); });
    gtk_box_append(GTK_BOX(value), id);
    gtk_box_append(GTK_BOX(value), copy);
    gtk_box_append(GTK_BOX(rows), settingsAccountValueRow(text(kSettingsAccountUserID), value));
    if (actions_->userIDCopyState().kind == UserIDCopyState::Case::failed) {
      gtk_box_append(GTK_BOX(rows), settingsAccountFailureLabel(text(kSettingsAccountUserIDCopyFailed)));
    }
  }
  gtk_box_append(GTK_BOX(stack), rows);
  appendAccountControls(stack);
  return card(stack);
}

void SettingsAccountUsageView::appendAccountControls(GtkWidget* stack) {
  const auto& state = model_->state();
  GtkWidget* controls = horizontalControls(10);
  gtk_box_append(GTK_BOX(stack), controls);
  if (state.account()) {
    GtkWidget* signOut = SettingsActionButtonStyle::button(text(kSettingsAccountSignOut), Role::destructive);
    gtk_widget_set_sensitive(signOut, !model_->isOperationInProgress());
    gtk_widget_set_name(signOut, "settings-account-sign-out");
    onSettingsButtonClicked(signOut, [this] { actions_->signOut(); });
    gtk_box_append(GTK_BOX(controls), signOut);
    if (state.kind() == CorvaneAccountState::Case::signingOut) gtk_box_append(GTK_BOX(controls), settingsAccountActivityIndicator());
    if (model_->signOutFailure()) gtk_box_append(GTK_BOX(stack), settingsAccountFailureLabel(text(kSettingsAccountSignOutFailed)));
    return;
  }
  if (state.kind() == CorvaneAccountState::Case::signingIn && state.signInAttemptID()) {
    gtk_box_append(GTK_BOX(controls), settingsAccountActivityIndicator());
    GtkWidget* signingIn = gtk_label_new(text(kSettingsAccountSigningIn).c_str());
    gtk_widget_add_css_class(signingIn, "settings-account-value");
    gtk_box_append(GTK_BOX(controls), signingIn);
    GtkWidget* cancel = SettingsActionButtonStyle::button(text(kSettingsAccountCancelSignIn), Role::standard);
    gtk_widget_set_name(cancel, "settings-account-cancel");
    onSettingsButtonClicked(cancel, [this] { actions_->cancelSignIn(); });
    gtk_box_append(GTK_BOX(controls), cancel);
  } else {
    GtkWidget* signIn = gtk_button_new_with_label(text(kSettingsAccountLogin).c_str());
    CorvaneTalvoPrimaryCapsuleButtonStyle::apply(GTK_BUTTON(signIn));
    gtk_widget_set_sensitive(signIn, model_->canStartSignIn());
    // The window that hosts the page at the click comes forward after the sign-in.
    gtk_widget_set_name(signIn, "settings-account-sign-in");
    onSettingsButtonClicked(signIn, [this] { actions_->startSignIn(signInWindow_); });
    gtk_box_append(GTK_BOX(controls), signIn);
  }
  if (model_->signInFailure()) {
    gtk_box_append(GTK_BOX(stack), settingsAccountFailureLabel(text(kSettingsAccountSignInFailed)));
    GtkWidget* report = SettingsActionButtonStyle::button(text(kFeedbackReportTitle), Role::standard);
    gtk_widget_set_halign(report, GTK_ALIGN_START);
    gtk_widget_set_name(report, "settings-account-report");
    onSettingsButtonClicked(report, [this] { reportSignInFailure(); });
    gtk_box_append(GTK_BOX(stack), report);
  }
  if (model_->remoteSignOutFailure()) {
    gtk_box_append(GTK_BOX(stack), settingsAccountText(text(kSettingsAccountRemoteSignOutFailed), Style::notice));
  }
}

void SettingsAccountUsageView::reportSignInFailure() {
  const auto draft = actions_->signInFailureReport(dependencies_.language);
  if (draft && dependencies_.presentBugReport) dependencies_.presentBugReport(*draft);
}

GtkWidget* SettingsAccountUsageView::membershipCard(const CorvaneMembership& membership) {
  GtkWidget* stack = settingsAccountStack(16);
  gtk_box_append(GTK_BOX(stack), settingsAccountText(text(kSettingsAccountMembership), Style::title));
  GtkWidget* rows = settingsAccountStack(12);
  gtk_box_append(GTK_BOX(rows), settingsAccountValueRow(text(kSettingsAccountPlan), gtk_label_new(membership.planName.c_str())));
  if (const SettingsText* interval = billingIntervalText(membership.parseBillingPeriod())) {
    gtk_box_append(GTK_BOX(rows), settingsAccountValueRow(text(kSettingsAccountBillingInterval), gtk_label_new(text(*interval).c_str())));
  }
  if (membership.nextBillingTimeUnixSeconds > 0) {
    const auto date = localeDateText(membership.nextBillingTimeUnixSeconds, LocaleDateLength::long_,
                                     localeIdentifier(dependencies_.language), dependencies_.timeZoneIdentifier);
    gtk_box_append(GTK_BOX(rows), settingsAccountValueRow(text(kSettingsAccountPeriodEnds), gtk_label_new(date.c_str())));
  }
  gtk_box_append(GTK_BOX(stack), rows);
  if (dependencies_.pricingURL && showsUpgradePlanRow(membership.planTier())) {
    gtk_box_append(GTK_BOX(stack), settingsAccountDivider());
    gtk_box_append(GTK_BOX(stack), settingsAccountPricingRow({.detail = text(kSettingsAccountUpgradePlanDetail),
                                                              .buttonTitle = text(kSettingsAccountUpgradePlan),
                                                              .primaryCapsule = true,
                                                              .open = [this] {
                                                                actions_->openPricingPage(CorvanePricingEntryPoint::settingsUpgradePlan);
                                                              }}));
  }
  return card(stack);
}

void SettingsAccountUsageView::appendBuyCreditsRow(GtkWidget* stack, const CorvaneMembership& membership) {
  if (!dependencies_.pricingURL || !showsBuyCreditsRow(membership.planTier())) return;
  gtk_box_append(GTK_BOX(stack), settingsAccountDivider());
  gtk_box_append(GTK_BOX(stack), settingsAccountPricingRow({.detail = text(kSettingsAccountBuyCreditsDetail),
                                                            .buttonTitle = text(kSettingsAccountBuyCredits),
                                                            .primaryCapsule = false,
                                                            .open = [this] {
                                                              actions_->openPricingPage(CorvanePricingEntryPoint::settingsBuyCredits);
                                                            }}));
}

GtkWidget* SettingsAccountUsageView::usageCard(const CorvaneAccountSnapshot& snapshot) {
  GtkWidget* stack = settingsAccountStack(16);
  gtk_box_append(GTK_BOX(stack), settingsAccountText(text(kSettingsAccountUsage), Style::title));
  const auto credits = displayedCredits(snapshot.usage, snapshot.membership.planTier());
  if (credits.empty()) gtk_box_append(GTK_BOX(stack), settingsAccountText(text(kSettingsAccountUsageUnavailable), Style::detail));
  for (std::size_t index = 0; index < credits.size(); ++index) {
    if (index > 0) gtk_box_append(GTK_BOX(stack), settingsAccountDivider());
    const auto section = settingsAccountCreditSection(credits[index], snapshot.membership, localeIdentifier(dependencies_.language),
                                                      dependencies_.timeZoneIdentifier);
    gtk_box_append(GTK_BOX(stack), SettingsAccountCreditSectionView::make(section, dependencies_.language));
  }
  appendBuyCreditsRow(stack, snapshot.membership);
  return card(stack);
}

GtkWidget* SettingsAccountUsageView::usagePendingCard(const CorvaneMembership& membership) {
  GtkWidget* stack = settingsAccountStack(16);
  gtk_box_append(GTK_BOX(stack), settingsAccountText(text(kSettingsAccountUsage), Style::title));
  const bool refreshing = model_->state().kind() == CorvaneAccountState::Case::refreshing;
  gtk_box_append(GTK_BOX(stack), settingsAccountValueRow(text(kSettingsAccountUsageUnavailable), refreshValue(refreshing)));
  appendBuyCreditsRow(stack, membership);
  return card(stack);
}

GtkWidget* SettingsAccountUsageView::membershipPendingCard() {
  GtkWidget* stack = settingsAccountStack(16);
  gtk_box_append(GTK_BOX(stack), settingsAccountText(text(kSettingsAccountMembership), Style::title));
  const bool refreshing = model_->state().kind() == CorvaneAccountState::Case::refreshing;
  gtk_box_append(GTK_BOX(stack), settingsAccountValueRow(text(kSettingsAccountUnavailable), refreshValue(refreshing)));
  return card(stack);
}

}  // namespace wayfern
