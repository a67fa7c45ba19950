#pragma once
// The scenes' windows: at most one per scene, made when first opened and brought forward when opened
// again. Every window follows the effective interface language: its title and its layout direction.
// GTK main context only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/companion/home_opening/home_companion_opening.hpp"
#include "app/shared_values/wayfern_global_shortcut.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "app/shell/application/scene.hpp"
#include "app/conversation/recovery_view/agent_runtime_recovery_view.hpp"
#include "app/conversation/window/conversation_window_view.hpp"
#include "app/home/toolbar/home_window_actions.hpp"
#include "app/home/window/home_window_content.hpp"
#include "app/runtime_composition/agent_runtime_launch_state.hpp"
#include "app/settings_window/window/settings_root_view.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace wayfern {

// The home window's content and the recovery banner it shows, which lives as long as the content.
struct HomeScene {
  std::unique_ptr<AgentRuntimeRecoveryView> recovery;
  std::unique_ptr<HomeWindowContent> content;
};

// What the application told the home window, kept while no home window is open to show it.
struct HomeWindowFacts {
  bool modelCatalogLoadFailed = false;
  bool mascotPresentationFailed = false;
  std::optional<WayfernGlobalShortcut> globalShortcut;
  std::optional<HomeCompanionOpenRefusal> companionOpenRefusal;
  bool isMascotVisible = true;
  bool isMascotVisibilitySaving = false;
};

class SceneWindows {
 public:
  struct Actions {
    std::function<void()> restartAgentRuntime;  // the home window's restart
    std::function<void()> homeMapped;           // the home window is on screen, each time
    std::function<void()> conversationMapped;   // the conversation window is on screen, each time
    std::function<void()> windowBecameKey;      // any window became the active one
    // The home window's toolbar, made with each home window and gone with it; none: no toolbar.
    std::function<std::unique_ptr<HomeWindowActions>()> makeHomeActions;
    // The home window entered a window (with the action that brings exactly it forward) or left it.
    std::function<void(std::function<void()> bringToFront)> homeRegistered;
    std::function<void()> homeUnregistered;
    // The conversation window's content, told of its title's changes; none: a plain window.
    std::function<std::unique_ptr<ConversationWindowView>(std::function<void(const std::string&)> titleChanged)>
        makeConversationView;
    // The home window's content, given its account controls to place; none: a plain window.
    std::function<HomeScene(GtkWidget* accountControls)> makeHomeScene;
    // The settings window's content, made with each settings window; none: a plain window.
    std::function<std::unique_ptr<SettingsRootView>()> makeSettingsView = {};
  };

  SceneWindows(GtkApplication* application, Actions actions);

  // Opens the scene's window, or brings it forward.
  void open(std::string_view identifier);
  void setLanguage(WayfernLanguage language);
  void showAgentRuntimeState(const AgentRuntimeLaunchState& state);
  // The home window warns while the model catalog failed to load.
  void showModelCatalogLoadFailed(bool failed);
  // The mascot's presentation could not be composed or started: the home window warns about it.
  void showMascotPresentationFailed(bool failed);
  // The global shortcut the home window's hint names; none: no hint.
  void showGlobalShortcut(std::optional<WayfernGlobalShortcut> shortcut);
  // The home window says under its Open why the last one showed no companion (none: nothing to say).
  void showHomeCompanionOpenRefusal(std::optional<HomeCompanionOpenRefusal> refusal);
  // The home window's mascot picker shows whether the mascot is visible and whether that is being saved.
  void showMascotVisibility(bool visible, bool saving);
  // The settings window's content while that window exists.
  SettingsRootView* settingsView() const { return settingsView_.get(); }
  // The scene's window while it exists.
  GtkWindow* window(std::string_view identifier) const;
  // Closes every window (they are not reopened by the application on its own).
  void closeAll();

 private:
  GtkWindow* make(const SceneDescription& scene);
  GtkWidget* makePlainContent(const SceneDescription& scene, GtkWidget* window);
  // The home window's account controls and its registration, in one row.
  GtkWidget* makeHomeControls();
  void retitle();
  void refreshHome();

  GtkApplication* application_;
  Actions actions_;
  WayfernLanguage language_ = WayfernLanguage::english;
  std::map<std::string, GtkWindow*, std::less<>> windows_;  // weak: a closed window removes itself
  AgentRuntimeLaunchState runtimeState_ = AgentRuntimeLaunchState::notStarted();
  HomeWindowFacts home_;
  GtkWidget* runtimeLabel_ = nullptr;   // of the home window, while it exists
  GtkWidget* restartButton_ = nullptr;
  std::unique_ptr<ConversationWindowView> conversationView_;  // while the conversation window exists
  std::unique_ptr<HomeWindowActions> homeActions_;            // while the home window exists
  HomeScene homeScene_;                                       // while the home window exists
  std::unique_ptr<SettingsRootView> settingsView_;            // while the settings window exists
};

}  // namespace wayfern
