#pragma once
// The application on the desktop: the GTK application over the composed services. It turns the
// platform's events into calls on the application model: launch (compose, start the model, install
// the menu-bar item, show the home window), URLs opened by other programs or a second instance, the
// user reopening the application, windows becoming key, and termination, which is answered only once
// the ordered shut-down has run (the quit command, SIGTERM and SIGINT all ask for it).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/application/application_global_shortcut.hpp"
#include "app/shell/application/home_mascot_picker_binding.hpp"
#include "app/shell/application/menu_bar_account.hpp"
#include "app/shell/application/menu_bar_controller.hpp"
#include "app/shell/application/scene_windows.hpp"
#include "app/shell/launch_hints/launch_hints_composition.hpp"
#include "app/feedback_telemetry/feedback/failure_feedback_draft.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "app/shell/model/app_model_user_actions.hpp"
#include "platform/main_loop/interrupt_signal.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _GMenu GMenu;

namespace wayfern {

class CompanionMascotToggleController;
class MacOSMascotHideConfirmationPresenter;

class WayfernApplication {
 public:
  static constexpr const char* kApplicationID = "ai.corvane.talvo";
  // The URL scheme whose URLs other programs hand to the application.
  static constexpr const char* kURLScheme = "corvane-talvo";

  enum class TerminationReply { terminateNow = 1, terminateLater = 2 };

  WayfernApplication();
  ~WayfernApplication();

  int run(int argc, char** argv);

 private:
  void launch();
  void finishLaunching();
  // What the status item's icon is decided from now.
  MenuBarStatusItemIconInputs statusItemIconInputs() const;
  void openURLs(const std::vector<std::string>& urls);
  void reopen();
  TerminationReply applicationShouldTerminate();
  void replyToTermination();
  void willTerminate();
  void observeModel();
  // Titles the menu bar in the language (the one menu, filled again in place).
  void setMenuBar(WayfernLanguage language);
  // The model's actions a person triggers (the gated companion actions, the mascot's hide and show),
  // over the application's permissions and the mascot's visibility.
  void composeUserActions(const std::shared_ptr<AppModel>& model, const std::filesystem::path& resourcesDirectory);
  // The mascot's presentation once settled: the status item's icon follows its visibility and figure.
  void followMascotPresentation();
  // The companion's entry points, once the companions (and, for the toggle, the mascot) are composed.
  void composeCompanionEntryPoints();
  // The home window opened, or brought forward, through the action its registration left.
  void openHomeWindow();
  std::unique_ptr<HomeWindowActions> makeHomeActions(const std::shared_ptr<AppModel>& model);
  HomeScene makeHomeScene(const std::shared_ptr<AppModel>& model, const std::string& packageURL,
                          const std::string& resourcesDirectory, GtkWidget* accountControls);
  // Opens the settings window at `page`; the home window's shortcut entry also asks the general page to
  // focus its shortcut control.
  void openSettings(SettingsPage page, bool focusGlobalShortcut = false);
  std::unique_ptr<SettingsRootView> makeSettingsView(const std::shared_ptr<AppModel>& model);
  // The report window of settings and the home window, with the failure's draft when there is one;
  // nothing when the feedback client could not be composed.
  std::function<void(std::optional<FailureFeedbackDraft>)> bugReportPresentation();
  std::unique_ptr<ConversationWindowView> makeConversationView(const std::shared_ptr<AppModel>& model,
                                                               std::function<void(const std::string&)> titleChanged);
  // The permission state the windows read, kept by the model.
  HomePermissionStore& permissionState() const { return *composition_->appModel()->systemPermissions(); }

  GtkApplication* application_ = nullptr;
  GMenu* menuBar_ = nullptr;  // the application's menu bar, once set
  std::unique_ptr<ApplicationComposition> composition_;
  // The settings window's page and pending shortcut request, kept while the application runs.
  SettingsNavigationState settingsNavigation_;
  // The model's actions a person triggers, the question asked before the mascot hides, and the
  // companion's mascot toggle once composed.
  struct CompanionEntries {
    std::shared_ptr<AppModelUserActions> userActions;
    std::unique_ptr<MacOSMascotHideConfirmationPresenter> hideConfirmation;
    std::shared_ptr<CompanionMascotToggleController> mascotToggle;
    // The home window's mascot picker over the appearance preference, when the catalog loaded.
    std::shared_ptr<HomeMascotPickerBinding> mascotPicker;
    // The one-time launch hints, composed with the mascot toggle, and the package's resources they draw.
    LaunchHints launchHints;
    std::filesystem::path resourcesDirectory;
  };
  // Everything made over the composition. Each part holds the model, its strands, the clock, the settings
  // store or services that do, and the composition's end destroys its contexts and with them the service
  // of their strands: a part let go after it reads freed memory. So every such part is kept here, never
  // beside it, and the ordered shut-down lets them go in one step before the composition (`composed_ = {}`
  // assigns member by member in this order: each goes while the ones below still stand; the windows
  // first, which show the picker and call the entries).
  struct ComposedParts {
    std::unique_ptr<SceneWindows> windows;
    CompanionEntries entries;
    std::unique_ptr<WayfernMenuBarController> menuBarController;
    std::unique_ptr<MenuBarAccountSource> menuBarAccount;
    std::shared_ptr<ApplicationGlobalShortcut> globalShortcut;
  };
  ComposedParts composed_;
  AgentRuntimeLaunchState launchState_ = AgentRuntimeLaunchState::notStarted();  // main context
  WayfernLanguage language_ = WayfernLanguage::english;                          // main context
  // Opens the home window from anywhere (registered at launch; replaced by a later registration).
  std::function<void()> homeWindowOpeningHandler_;
  bool launched_ = false;
  bool held_ = false;
  // Whether the ordered shut-down runs, and Ctrl-C from the terminal, which asks for it (held back from the
  // web engine's helpers: see the watch).
  struct Termination {
    bool running = false;
    std::unique_ptr<platform::InterruptSignalWatch> interruptWatch;
  };
  Termination termination_;
};

}  // namespace wayfern
