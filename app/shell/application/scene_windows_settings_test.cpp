// The settings scene's window in a running GTK application under a virtual display: made once, brought
// forward when opened again, and made afresh on the page last shown once it was closed.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/companion/desktop/window_chrome/gtk_window_chrome_target.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/shell/application/scene_windows.hpp"
#include "app/shell/application/testing/scene_application_run.hpp"

namespace wayfern {
namespace {

using testing::settingsClick;
using testing::settingsRunUntil;
using testing::settingsShow;

std::string sceneHeader(SettingsRootView* view) {
  GtkWidget* first = gtk_widget_get_first_child(view->detail());
  return GTK_IS_LABEL(first) ? gtk_label_get_text(GTK_LABEL(first)) : "";
}

void runSettingsScene(GtkApplication* application) {
  SettingsNavigationState state;
  int screenViews = 0;
  SceneWindows windows(application, {.restartAgentRuntime = {},
                                     .homeMapped = {},
                                     .conversationMapped = {},
                                     .windowBecameKey = {},
                                     .makeHomeActions = {},
                                     .homeRegistered = {},
                                     .homeUnregistered = {},
                                     .makeConversationView = {},
                                     .makeHomeScene = {},
                                     .makeSettingsView = [&] {
                         return std::make_unique<SettingsRootView>(
                             SettingsRootNavigation::Dependencies{.state = &state,
                                                                  .accountAccessAvailable = [] { return true; },
                                                                  .logScreenView = [&] { ++screenViews; },
                                                                  .logInteraction = {},
                                                                  .refreshSystemPermissions = {},
                                                                  .refreshLaunchAtLogin = {}},
                             SettingsRootView::Parts{}, WayfernLanguage::english);
                       }});
  windows.open(kSettingsScene.identifier);
  GtkWindow* first = windows.window(kSettingsScene.identifier);
  ASSERT_NE(first, nullptr);
  settingsShow(first);
  ASSERT_NE(windows.settingsView(), nullptr);
  EXPECT_EQ(sceneHeader(windows.settingsView()), "General");
  int width = 0, height = 0;
  gtk_window_get_default_size(first, &width, &height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 800);
  // In the toolbarless chrome: the window buttons over the settings, no title bar of its own, no menu bar.
  EXPECT_NE(GtkWindowChromeTarget::headerBarOf(first), nullptr);
  EXPECT_TRUE(GtkWindowChromeTarget(first).isTitleHidden());
  EXPECT_FALSE(gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(first)));
  settingsClick(windows.settingsView()->sidebarRow(SettingsPage::vodidud));
  ASSERT_TRUE(settingsRunUntil([&] { return state.selection() == SettingsPage::vodidud; }));

  windows.open(kSettingsScene.identifier);
  EXPECT_EQ(windows.window(kSettingsScene.identifier), first) << "the same window, brought forward";
  EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(first)));
  EXPECT_EQ(screenViews, 1);

  gtk_window_destroy(first);
  EXPECT_EQ(windows.window(kSettingsScene.identifier), nullptr);
  EXPECT_EQ(windows.settingsView(), nullptr);
  windows.open(kSettingsScene.identifier);
  ASSERT_NE(windows.window(kSettingsScene.identifier), nullptr);
  settingsShow(windows.window(kSettingsScene.identifier));
  EXPECT_EQ(sceneHeader(windows.settingsView()), "VodiDUD") << "the page last shown";
  EXPECT_EQ(screenViews, 2);
  windows.closeAll();
}

TEST(SceneWindowsSettingsTest, OpeningAgainBringsTheSameWindowForwardAndReopeningKeepsThePage) {
  EXPECT_EQ(testing::runSceneApplication("ai.corvane.talvo.tests.settingsScene", &runSettingsScene), 0);
}

}  // namespace
}  // namespace wayfern
