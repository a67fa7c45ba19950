#include "app/shell/application/scene_windows.hpp"

#include <gtk/gtk.h>

#include "app/companion/desktop/window_chrome/macos_toolbarless_full_size_window_chrome.hpp"
#include "app/home/registration/home_window_registration.hpp"
#include "app/home/widgets/home_window_language.hpp"
#include "app/home/widgets/home_window_text.hpp"
#include "app/home_settings/settings_adapters/wayfern_global_shortcut_names.hpp"
#include "app/shell/application/shell_text.hpp"
#include "app/shell/application/window_title_button_names.hpp"
#include "platform/desktop/gtk/work_area_placement.hpp"

namespace wayfern {

namespace {

// The hint under the home window's Open button, in the window's language.
std::optional<std::string> homeShortcutTitle(std::optional<WayfernGlobalShortcut> shortcut, WayfernLanguage language) {
  if (!shortcut) return std::nullopt;
  return homeWindowText(homeActionTitle(*shortcut).key, homeWindowLanguage(language));
}

std::string runtimeStateText(const AgentRuntimeLaunchState& state, WayfernLanguage language) {
  using Case = AgentRuntimeLaunchState::Case;
  switch (state.kind()) {
    case Case::notStarted:
    case Case::starting: return shellText("app.runtimeConnecting", language);
    case Case::ready: return shellText("runtime.ready", language);
    case Case::stopping: return shellText("runtime.stopping", language);
    case Case::stopped: return shellText("runtime.stopped", language);
    case Case::failed: return shellText("runtime.failed", language) + "\n" + state.failure()->plainText();
    case Case::unavailable: return shellText("runtime.unavailable", language) + "\n" + state.plainText();
  }
  return state.plainText();
}

// The menu bar a window of the application shows is the window's own child, made by GTK: named here.
void nameMenuBar(GtkWindow* window, WayfernLanguage language) {
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(window)); child != nullptr; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_POPOVER_MENU_BAR(child)) {
      gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL, shellText("menu.bar", language).c_str(), -1);
    }
  }
}

bool offersRestart(const AgentRuntimeLaunchState& state) {
  using Case = AgentRuntimeLaunchState::Case;
  return state.kind() == Case::failed || state.kind() == Case::stopped;
}

HomeRuntimeLaunchPhase homeLaunchPhaseOf(const AgentRuntimeLaunchState& state) {
  using Case = AgentRuntimeLaunchState::Case;
  switch (state.kind()) {
    case Case::ready: return HomeRuntimeLaunchPhase::ready;
    case Case::stopping: return HomeRuntimeLaunchPhase::stopping;
    case Case::unavailable: return HomeRuntimeLaunchPhase::unavailable;
    case Case::failed: return HomeRuntimeLaunchPhase::failed;
    case Case::notStarted: return HomeRuntimeLaunchPhase::notStarted;
    case Case::starting: return HomeRuntimeLaunchPhase::starting;
    case Case::stopped: return HomeRuntimeLaunchPhase::stopped;
  }
  return HomeRuntimeLaunchPhase::notStarted;
}

std::string titleOf(const SceneDescription& scene, WayfernLanguage language) {
  return scene.titleKey.empty() ? std::string(scene.title) : shellText(scene.titleKey, language);
}

}  // namespace

SceneWindows::SceneWindows(GtkApplication* application, Actions actions)
    : application_(application), actions_(std::move(actions)) {}

void SceneWindows::open(std::string_view identifier) {
  auto found = windows_.find(identifier);
  if (found == windows_.end()) {
    for (const auto& scene : kScenes) {
      if (scene.identifier == identifier) found = windows_.emplace(std::string(identifier), make(scene)).first;
    }
    if (found == windows_.end()) return;
  }
  gtk_window_present(found->second);
}

GtkWindow* SceneWindows::make(const SceneDescription& scene) {
  GtkWidget* window = gtk_application_window_new(application_);
  gtk_widget_set_name(window, std::string(scene.identifier).c_str());
  gtk_window_set_title(GTK_WINDOW(window), titleOf(scene, language_).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), scene.defaultWidth, scene.defaultHeight);
  placeNewWindowInsideWorkArea(GTK_WINDOW(window));
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  g_signal_connect_after(window, "realize", G_CALLBACK(+[](GtkWidget* made, gpointer data) {
                           nameMenuBar(GTK_WINDOW(made), static_cast<SceneWindows*>(data)->language_);
                         }),
                         this);
  // Closing hides nothing else: the window is made again when next opened.
  gtk_window_set_hide_on_close(GTK_WINDOW(window), FALSE);

  if (scene.identifier == kConversationScene.identifier && actions_.makeConversationView) {
    conversationView_ = actions_.makeConversationView([window](const std::string& title) {
      gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    });
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
    conversationView_->setLanguage(language_);
    gtk_window_set_title(GTK_WINDOW(window), conversationView_->title().c_str());
    conversationView_->setLaunchState(runtimeState_);
    gtk_window_set_child(GTK_WINDOW(window), MacOSToolbarlessFullSizeWindowChrome::embed(conversationView_->widget()));
    g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* self = static_cast<SceneWindows*>(data);
                       if (self->actions_.conversationMapped) self->actions_.conversationMapped();
                     }),
                     this);
  } else if (scene.identifier == kHomeScene.identifier && actions_.makeHomeScene) {
    homeScene_ = actions_.makeHomeScene(makeHomeControls());
    if (homeScene_.recovery) homeScene_.recovery->setLanguage(language_);
    gtk_window_set_child(GTK_WINDOW(window), homeScene_.content->widget());
    homeScene_.content->attach(GTK_WINDOW(window));
    g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* self = static_cast<SceneWindows*>(data);
                       if (self->actions_.homeMapped) self->actions_.homeMapped();
                     }),
                     this);
    refreshHome();
  } else if (scene.identifier == kSettingsScene.identifier && actions_.makeSettingsView) {
    settingsView_ = actions_.makeSettingsView();
    settingsView_->setLanguage(language_);
    // The application's menus stay in the status menu and the other windows: this one is all content.
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
    gtk_window_set_child(GTK_WINDOW(window), MacOSToolbarlessFullSizeWindowChrome::embed(settingsView_->widget()));
    // Coming back to the window re-reads what may have changed outside the application meanwhile.
    g_signal_connect(window, "notify::is-active", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                       auto* self = static_cast<SceneWindows*>(data);
                       if (gtk_window_is_active(GTK_WINDOW(object)) && self->settingsView_) {
                         self->settingsView_->sceneBecameActive();
                       }
                     }),
                     this);
  } else {
    gtk_window_set_child(GTK_WINDOW(window), makePlainContent(scene, window));
  }
  nameWindowTitleButtons(GTK_WINDOW(window), language_);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                     auto* self = static_cast<SceneWindows*>(data);
                     if (gtk_window_is_active(GTK_WINDOW(object)) && self->actions_.windowBecameKey) {
                       self->actions_.windowBecameKey();
                     }
                   }),
                   this);

  struct Forget {
    SceneWindows* owner;
    std::string identifier;
  };
  g_signal_connect_data(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                          auto* forget = static_cast<Forget*>(data);
                          forget->owner->windows_.erase(forget->identifier);
                          if (forget->identifier == kConversationScene.identifier) {
                            // The view's widgets go with the window; the view closes its history.
                            forget->owner->conversationView_.reset();
                          }
                          if (forget->identifier == kSettingsScene.identifier) forget->owner->settingsView_.reset();
                          if (forget->identifier == kHomeScene.identifier) {
                            forget->owner->homeScene_ = {};
                            forget->owner->runtimeLabel_ = nullptr;
                            forget->owner->restartButton_ = nullptr;
                            forget->owner->homeActions_.reset();
                          }
                        }),
                        new Forget{this, std::string(scene.identifier)},
                        [](gpointer data, GClosure*) { delete static_cast<Forget*>(data); }, GConnectFlags{});
  return GTK_WINDOW(window);
}

GtkWidget* SceneWindows::makePlainContent(const SceneDescription& scene, GtkWidget* window) {
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(content, 48);
  gtk_widget_set_margin_start(content, 48);
  gtk_widget_set_margin_end(content, 48);
  GtkWidget* heading = gtk_label_new(titleOf(scene, language_).c_str());
  gtk_widget_add_css_class(heading, "title-1");
  gtk_widget_set_halign(heading, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(content), heading);
  if (scene.identifier == kHomeScene.identifier) {
    gtk_box_prepend(GTK_BOX(content), makeHomeControls());
    runtimeLabel_ = gtk_label_new("");
    gtk_label_set_wrap(GTK_LABEL(runtimeLabel_), TRUE);
    gtk_label_set_xalign(GTK_LABEL(runtimeLabel_), 0);
    restartButton_ = gtk_button_new_with_label(shellText("runtime.restart", language_).c_str());
    gtk_widget_set_halign(restartButton_, GTK_ALIGN_START);
    g_signal_connect(restartButton_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                       auto* self = static_cast<SceneWindows*>(data);
                       if (self->actions_.restartAgentRuntime) self->actions_.restartAgentRuntime();
                     }),
                     this);
    gtk_box_append(GTK_BOX(content), runtimeLabel_);
    gtk_box_append(GTK_BOX(content), restartButton_);
    g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* self = static_cast<SceneWindows*>(data);
                       if (self->actions_.homeMapped) self->actions_.homeMapped();
                     }),
                     this);
    refreshHome();
  }
  return content;
}

GtkWidget* SceneWindows::makeHomeControls() {
  GtkWidget* controls = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  if (actions_.makeHomeActions && (homeActions_ = actions_.makeHomeActions())) {
    homeActions_->setLanguage(language_);
    gtk_box_append(GTK_BOX(controls), homeActions_->widget());
  }
  // Tells the application which window is the home window, so it can bring exactly that one forward.
  gtk_box_append(GTK_BOX(controls), HomeWindowRegistration::makeView(
                                        [this](std::function<void()> bringToFront) {
                                          if (actions_.homeRegistered) actions_.homeRegistered(std::move(bringToFront));
                                        },
                                        [this] {
                                          if (actions_.homeUnregistered) actions_.homeUnregistered();
                                        }));
  return controls;
}

GtkWindow* SceneWindows::window(std::string_view identifier) const {
  const auto found = windows_.find(identifier);
  return found == windows_.end() ? nullptr : found->second;
}

void SceneWindows::setLanguage(WayfernLanguage language) {
  language_ = language;
  if (settingsView_) settingsView_->setLanguage(language);
  // Every window, open or made later, lays out in the language's direction.
  gtk_widget_set_default_direction(isRightToLeft(language) ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
  retitle();
  if (homeActions_) homeActions_->setLanguage(language);
  if (homeScene_.recovery) homeScene_.recovery->setLanguage(language);
  if (auto* recent = homeScene_.content ? homeScene_.content->recentConversations() : nullptr) {
    recent->setLocale(homeThreadTimestampLocale(language));
  }
  refreshHome();
}

void SceneWindows::retitle() {
  if (conversationView_) conversationView_->setLanguage(language_);
  for (const auto& scene : kScenes) {
    const auto found = windows_.find(scene.identifier);
    if (found == windows_.end()) continue;
    // The conversation window is titled by its view.
    if (scene.identifier != kConversationScene.identifier || !conversationView_) {
      gtk_window_set_title(found->second, titleOf(scene, language_).c_str());
    }
    nameMenuBar(found->second, language_);
    nameWindowTitleButtons(found->second, language_);
  }
}

void SceneWindows::showAgentRuntimeState(const AgentRuntimeLaunchState& state) {
  runtimeState_ = state;
  if (conversationView_) conversationView_->setLaunchState(state);
  if (settingsView_) settingsView_->agentRuntimeLaunchStateChanged(state.kind() == AgentRuntimeLaunchState::Case::ready);
  refreshHome();
}

void SceneWindows::showModelCatalogLoadFailed(bool failed) {
  home_.modelCatalogLoadFailed = failed;
  refreshHome();
}

void SceneWindows::showMascotPresentationFailed(bool failed) {
  home_.mascotPresentationFailed = failed;
  refreshHome();
}

void SceneWindows::showGlobalShortcut(std::optional<WayfernGlobalShortcut> shortcut) {
  if (shortcut == home_.globalShortcut) return;
  home_.globalShortcut = shortcut;
  refreshHome();
}

void SceneWindows::showHomeCompanionOpenRefusal(std::optional<HomeCompanionOpenRefusal> refusal) {
  if (refusal == home_.companionOpenRefusal) return;
  home_.companionOpenRefusal = refusal;
  refreshHome();
}

void SceneWindows::showMascotVisibility(bool visible, bool saving) {
  if (visible == home_.isMascotVisible && saving == home_.isMascotVisibilitySaving) return;
  home_.isMascotVisible = visible;
  home_.isMascotVisibilitySaving = saving;
  refreshHome();
}

void SceneWindows::refreshHome() {
  if (homeScene_.content) {
    HomeViewState state = homeScene_.content->view().state();
    state.language = language_;
    state.runtimeLaunchPhase = homeLaunchPhaseOf(runtimeState_);
    state.modelCatalogLoadFailed = home_.modelCatalogLoadFailed;
    state.mascotPresentationFailed = home_.mascotPresentationFailed;
    state.shortcutTitle = homeShortcutTitle(home_.globalShortcut, language_);
    state.companionOpenRefusal = home_.companionOpenRefusal;
    state.isMascotVisible = home_.isMascotVisible;
    state.isMascotVisibilitySaving = home_.isMascotVisibilitySaving;
    homeScene_.content->view().setState(std::move(state));
    homeScene_.content->setAgentRuntimeLaunchState(runtimeState_);
  }
  if (!runtimeLabel_) return;
  gtk_label_set_text(GTK_LABEL(runtimeLabel_), runtimeStateText(runtimeState_, language_).c_str());
  gtk_button_set_label(GTK_BUTTON(restartButton_), shellText("runtime.restart", language_).c_str());
  gtk_widget_set_visible(restartButton_, offersRestart(runtimeState_));
}

void SceneWindows::closeAll() {
  // Destroying a window erases it from the map: take the list first.
  std::vector<GtkWindow*> windows;
  for (const auto& [identifier, window] : windows_) windows.push_back(window);
  for (auto* window : windows) gtk_window_destroy(window);
}

}  // namespace wayfern
