// The home scene's window in a running GTK application under a virtual display: the warnings and the
// shortcut hint the application hands the scene windows reach the home window.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/home/window/home_window_content.hpp"
#include "app/shell/application/scene_windows.hpp"
#include "app/shared_values/testing/shown_texts.hpp"
#include "app/shell/application/testing/scene_application_run.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"

namespace wayfern {
namespace {

class GrantedProbe final : public SystemPermissionProbe {
 public:
  SystemPermissionSnapshot read() override {
    return {SystemPermissionAuthorization::granted, SystemPermissionAuthorization::granted};
  }
};

void collectLabels(GtkWidget* widget, std::vector<std::string>& texts) {
  if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    collectLabels(child, texts);
  }
}

// The warnings among the window's texts, in the order they show.
std::vector<std::string> shownWarnings(GtkWindow* window, const std::vector<std::string>& warnings) {
  std::vector<std::string> texts;
  collectLabels(GTK_WIDGET(window), texts);
  std::vector<std::string> shown;
  for (const auto& text : texts) {
    if (std::ranges::find(warnings, text) != warnings.end()) shown.push_back(text);
  }
  return shown;
}

// The scene windows of `application` with the home window open, its permissions granted.
struct OpenHomeScene {
  explicit OpenHomeScene(GtkApplication* application)
      : windows(application, {.restartAgentRuntime = {},
                              .homeMapped = {},
                              .conversationMapped = {},
                              .windowBecameKey = {},
                              .makeHomeActions = {},
                              .homeRegistered = {},
                              .homeUnregistered = {},
                              .makeConversationView = {},
                              .makeHomeScene = [this](GtkWidget* accountControls) {
                                HomeScene scene;
                                scene.content = std::make_unique<HomeWindowContent>(
                                    GLibMainContextExecutor{}, clock, store, probe, HomeViewActions{},
                                    HomeViewParts{.accountControls = accountControls});
                                return scene;
                              }}) {
    windows.open(kHomeScene.identifier);
  }

  foundation::VirtualClock clock;
  GrantedProbe probe;
  HomePermissionStore store{probe, {[] {}, [] {}}};
  SceneWindows windows;
};

void runHomeScene(GtkApplication* application) {
  OpenHomeScene scene(application);
  SceneWindows& windows = scene.windows;
  GtkWindow* home = windows.window(kHomeScene.identifier);
  ASSERT_NE(home, nullptr);
  const std::string attachment =
      "The character could not be attached to your windows. Restart the application to try again.";
  std::vector<std::string> warnings{attachment};
  EXPECT_TRUE(shownWarnings(home, warnings).empty());

  windows.showMascotPresentationFailed(true);
  EXPECT_EQ(shownWarnings(home, warnings), warnings);
  windows.showMascotPresentationFailed(false);
  EXPECT_TRUE(shownWarnings(home, warnings).empty());
  windows.closeAll();
}

void runHomeSceneShortcut(GtkApplication* application) {
  OpenHomeScene scene(application);
  SceneWindows& windows = scene.windows;
  GtkWindow* home = windows.window(kHomeScene.identifier);
  ASSERT_NE(home, nullptr);
  const std::vector<std::string> hint{"Shortcut: Left Shift + Right Shift"};
  EXPECT_TRUE(shownWarnings(home, hint).empty()) << "no hint before the settings name a shortcut";
  windows.showGlobalShortcut(WayfernGlobalShortcut::doubleShift);
  EXPECT_EQ(shownWarnings(home, hint), hint);
  windows.showGlobalShortcut(std::nullopt);
  EXPECT_TRUE(shownWarnings(home, hint).empty());
  windows.closeAll();
}

// Under Arabic and Hebrew the home window reads in that language alone, its shortcut hint too; only its
// name stays as it is.
void runHomeSceneRightToLeft(GtkApplication* application) {
  OpenHomeScene scene(application);
  SceneWindows& windows = scene.windows;
  GtkWindow* home = windows.window(kHomeScene.identifier);
  ASSERT_NE(home, nullptr);
  windows.showGlobalShortcut(WayfernGlobalShortcut::doubleOption);
  constexpr std::string_view names[] = {"Corvane Talvo"};
  const struct {
    WayfernLanguage language;
    std::string hint;
  } cases[] = {{WayfernLanguage::hebrew, "קיצור מקשים: Alt שמאלי + Alt ימני"},
               {WayfernLanguage::arabic, "الاختصار: Alt الأيسر + Alt الأيمن"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(foundation::caseName(c.language));
    windows.setLanguage(c.language);
    EXPECT_EQ(shownWarnings(home, {c.hint}), std::vector{c.hint});
    EXPECT_EQ(testing::textsInLatinLettersOnly(testing::shownTexts(GTK_WIDGET(home)), names), std::vector<std::string>{});
    EXPECT_EQ(gtk_widget_get_direction(GTK_WIDGET(home)), GTK_TEXT_DIR_RTL);
  }
  windows.setLanguage(WayfernLanguage::english);
  EXPECT_EQ(shownWarnings(home, {"Shortcut: Left Alt + Right Alt"}), std::vector<std::string>{"Shortcut: Left Alt + Right Alt"});
  windows.closeAll();
}

TEST(SceneWindowsHomeTest, AMascotPresentationThatFailedWarnsInTheHomeWindowUntilItNoLongerHas) {
  EXPECT_EQ(testing::runSceneApplication("ai.corvane.talvo.tests.homeScene", &runHomeScene), 0);
}

TEST(SceneWindowsHomeTest, TheHeroHintNamesTheGlobalShortcutTheSettingsHold) {
  EXPECT_EQ(testing::runSceneApplication("ai.corvane.talvo.tests.homeSceneShortcut", &runHomeSceneShortcut), 0);
}

TEST(SceneWindowsHomeTest, UnderArabicAndHebrewTheWindowReadsInThatLanguageAloneItsShortcutHintToo) {
  EXPECT_EQ(testing::runSceneApplication("ai.corvane.talvo.tests.homeSceneRightToLeft", &runHomeSceneRightToLeft), 0);
}

}  // namespace
}  // namespace wayfern
