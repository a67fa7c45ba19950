#include "app/settings_window/general/settings_general_view.hpp"

#include <gtk/gtk.h>

#include <array>

#include "app/home_settings/settings_adapters/wayfern_global_shortcut_names.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/controls/settings_failure_label.hpp"
#include "app/settings_window/general/settings_general_icons.hpp"
#include "app/settings_window/general/settings_general_rows.hpp"
#include "app/settings_window/general/settings_general_style_sheet.hpp"
#include "app/settings_window/style/settings_general_texts.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

void clearBox(GtkWidget* box) {
  while (GtkWidget* child = gtk_widget_get_first_child(box)) gtk_box_remove(GTK_BOX(box), child);
}

GtkWidget* generalColumn(int spacing) {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
  gtk_widget_set_hexpand(column, TRUE);
  return column;
}

SettingsText themeTitle(WayfernTheme theme) {
  switch (theme) {
    case WayfernTheme::followSystem: return kSettingsAppearanceSystem;
    case WayfernTheme::light: return kSettingsAppearanceLight;
    case WayfernTheme::dark: return kSettingsAppearanceDark;
  }
  return kSettingsAppearanceSystem;
}

constexpr std::array<WayfernGlobalShortcut, 3> kGeneralShortcuts{
    WayfernGlobalShortcut::doubleOption, WayfernGlobalShortcut::doubleCommand, WayfernGlobalShortcut::doubleShift};

struct GeneralPermission {
  const char* imageName;
  SettingsText title;
  SettingsText detail;
  const char* telemetryType;
};
constexpr std::array<GeneralPermission, 2> kGeneralPermissions{{
    {"SettingsWindowAccessIcon", kSettingsPermissionsAccessibilityTitle, kSettingsPermissionsAccessibilityDetail,
     "accessibility"},
    {"SettingsImageAccessIcon", kSettingsPermissionsScreenCaptureTitle, kSettingsPermissionsScreenCaptureDetail,
     "screen_capture"},
}};

GtkWidget* findListView(GtkWidget* widget) {
  if (GTK_IS_LIST_VIEW(widget)) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = findListView(child)) return found;
  }
  return nullptr;
}

}  // namespace

SettingsGeneralView::SettingsGeneralView(Dependencies dependencies, WayfernLanguage language)
    : dependencies_(std::move(dependencies)), language_(language) {
  SettingsGeneralStyleSheet::apply();
  SettingsDetailScrollView scroll;
  widgets_.scroll = GTK_WIDGET(g_object_ref_sink(scroll.widget()));
  widgets_.column = scroll.column();

  // The first four cards show once the models were first read.
  widgets_.launchContent = appendCard(SettingsCard::Style::compact, generalColumn(8), false);
  widgets_.shortcutContent = appendCard(SettingsCard::Style::compact, generalColumn(8), false);
  widgets_.appearanceContent = appendCard(SettingsCard::Style::compact, generalColumn(4), false);
  widgets_.languageContent = appendCard(SettingsCard::Style::compact, generalColumn(0), false);
  if (dependencies_.permissions) {
    widgets_.permissionsContent = appendCard(SettingsCard::Style::spacious, generalColumn(16));
    buildPermissionsCard();
    permissionObserver_ = dependencies_.permissions->addPermissionObserver([this] { buildPermissionsCard(); });
  }
  if (dependencies_.globalShortcut) {
    // Until the models were first read there is no shortcut card to show it in.
    shortcutObserver_ = dependencies_.globalShortcut->addObserver([this] {
      if (shown_) showShortcutFailure();
    });
  }
  buildHelpCard();
  buildAboutCard();
  widgets_.failureCard = gtk_widget_get_parent(appendCard(SettingsCard::Style::compact, SettingsFailureLabel::make(language_), false));

  requestObserver_ = dependencies_.navigation->observeShortcutNavigationRequest([this] {
    // Elsewhere the window's activation serves it, once the focus can show there.
    if (activityWindow_ && gtk_widget_get_mapped(widgets_.scroll) && gtk_window_is_active(GTK_WINDOW(activityWindow_))) {
      serveNavigationRequest();
    }
  });
  g_signal_connect(widgets_.scroll, "map", G_CALLBACK(+[](GtkWidget*, gpointer view) {
                     auto* page = static_cast<SettingsGeneralView*>(view);
                     page->followWindowActivity();
                     page->becameActive();
                   }),
                   this);

  models_ = SettingsGeneralModels::create({dependencies_.settings, dependencies_.launchAtLogin, dependencies_.modelExecutor},
                                          [this](const SettingsGeneralModelValues& values) { show(values); });
}

SettingsGeneralView::~SettingsGeneralView() {
  if (permissionObserver_) dependencies_.permissions->removePermissionObserver(permissionObserver_);
  if (shortcutObserver_) dependencies_.globalShortcut->removeObserver(shortcutObserver_);
  if (requestObserver_) dependencies_.navigation->removeObserver(*requestObserver_);
  if (focusSource_) g_source_remove(focusSource_);
  if (activityWindow_) {
    g_signal_handler_disconnect(activityWindow_, activityHandler_);
    g_object_remove_weak_pointer(G_OBJECT(activityWindow_), reinterpret_cast<gpointer*>(&activityWindow_));
  }
  g_signal_handlers_disconnect_by_data(widgets_.scroll, this);
  if (widgets_.launchSwitch) g_signal_handlers_disconnect_by_data(widgets_.launchSwitch, this);
  if (GtkWidget* list = languageList()) g_signal_handlers_disconnect_by_data(list, this);
  g_object_unref(widgets_.scroll);
}

GtkWidget* SettingsGeneralView::appendCard(SettingsCard::Style style, GtkWidget* content, bool visible) {
  GtkWidget* card = SettingsCard::make(style, content);
  gtk_widget_set_visible(card, visible);
  gtk_box_append(GTK_BOX(widgets_.column), card);
  return content;
}

GtkWidget* SettingsGeneralView::languageList() const { return widgets_.languagePicker ? findListView(widgets_.languagePicker) : nullptr; }

void SettingsGeneralView::show(const SettingsGeneralModelValues& values) {
  const auto changed = [&](auto member) { return !shown_ || (*shown_).*member != values.*member; };
  using V = SettingsGeneralModelValues;
  if (changed(&V::launchStatus) || changed(&V::isUpdatingLaunchAtLogin) || changed(&V::canChangeLaunchAtLogin) ||
      changed(&V::launchFailureCode)) {
    buildLaunchCard(values);
  }
  if (changed(&V::globalShortcut) || changed(&V::isSavingGlobalShortcut)) buildShortcutCard(values);
  if (changed(&V::theme) || changed(&V::isSavingTheme)) buildAppearanceCard(values);
  if (changed(&V::languagePreference) || changed(&V::isSavingLanguage)) buildLanguageCard(values);
  gtk_widget_set_visible(widgets_.failureCard, values.failureCode.has_value());
  const bool first = !shown_;
  shown_ = values;
  if (first) {
    for (GtkWidget* content : {widgets_.launchContent, widgets_.shortcutContent, widgets_.appearanceContent,
                               widgets_.languageContent}) {
      gtk_widget_set_visible(gtk_widget_get_parent(content), TRUE);
    }
  }
}

void SettingsGeneralView::buildLaunchCard(const SettingsGeneralModelValues& values) {
  if (widgets_.launchSwitch) g_signal_handlers_disconnect_by_data(widgets_.launchSwitch, this);
  clearBox(widgets_.launchContent);
  widgets_.launchSwitch = gtk_switch_new();
  gtk_switch_set_active(GTK_SWITCH(widgets_.launchSwitch), isOn(values.launchStatus));
  gtk_widget_set_sensitive(widgets_.launchSwitch, values.canChangeLaunchAtLogin && !values.isUpdatingLaunchAtLogin);
  const std::string title = settingsText(kSettingsLaunchAtLoginTitle, language_);
  gtk_accessible_update_property(GTK_ACCESSIBLE(widgets_.launchSwitch), GTK_ACCESSIBLE_PROPERTY_LABEL, title.c_str(),
                                 -1);
  g_signal_connect(widgets_.launchSwitch, "notify::active",
                   G_CALLBACK(+[](GObject* toggle, GParamSpec*, gpointer view) {
                     static_cast<SettingsGeneralView*>(view)->launchSwitchFlipped(gtk_switch_get_active(GTK_SWITCH(toggle)));
                   }),
                   this);
  gtk_box_append(GTK_BOX(widgets_.launchContent), settingsGeneralRow(title, widgets_.launchSwitch));

  const auto loginItemsLink = [this] {
    widgets_.openLoginItems =
        gtk_button_new_with_label(settingsText(kSettingsLaunchAtLoginOpenSettings, language_).c_str());
    gtk_widget_add_css_class(widgets_.openLoginItems, "settings-link");
    gtk_widget_set_halign(widgets_.openLoginItems, GTK_ALIGN_START);
    onSettingsButtonClicked(widgets_.openLoginItems, [this] { openLoginItemsClicked(); });
    return widgets_.openLoginItems;
  };
  widgets_.openLoginItems = nullptr;
  switch (values.launchStatus) {
    case LaunchAtLoginStatus::notRegistered:
    case LaunchAtLoginStatus::enabled:
      gtk_box_append(GTK_BOX(widgets_.launchContent),
                     settingsGeneralLine(settingsText(kSettingsLaunchAtLoginDetail, language_), SettingsGeneralLineStyle::caption));
      break;
    case LaunchAtLoginStatus::requiresApproval: {
      GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
      gtk_box_append(GTK_BOX(line), settingsGeneralLine(settingsText(kSettingsLaunchAtLoginApprovalRequired, language_),
                                                        SettingsGeneralLineStyle::caption));
      gtk_box_append(GTK_BOX(line), loginItemsLink());
      gtk_box_append(GTK_BOX(widgets_.launchContent), line);
      break;
    }
    case LaunchAtLoginStatus::unavailable:
      gtk_box_append(GTK_BOX(widgets_.launchContent), settingsGeneralLine(settingsText(kSettingsLaunchAtLoginUnavailable, language_),
                                                                          SettingsGeneralLineStyle::failureCaption));
      gtk_box_append(GTK_BOX(widgets_.launchContent), loginItemsLink());
      break;
  }
  widgets_.launchFailureCode = nullptr;
  if (values.launchFailureCode) {
    gtk_box_append(GTK_BOX(widgets_.launchContent), settingsGeneralLine(settingsText(kSettingsLaunchAtLoginUpdateFailed, language_),
                                                                        SettingsGeneralLineStyle::failureCaption));
    widgets_.launchFailureCode = settingsGeneralLine(*values.launchFailureCode, SettingsGeneralLineStyle::caption);
    gtk_label_set_selectable(GTK_LABEL(widgets_.launchFailureCode), TRUE);
    gtk_box_append(GTK_BOX(widgets_.launchContent), widgets_.launchFailureCode);
  }
}

void SettingsGeneralView::buildShortcutCard(const SettingsGeneralModelValues& values) {
  clearBox(widgets_.shortcutContent);
  shortcutMenu_.reset();
  widgets_.shortcutProgress = nullptr;
  const std::string title = settingsText(kSettingsShortcutTitle, language_);
  if (!values.globalShortcut) {
    widgets_.shortcutProgress = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(widgets_.shortcutProgress));
    gtk_widget_set_size_request(widgets_.shortcutProgress, 16, 16);
    gtk_box_append(GTK_BOX(widgets_.shortcutContent), settingsGeneralRow(title, widgets_.shortcutProgress));
  } else {
    SettingsSelectionMenu<WayfernGlobalShortcut>::Contents contents{
        .accessibilityTitle = settingsText(kSettingsShortcutPicker, language_),
        .selection = *values.globalShortcut,
        .selectionTitle = displayName(*values.globalShortcut, language_),
        .options = {},
        .isDisabled = values.isSavingGlobalShortcut};
    for (const auto shortcut : kGeneralShortcuts) contents.options.push_back({shortcut, displayName(shortcut, language_)});
    shortcutMenu_ = std::make_unique<SettingsSelectionMenu<WayfernGlobalShortcut>>(
        std::move(contents), [this](const WayfernGlobalShortcut& shortcut) {
          dependencies_.logInteraction(CorvaneTalvoTelemetryInteraction::changeShortcut,
                                       {{"selection_value", std::string(rawValue(shortcut))}});
          models_->selectGlobalShortcut(shortcut);
        });
    gtk_box_append(GTK_BOX(widgets_.shortcutContent), settingsGeneralRow(title, shortcutMenu_->widget()));
  }
  widgets_.shortcutFailure = nullptr;
  showShortcutFailure();
}

void SettingsGeneralView::showShortcutFailure() {
  const bool failed = dependencies_.globalShortcut &&
                      dependencies_.globalShortcut->state().kind() == CompanionGlobalShortcutState::Case::failed;
  if (failed == (widgets_.shortcutFailure != nullptr)) return;
  if (!failed) {
    gtk_box_remove(GTK_BOX(widgets_.shortcutContent), widgets_.shortcutFailure);
    widgets_.shortcutFailure = nullptr;
    return;
  }
  widgets_.shortcutFailure = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_add_css_class(widgets_.shortcutFailure, "settings-shortcut-failure");
  GtkWidget* icon = gtk_image_new_from_icon_name(settingsGeneralIconName("exclamationmark.triangle.fill"));
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 12);
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_box_append(GTK_BOX(widgets_.shortcutFailure), icon);
  gtk_box_append(GTK_BOX(widgets_.shortcutFailure), gtk_label_new(settingsText(kSettingsShortcutUnavailable, language_).c_str()));
  gtk_box_append(GTK_BOX(widgets_.shortcutContent), widgets_.shortcutFailure);
}

void SettingsGeneralView::buildAppearanceCard(const SettingsGeneralModelValues& values) {
  clearBox(widgets_.appearanceContent);
  SettingsSelectionMenu<WayfernTheme>::Contents contents{
      .accessibilityTitle = settingsText(kSettingsAppearanceMode, language_),
      .selection = values.theme,
      .selectionTitle = settingsText(themeTitle(values.theme), language_),
      .options = {},
      .isDisabled = values.isSavingTheme};
  for (const auto theme : kAllWayfernThemes) contents.options.push_back({theme, settingsText(themeTitle(theme), language_)});
  appearanceMenu_ = std::make_unique<SettingsSelectionMenu<WayfernTheme>>(std::move(contents), [this](const WayfernTheme& theme) {
    dependencies_.logInteraction(CorvaneTalvoTelemetryInteraction::changeAppearance,
                                 {{"selection_value", std::string(rawValue(theme))}});
    models_->selectTheme(theme);
  });
  gtk_box_append(GTK_BOX(widgets_.appearanceContent),
                 settingsGeneralRow(settingsText(kSettingsAppearanceTitle, language_), appearanceMenu_->widget()));
  gtk_box_append(GTK_BOX(widgets_.appearanceContent), settingsGeneralLine(settingsText(kSettingsAppearanceAccessibilityNote, language_),
                                                                          SettingsGeneralLineStyle::note));
}

void SettingsGeneralView::buildLanguageCard(const SettingsGeneralModelValues& values) {
  if (GtkWidget* list = languageList()) g_signal_handlers_disconnect_by_data(list, this);
  clearBox(widgets_.languageContent);
  GtkStringList* items = gtk_string_list_new(nullptr);
  for (const auto preference : kAllWayfernLanguagePreferences) {
    const auto language = explicitLanguage(preference);
    const std::string title = language ? std::string(nativeDisplayName(*language))
                                       : settingsText(kSettingsLanguageFollowSystem, language_);
    gtk_string_list_append(items, title.c_str());
  }
  widgets_.languagePicker = gtk_drop_down_new(G_LIST_MODEL(items), nullptr);
  gtk_widget_add_css_class(widgets_.languagePicker, "settings-language-picker");
  gtk_drop_down_set_selected(GTK_DROP_DOWN(widgets_.languagePicker), static_cast<guint>(values.languagePreference));
  gtk_widget_set_sensitive(widgets_.languagePicker, !values.isSavingLanguage);
  const auto pickerName = settingsText(kSettingsLanguagePicker, language_);
  gtk_accessible_update_property(GTK_ACCESSIBLE(widgets_.languagePicker), GTK_ACCESSIBLE_PROPERTY_LABEL, pickerName.c_str(), -1);
  nameDropDownParts(widgets_.languagePicker, pickerName);
  // The item list reports every pick, the current item's too; the drop-down's selection only changes.
  if (GtkWidget* list = languageList()) {
    g_signal_connect(list, "activate", G_CALLBACK(+[](GtkListView*, guint position, gpointer view) {
                       static_cast<SettingsGeneralView*>(view)->languageItemActivated(position);
                     }),
                     this);
  }
  gtk_box_append(GTK_BOX(widgets_.languageContent), settingsGeneralRow(settingsText(kSettingsLanguageTitle, language_), widgets_.languagePicker));
}

void SettingsGeneralView::buildPermissionsCard() {
  clearBox(widgets_.permissionsContent);
  GtkWidget* header = generalColumn(4);
  GtkWidget* title = gtk_label_new(settingsText(kSettingsPermissionsTitle, language_).c_str());
  gtk_widget_add_css_class(title, "settings-permissions-title");
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_box_append(GTK_BOX(header), title);
  gtk_box_append(GTK_BOX(header), settingsGeneralLine(settingsText(kSettingsPermissionsOptionalNote, language_),
                                                      SettingsGeneralLineStyle::note));
  gtk_box_append(GTK_BOX(widgets_.permissionsContent), header);

  const SystemPermissionSnapshot& snapshot = dependencies_.permissions->permissionState().snapshot;
  const std::array<SystemPermissionAuthorization, 2> states{snapshot.accessibility, snapshot.screenCapture};
  GtkWidget* rows = generalColumn(16);
  for (int row = 0; row < 2; ++row) {
    const auto& permission = kGeneralPermissions[row];
    const auto made = settingsPermissionRow({permission.imageName, settingsText(permission.title, language_),
                                             settingsText(permission.detail, language_),
                                             states[row] == SystemPermissionAuthorization::granted},
                                            language_, [this, row] { allowClicked(row); });
    permissionControls_[row] = {made.allowButton, made.badge};
    gtk_box_append(GTK_BOX(rows), made.row);
  }
  gtk_box_append(GTK_BOX(widgets_.permissionsContent), rows);
}

void SettingsGeneralView::buildHelpCard() {
  widgets_.bugReportButton = SettingsActionButtonStyle::button(settingsText(kFeedbackReportTitle, language_),
                                                               SettingsActionButtonStyle::Role::standard);
  if (dependencies_.presentBugReport) {
    onSettingsButtonClicked(widgets_.bugReportButton, [this] {
      dependencies_.presentBugReport(shown_ ? shown_->effectiveLanguage : language_);
    });
  } else {
    gtk_widget_set_sensitive(widgets_.bugReportButton, FALSE);
    gtk_widget_set_tooltip_text(widgets_.bugReportButton, settingsText(kFeedbackReportUnavailable, language_).c_str());
  }
  GtkWidget* column = generalColumn(0);
  gtk_box_append(GTK_BOX(column), settingsGeneralRow(settingsText(kFeedbackHelpTitle, language_),
                                                     widgets_.bugReportButton));
  appendCard(SettingsCard::Style::compact, column);
}

void SettingsGeneralView::buildAboutCard() {
  GtkWidget* column = generalColumn(16);
  GtkWidget* versionRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  GtkWidget* title = gtk_label_new(settingsText(kSettingsAboutWayfernVersion, language_).c_str());
  gtk_widget_add_css_class(title, "settings-row-title");
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_widget_set_hexpand(title, TRUE);
  gtk_widget_set_margin_end(title, 16);
  widgets_.versionLabel = gtk_label_new("");
  gtk_widget_add_css_class(widgets_.versionLabel, "settings-version");
  gtk_label_set_selectable(GTK_LABEL(widgets_.versionLabel), TRUE);
  gtk_box_append(GTK_BOX(versionRow), title);
  gtk_box_append(GTK_BOX(versionRow), widgets_.versionLabel);
  gtk_box_append(GTK_BOX(column), versionRow);
  gtk_box_append(GTK_BOX(column), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
  share_ = std::make_unique<SettingsShareAppView>(
      language_, SettingsShareAppView::Actions{dependencies_.clipboardWriter, dependencies_.share});
  gtk_box_append(GTK_BOX(column), share_->widget());
  appendCard(SettingsCard::Style::compact, column);
}

void SettingsGeneralView::setVersion(const SettingsBundleVersion& version) {
  gtk_label_set_text(GTK_LABEL(widgets_.versionLabel),
                     settingsVersionText(version, shown_ ? shown_->effectiveLanguage : language_).c_str());
}

void SettingsGeneralView::launchSwitchFlipped(bool enabled) {
  // A switch built again shows the model's position; only a person's flip reaches here.
  if (shown_ && isOn(shown_->launchStatus) == enabled) return;
  dependencies_.logInteraction(CorvaneTalvoTelemetryInteraction::launchAtLogin, {{"enabled", enabled ? "true" : "false"}});
  models_->setLaunchAtLogin(enabled);
}

void SettingsGeneralView::openLoginItemsClicked() {
  dependencies_.logInteraction(CorvaneTalvoTelemetryInteraction::openSystemSettings, {{"reason", "launch_at_login"}});
  dependencies_.openLoginItems();
}

void SettingsGeneralView::languageItemActivated(unsigned position) {
  if (position >= kAllWayfernLanguagePreferences.size()) return;
  const auto preference = kAllWayfernLanguagePreferences[position];
  dependencies_.logInteraction(CorvaneTalvoTelemetryInteraction::changeLanguage,
                               {{"selection_value", std::string(rawValue(preference))}});
  models_->selectLanguagePreference(preference);
}

void SettingsGeneralView::allowClicked(int row) {
  TelemetryParameters parameters;
  parameters["permission_type"] = kGeneralPermissions[row].telemetryType;
  parameters["surface"] = "settings";
  parameters["entry_point"] = "general";
  dependencies_.logEvent("permission_authorize_clicked", std::move(parameters));
  if (row == 0) {
    dependencies_.permissions->promptForAccessibilityTrust();
  } else {
    dependencies_.permissions->promptForScreenCaptureAccess();
  }
}

void SettingsGeneralView::becameActive() {
  serveNavigationRequest();
  // A person may have removed or added the autostart entry from its folder meanwhile.
  if (models_) models_->refreshLaunchAtLogin();
}

void SettingsGeneralView::serveNavigationRequest() {
  if (!dependencies_.navigation->shortcutNavigationRequest()) return;
  if (focusSource_) g_source_remove(focusSource_);
  focusSource_ = g_idle_add(+[](gpointer view) {
    auto* page = static_cast<SettingsGeneralView*>(view);
    page->focusSource_ = 0;
    page->moveFocusToShortcut();
    return G_SOURCE_REMOVE;
  }, this);
}

void SettingsGeneralView::moveFocusToShortcut() {
  if (shortcutMenu_ && gtk_widget_grab_focus(shortcutMenu_->widget())) {
    // The request comes from elsewhere: the ring shows the person where the focus went.
    if (GtkRoot* root = gtk_widget_get_root(shortcutMenu_->widget()); GTK_IS_WINDOW(root)) {
      gtk_window_set_focus_visible(GTK_WINDOW(root), TRUE);
    }
  }
  dependencies_.navigation->setShortcutNavigationRequest(std::nullopt);
}

void SettingsGeneralView::followWindowActivity() {
  GtkRoot* root = gtk_widget_get_root(widgets_.scroll);
  GtkWidget* window = GTK_IS_WINDOW(root) ? GTK_WIDGET(root) : nullptr;
  if (window == activityWindow_) return;
  if (activityWindow_) {
    g_signal_handler_disconnect(activityWindow_, activityHandler_);
    g_object_remove_weak_pointer(G_OBJECT(activityWindow_), reinterpret_cast<gpointer*>(&activityWindow_));
  }
  activityWindow_ = window;
  if (!window) return;
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&activityWindow_));
  activityHandler_ = g_signal_connect(window, "notify::is-active", G_CALLBACK(+[](GObject* active, GParamSpec*, gpointer view) {
                                        if (gtk_window_is_active(GTK_WINDOW(active))) {
                                          static_cast<SettingsGeneralView*>(view)->becameActive();
                                        }
                                      }),
                                      this);
}

}  // namespace wayfern
