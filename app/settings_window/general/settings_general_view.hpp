#pragma once
// SettingsGeneralView: the settings window's general page. Cards, top to bottom: launch at login, the
// keyboard shortcut, the appearance, the interface language, the two permissions, help, about (with the
// share view) and, while the settings model holds a failure code, the failure card. Every value shown
// comes from the models; every control first logs its analytics event and then starts the model's change
// without waiting for it, and is disabled while that setting saves. A card is built again whenever what
// it shows changes.
//
// A pending shortcut focus request of the navigation state is served when the page comes on screen, each
// time its window becomes active again and when it arrives while that window is active: after one turn of the main loop, so the page is laid out,
// the focus moves to the shortcut menu (when there is one) and the request is cleared. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_interaction.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "app/home/gates/home_permission_model.hpp"
#include "app/home_settings/global_shortcut/companion_global_shortcut_state_model.hpp"
#include "app/settings_window/controls/settings_selection_menu.hpp"
#include "app/settings_window/general/settings_general_models.hpp"
#include "app/settings_window/general/settings_share_app_view.hpp"
#include "app/settings_window/general/settings_version_text.hpp"
#include "app/settings_window/style/settings_card_geometry.hpp"
#include "app/settings_window/window/settings_navigation_state.hpp"

typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class SettingsGeneralView {
 public:
  struct Dependencies {
    std::shared_ptr<WayfernSettingsPresentationModel> settings;  // required
    std::shared_ptr<LaunchAtLoginModel> launchAtLogin;            // none: the login item is unavailable
    boost::asio::any_io_executor modelExecutor;                   // where both models run
    HomePermissionModel* permissions = nullptr;  // outlives the page; none: no permissions card
    // The global shortcut's state as the application model keeps it: the card says so while it failed.
    // Outlives the page; none: never shown as failed.
    CompanionGlobalShortcutStateModel* globalShortcut = nullptr;
    SettingsNavigationState* navigation = nullptr;  // required; outlives the page
    std::shared_ptr<SettingsClipboardWriting> clipboardWriter;  // required
    std::function<void(const std::string&)> share;              // none: Share is disabled
    std::function<void()> openLoginItems;                       // required
    // Opens the bug report in the given language; none: the button is disabled.
    std::function<void(WayfernLanguage)> presentBugReport;
    std::function<void(CorvaneTalvoTelemetryInteraction, TelemetryTextParameters)> logInteraction;  // required
    std::function<void(std::string_view, TelemetryParameters)> logEvent;                            // required
  };

  SettingsGeneralView(Dependencies dependencies, WayfernLanguage language);
  ~SettingsGeneralView();
  SettingsGeneralView(const SettingsGeneralView&) = delete;
  SettingsGeneralView& operator=(const SettingsGeneralView&) = delete;

  GtkWidget* widget() const { return widgets_.scroll; }
  // The package's version, once it has been read; until then the line is empty.
  void setVersion(const SettingsBundleVersion& version);
  // The page came on screen or its window became active again.
  void becameActive();
  void serveNavigationRequest();

  // What tests reach: the controls as they are now (none where not shown).
  GtkWidget* launchSwitch() const { return widgets_.launchSwitch; }
  GtkWidget* openLoginItemsButton() const { return widgets_.openLoginItems; }
  GtkWidget* launchFailureCode() const { return widgets_.launchFailureCode; }
  GtkWidget* shortcutProgress() const { return widgets_.shortcutProgress; }
  GtkWidget* shortcutFailure() const { return widgets_.shortcutFailure; }
  SettingsSelectionMenu<WayfernGlobalShortcut>* shortcutMenu() const { return shortcutMenu_.get(); }
  SettingsSelectionMenu<WayfernTheme>* appearanceMenu() const { return appearanceMenu_.get(); }
  GtkWidget* languagePicker() const { return widgets_.languagePicker; }
  GtkWidget* allowButton(int row) const { return permissionControls_[row].allowButton; }
  GtkWidget* allowedBadge(int row) const { return permissionControls_[row].badge; }
  GtkWidget* bugReportButton() const { return widgets_.bugReportButton; }
  GtkWidget* versionLabel() const { return widgets_.versionLabel; }
  GtkWidget* failureCard() const { return widgets_.failureCard; }
  SettingsShareAppView& shareView() const { return *share_; }
  // The language picker's list of items, present once the picker exists.
  GtkWidget* languageList() const;

 private:
  struct PermissionControls {
    GtkWidget* allowButton = nullptr;
    GtkWidget* badge = nullptr;
  };

  // Appends the card around `content` to the column; returns `content`.
  GtkWidget* appendCard(SettingsCardStyle style, GtkWidget* content, bool visible = true);
  void show(const SettingsGeneralModelValues& values);
  void buildLaunchCard(const SettingsGeneralModelValues& values);
  void buildShortcutCard(const SettingsGeneralModelValues& values);
  // The shortcut card's failure line, there exactly while the shortcut's state is failed.
  void showShortcutFailure();
  void buildAppearanceCard(const SettingsGeneralModelValues& values);
  void buildLanguageCard(const SettingsGeneralModelValues& values);
  void buildPermissionsCard();
  void buildHelpCard();
  void buildAboutCard();
  void launchSwitchFlipped(bool enabled);
  void openLoginItemsClicked();
  void languageItemActivated(unsigned position);
  void allowClicked(int row);
  void moveFocusToShortcut();
  void followWindowActivity();

  Dependencies dependencies_;
  const WayfernLanguage language_;
  std::shared_ptr<SettingsGeneralModels> models_;
  std::optional<SettingsGeneralModelValues> shown_;

  // A record: the widgets the view builds once and updates in place.
  struct Widgets {
    GtkWidget* scroll = nullptr;
    GtkWidget* column = nullptr;
    GtkWidget* launchContent = nullptr;
    GtkWidget* shortcutContent = nullptr;
    GtkWidget* appearanceContent = nullptr;
    GtkWidget* languageContent = nullptr;
    GtkWidget* permissionsContent = nullptr;
    GtkWidget* failureCard = nullptr;
    GtkWidget* launchSwitch = nullptr;
    GtkWidget* openLoginItems = nullptr;
    GtkWidget* launchFailureCode = nullptr;
    GtkWidget* shortcutProgress = nullptr;
    GtkWidget* shortcutFailure = nullptr;
    GtkWidget* languagePicker = nullptr;
    GtkWidget* bugReportButton = nullptr;
    GtkWidget* versionLabel = nullptr;
  };
  Widgets widgets_;

  std::unique_ptr<SettingsSelectionMenu<WayfernGlobalShortcut>> shortcutMenu_;
  std::unique_ptr<SettingsSelectionMenu<WayfernTheme>> appearanceMenu_;
  PermissionControls permissionControls_[2];
  std::unique_ptr<SettingsShareAppView> share_;

  std::uint64_t permissionObserver_ = 0;
  std::uint64_t shortcutObserver_ = 0;
  std::optional<SettingsNavigationState::ObserverID> requestObserver_;
  unsigned focusSource_ = 0;      // the pending turn of the main loop before the focus moves
  GtkWidget* activityWindow_ = nullptr;  // the window whose activity is followed, weakly held
  unsigned long activityHandler_ = 0;
};

}  // namespace wayfern
