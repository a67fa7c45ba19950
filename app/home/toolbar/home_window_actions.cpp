#include "app/home/toolbar/home_window_actions.hpp"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include "app/account/native_sign_in/sign_in_window/macos_sign_in_window_reader.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/shared_ui/style/corvane_talvo_primary_capsule_button_style.hpp"
#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/shared_ui/style/wayfern_palette.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/home/account/home_account_text.hpp"
#include "app/home/account/home_sign_in_failure_report.hpp"
#include "app/home/toolbar/home_sign_in_failure_sheet.hpp"
#include "app/home/widgets/home_window_language.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

namespace {

// Icon-theme names of the symbols the row draws.
constexpr const char* kSettingsSymbol = "emblem-system-symbolic";
constexpr const char* kAccountUnavailableSymbol = "dialog-warning-symbolic";

HomeWindowActions* actionsOf(gpointer data) { return static_cast<HomeWindowActions*>(data); }

std::string toolbarCssColor(SrgbColor color) {
  auto byte = [](double v) { return static_cast<int>(v * 255 + 0.5); };
  return fmt::format("rgba({},{},{},{})", byte(color.red), byte(color.green), byte(color.blue), color.alpha);
}

std::string toolbarCss() {
  const WayfernPalette palette(GtkSystemColors::currentColorScheme());
  return fmt::format(
      ".home-window-actions {{ font-size: 16px; font-weight: 400; color: {0}; }}"
      ".home-window-actions button.home-toolbar-plain {{ background: none; border: none; box-shadow: none;"
      " padding: 0; min-width: 0; min-height: 0; color: {0}; }}"
      ".home-toolbar-signing-in {{ font-size: 13px; font-weight: 400; }}"
      ".home-window-actions button.home-toolbar-cancel {{ font-size: 13px; font-weight: 600; color: {1};"
      " background: {2}; border: none; box-shadow: none; border-radius: 15px; padding: 0 11px; min-height: 30px; }}",
      toolbarCssColor(GtkSystemColors::resolve(palette.primaryText)),
      toolbarCssColor(GtkSystemColors::resolve(palette.inverseText)),
      toolbarCssColor(GtkSystemColors::resolve(palette.neutralActionFill)));
}

void reloadToolbarCss(GObject*, GParamSpec*, gpointer provider) {
  const std::string css = toolbarCss();
  gtk_css_provider_load_from_data(GTK_CSS_PROVIDER(provider), css.c_str(), static_cast<gssize>(css.size()));
}

// One style sheet per display that follows the colour scheme.
void installToolbarStyles(GdkDisplay* display) {
  static constexpr const char* installedKey = "home-window-actions-styles";
  if (!display || g_object_get_data(G_OBJECT(display), installedKey)) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  reloadToolbarCss(nullptr, nullptr, provider);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(display), installedKey, provider, g_object_unref);
  GtkSettings* settings = gtk_settings_get_for_display(display);
  g_signal_connect_object(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(reloadToolbarCss), provider,
                          GConnectFlags{});
  g_signal_connect_object(settings, "notify::gtk-theme-name", G_CALLBACK(reloadToolbarCss), provider, GConnectFlags{});
}

GtkWidget* symbol(const char* iconName, int size) {
  GtkWidget* image = gtk_image_new_from_icon_name(iconName);
  gtk_image_set_pixel_size(GTK_IMAGE(image), size);
  // The buttons are read by their labels, the symbols only show them.
  gtk_accessible_update_state(GTK_ACCESSIBLE(image), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  return image;
}

void setAccessibleLabel(GtkWidget* widget, const std::string& label) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
}

void clearChildren(GtkWidget* box) {
  while (GtkWidget* child = gtk_widget_get_first_child(box)) gtk_box_remove(GTK_BOX(box), child);
}

}  // namespace

HomeWindowActions::HomeWindowActions(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
  dependencies_.language = homeWindowLanguage(dependencies_.language);
  row_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 20);
  g_object_ref_sink(row_);
  gtk_widget_add_css_class(row_, "home-window-actions");
  gtk_widget_set_valign(row_, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(row_, GTK_ALIGN_END);
  gtk_widget_set_margin_top(row_, kTopInset);
  installToolbarStyles(gtk_widget_get_display(row_));

  if (dependencies_.updateButton) gtk_box_append(GTK_BOX(row_), dependencies_.updateButton);
  accountArea_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_valign(accountArea_, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(row_), accountArea_);

  settingsButton_ = gtk_button_new();
  gtk_button_set_child(GTK_BUTTON(settingsButton_), symbol(kSettingsSymbol, 16));
  gtk_widget_add_css_class(settingsButton_, "home-toolbar-plain");
  g_signal_connect(settingsButton_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::settingsOpenClicked, Surface::home);
                     if (actionsOf(data)->dependencies_.openSettings) actionsOf(data)->dependencies_.openSettings();
                   }),
                   this);
  gtk_box_append(GTK_BOX(row_), settingsButton_);

  // Follows the window that hosts the row, so that a sign-in brings that window back.
  gtk_box_append(GTK_BOX(row_), MacOSSignInWindowReader::makeWindowView(
                                    [this](std::shared_ptr<MacOSSignInWindow> window) { signInWindow_ = std::move(window); }));

  g_signal_connect(row_, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) { actionsOf(data)->startObserving(); }), this);
  g_signal_connect(row_, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer data) { actionsOf(data)->stopObserving(); }), this);
  g_signal_connect(row_, "direction-changed", G_CALLBACK(+[](GtkWidget*, GtkTextDirection, gpointer data) {
                     actionsOf(data)->applyTrailingInset();
                   }),
                   this);
  dependencies_.accountModel->setObserver([this] {
    showAccount();
    showSignInFailureSheet();
  });
  applyTrailingInset();
  showAccount();
}

HomeWindowActions::~HomeWindowActions() {
  dependencies_.accountModel->setObserver({});
  observation_.reset();
  sheet_.reset();
  g_signal_handlers_disconnect_by_data(row_, this);
  g_signal_handlers_disconnect_by_data(settingsButton_, this);
  clearChildren(accountArea_);
  avatar_.reset();
  if (GtkWidget* parent = gtk_widget_get_parent(row_)) {
    if (GTK_IS_BOX(parent)) gtk_box_remove(GTK_BOX(parent), row_);
  }
  g_object_unref(row_);
}

void HomeWindowActions::setLanguage(WayfernLanguage language) {
  dependencies_.language = homeWindowLanguage(language);
  shownOnce_ = false;
  showAccount();
  applyTrailingInset();
}

HomeAccountAreaContent HomeWindowActions::accountAreaContent() const {
  const auto& model = *dependencies_.accountModel;
  return homeAccountAreaContent(model.accountState(), model.canSignIn(), model.isAwaitingAccount());
}

void HomeWindowActions::applyTrailingInset() {
  const bool rightToLeft = gtk_widget_get_direction(row_) == GTK_TEXT_DIR_RTL;
  gtk_widget_set_margin_end(row_, rightToLeft ? kTrailingInsetRightToLeft : kTrailingInset);
  setAccessibleLabel(settingsButton_, homeAccountText("home.toolbar.settings", dependencies_.language));
}

void HomeWindowActions::showAccount() {
  using Case = HomeAccountAreaContent::Case;
  const auto content = accountAreaContent();
  if (shownOnce_ && content == shown_) return;
  shown_ = content;
  shownOnce_ = true;
  clearChildren(accountArea_);
  avatar_.reset();
  const auto language = dependencies_.language;
  switch (content.kind) {
    case Case::signedIn: {
      GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 7);
      gtk_widget_set_valign(row, GTK_ALIGN_CENTER);
      avatar_ = std::make_unique<HomeAccountAvatar>(content.avatarURL, dependencies_.avatarFetching);
      GtkWidget* avatar = avatar_->widget();
      GtkWidget* name = gtk_label_new(content.displayName.c_str());
      gtk_label_set_single_line_mode(GTK_LABEL(name), TRUE);
      gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_END);
      gtk_label_set_max_width_chars(GTK_LABEL(name), 24);
      gtk_box_append(GTK_BOX(row), avatar);
      gtk_box_append(GTK_BOX(row), name);
      gtk_accessible_update_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                     homeAccountText("home.toolbar.account", language).c_str(),
                                     GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, content.displayName.c_str(), -1);
      gtk_box_append(GTK_BOX(accountArea_), row);
      break;
    }
    case Case::signingIn: {
      GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
      gtk_widget_set_valign(row, GTK_ALIGN_CENTER);
      gtk_widget_add_css_class(row, "home-toolbar-signing-in");
      GtkWidget* spinner = gtk_spinner_new();
      gtk_spinner_start(GTK_SPINNER(spinner));
      GtkWidget* cancel = gtk_button_new_with_label(homeAccountText("home.toolbar.cancelSignIn", language).c_str());
      gtk_widget_add_css_class(cancel, "home-toolbar-cancel");
      gtk_widget_set_valign(cancel, GTK_ALIGN_CENTER);
      g_signal_connect(cancel, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) { actionsOf(data)->cancelSignIn(); }),
                       this);
      gtk_box_append(GTK_BOX(row), spinner);
      gtk_box_append(GTK_BOX(row), gtk_label_new(homeAccountText("home.toolbar.signingIn", language).c_str()));
      gtk_box_append(GTK_BOX(row), cancel);
      gtk_box_append(GTK_BOX(accountArea_), row);
      break;
    }
    case Case::signIn: {
      GtkWidget* button = gtk_button_new_with_label(homeAccountText("home.toolbar.login", language).c_str());
      CorvaneTalvoPrimaryCapsuleButtonStyle::apply(GTK_BUTTON(button));
      gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
      g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) { actionsOf(data)->signIn(); }), this);
      gtk_box_append(GTK_BOX(accountArea_), button);
      break;
    }
    case Case::awaitingAccount: {
      GtkWidget* spinner = gtk_spinner_new();
      gtk_spinner_start(GTK_SPINNER(spinner));
      setAccessibleLabel(spinner, homeAccountText("settings.account.loading", language));
      gtk_box_append(GTK_BOX(accountArea_), spinner);
      break;
    }
    case Case::unavailable: {
      GtkWidget* unavailable = symbol(kAccountUnavailableSymbol, 20);
      setAccessibleLabel(unavailable, homeAccountText("home.toolbar.accountUnavailable", language));
      gtk_widget_set_tooltip_text(unavailable, homeAccountText("home.toolbar.accountUnavailable", language).c_str());
      gtk_box_append(GTK_BOX(accountArea_), unavailable);
      break;
    }
  }
}

void HomeWindowActions::showSignInFailureSheet() {
  const auto& failure = dependencies_.accountModel->signInFailure();
  if (!failure) {
    sheet_.reset();
    return;
  }
  if (sheet_ && sheet_->model().failure() == *failure) return;
  GtkWindow* parent = signInWindow_ ? signInWindow_->window() : nullptr;
  sheet_ = std::make_unique<HomeSignInFailureSheet>(
      parent, HomeSignInFailureSheetModel(*failure, dependencies_.clipboardWriter, dependencies_.language),
      HomeSignInFailureSheet::Actions{.feedback = [this] { report(); }, .dismiss = [this] { dismissSheet(); }},
      dependencies_.language);
  gtk_window_present(sheet_->window());
}

void HomeWindowActions::startObserving() {
  if (observation_) return;
  observation_.emplace(GLibMainContextExecutor{}, dependencies_.accountModel->observeAccountState());
}

void HomeWindowActions::stopObserving() { observation_.reset(); }

void HomeWindowActions::signIn() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::accountSignInClicked, Surface::home);
  // Runs to its end whatever becomes of the row.
  foundation::spawnTask(
      GLibMainContextExecutor{},
      [](std::shared_ptr<HomeAccountActionModel> model, CorvaneNativeLoginLocale locale,
         std::shared_ptr<MacOSSignInWindow> window) -> boost::asio::awaitable<void> {
        co_await model->signIn(locale, Surface::home, std::move(window));
      }(dependencies_.accountModel, dependencies_.loginLocale, signInWindow_),
      "home sign-in");
}

void HomeWindowActions::cancelSignIn() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::accountSignInCancelClicked, Surface::home);
  foundation::spawnTask(
      GLibMainContextExecutor{},
      [](std::shared_ptr<HomeAccountActionModel> model) -> boost::asio::awaitable<void> { co_await model->cancelSignIn(); }(
          dependencies_.accountModel),
      "home sign-in cancel");
}

void HomeWindowActions::report() {
  const auto& failure = dependencies_.accountModel->signInFailure();
  if (!failure) return;
  const auto draft = homeSignInFailureDraft(*failure, dependencies_.language);
  // Clearing the failure closes the sheet before the report opens.
  dependencies_.accountModel->setSignInFailure(std::nullopt);
  if (dependencies_.presentBugReport) dependencies_.presentBugReport(draft);
}

void HomeWindowActions::dismissSheet() { dependencies_.accountModel->setSignInFailure(std::nullopt); }

}  // namespace wayfern
