// The dialog a failed opening of the companion shows, on a desktop of the test's own (Xvfb, openbox):
// it stands over the window it is given, says for each kind of failure what is wrong and what to do in
// the interface language, and OK closes it.
#include "app/shell/application/companion_opening_failure_alert.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app/windows/observation_sources/source_event_vocabulary.hpp"
#include "foundation/testing/temporary_directory.hpp"

// clang-format off
// Last: Xlib's macros would break the headers above.
#include "app/companion/panels/mascot_overlay/display_tests/gtk_window_xid.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
// clang-format on

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using ToggleFailure = CompanionMascotToggleFailure;

// The accessibility bus gone under a running application: the host could not follow the window.
ToggleFailure accessibilityLost() {
  return ToggleFailure::activation(CompanionActivationControllerFailure::activationFailed(
      CompanionActivationPrimaryFailure::host(CompanionHostFailure::coordinator(
          CompanionPresentationCoordinatorFailure::focusedWindowObservation(
              FocusedWindowDiscoveryFailure::invalidProcessID{5150})))));
}
// The mascot stands on no window it can open beside.
ToggleFailure noTarget() { return ToggleFailure::mascotTarget(MascotCompanionActivationSourceFailure::visibleDirectiveMissing{}); }
ToggleFailure recordsUnreadable() {
  return ToggleFailure::recoveryDescriptor(MacOSCompanionRecoveryDescriptorProviderFailure::applicationMissing{});
}

// Our windows mapped now.
std::vector<GtkWindow*> mappedWindows() {
  std::vector<GtkWindow*> windows;
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
    if (gtk_widget_get_mapped(GTK_WIDGET(window))) windows.push_back(window);
    g_object_unref(window);
  }
  return windows;
}

GtkWindow* shownDialog(GtkWindow* parent) {
  for (GtkWindow* window : mappedWindows()) {
    if (window != parent) return window;
  }
  return nullptr;
}

class CompanionOpeningFailureAlertTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startOverlayDesktop(desktop_); }
  static void TearDownTestSuite() { testing::endOverlayDesktop(desktop_); }

  void TearDown() override {
    for (GtkWindow* window : mappedWindows()) gtk_window_destroy(window);
    testing::pumpFor(100ms);
  }

  // A window of ours placed away from the screen's corner, as the home window stands.
  GtkWindow* parentWindow() {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, "Corvane Talvo home");
    gtk_window_set_default_size(window, 900, 700);
    gtk_window_present(window);
    EXPECT_TRUE(testing::pumpUntil([&] { return testing::xidOf(window) != 0 && desktop_.server->frameOf(testing::xidOf(window)); }));
    return window;
  }

  static inline testing::OverlayDesktop desktop_;
  foundation::testing::TemporaryDirectory directory_;
};

TEST_F(CompanionOpeningFailureAlertTest, EachFailureSaysWhatIsWrongAndWhatToDoInTheInterfaceLanguage) {
  struct Case {
    std::string name;
    ToggleFailure failure;
    WayfernLanguage language;
    std::string title;
    std::string adviceStart;
  };
  const std::vector<Case> cases{
      {"accessibility", accessibilityLost(), WayfernLanguage::english, "The companion could not open",
       "Corvane Talvo lost the desktop's accessibility"},
      {"narrow window", noTarget(), WayfernLanguage::english, "The companion could not open",
       "The companion opens only beside a window at least 320 px wide."},
      {"records", recordsUnreadable(), WayfernLanguage::english, "The companion could not open",
       "Corvane Talvo could not read or save which conversation"},
      {"accessibility in Arabic", accessibilityLost(), WayfernLanguage::arabic, "تعذّر فتح المرافق",
       "فقد Corvane Talvo اتصاله بإمكانية الوصول"},
      {"narrow window in Hebrew", noTarget(), WayfernLanguage::hebrew, "לא ניתן היה לפתוח את המלווה",
       "המלווה נפתח רק ליד חלון שרוחבו 320 פיקסלים לפחות."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto words = companionOpeningFailureWords(test.failure, test.language);
    EXPECT_EQ(words.title, test.title);
    EXPECT_TRUE(words.advice.starts_with(test.adviceStart)) << words.advice;
    EXPECT_NE(words.advice.find(companionOpeningFailureCases(test.failure)), std::string::npos) << "the cases for a report";
  }
  // Every kind says something of its own in every language, never the English of another.
  for (const auto language : {WayfernLanguage::english, WayfernLanguage::arabic, WayfernLanguage::hebrew}) {
    const auto lost = companionOpeningFailureWords(accessibilityLost(), language).advice;
    const auto narrow = companionOpeningFailureWords(noTarget(), language).advice;
    const auto records = companionOpeningFailureWords(recordsUnreadable(), language).advice;
    EXPECT_NE(lost, narrow);
    EXPECT_NE(narrow, records);
    if (language != WayfernLanguage::english) {
      EXPECT_NE(lost, companionOpeningFailureWords(accessibilityLost(), WayfernLanguage::english).advice);
      EXPECT_EQ(lost.find("Quit"), std::string::npos) << lost;
    }
  }
}

TEST_F(CompanionOpeningFailureAlertTest, TheDialogStandsOverOurWindowAndOkClosesIt) {
  struct Case {
    WayfernLanguage language;
    const char* screenshot;
  };
  for (const Case& test : {Case{WayfernLanguage::english, "companion-failure-light.png"},
                           Case{WayfernLanguage::arabic, "companion-failure-arabic-rtl.png"}}) {
    SCOPED_TRACE(test.screenshot);
    gtk_widget_set_default_direction(test.language == WayfernLanguage::arabic ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
    GtkWindow* parent = parentWindow();
    presentCompanionOpeningFailure(accessibilityLost(), test.language, parent);
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(testing::pumpUntil([&] {
      dialog = shownDialog(parent);
      return dialog && testing::xidOf(dialog) != 0 && desktop_.server->frameOf(testing::xidOf(dialog));
    })) << "no dialog showed";
    EXPECT_EQ(gtk_window_get_transient_for(dialog), parent);
    // A second failure while it shows adds no dialog.
    presentCompanionOpeningFailure(noTarget(), test.language, parent);
    testing::pumpFor(200ms);
    EXPECT_EQ(mappedWindows().size(), 2u);

    // The window manager centres it over its window, not at the screen's corner.
    const auto over = *desktop_.server->frameOf(testing::xidOf(parent));
    testing::ScreenFrame frame{};
    ASSERT_TRUE(testing::pumpUntil([&] {
      frame = *desktop_.server->frameOf(testing::xidOf(dialog));
      return frame.x > over.x && frame.x + frame.width < over.x + over.width;
    })) << frame << " over " << over;
    EXPECT_NEAR(frame.x + frame.width / 2, over.x + over.width / 2, 40) << frame << " over " << over;
    testing::screenshot(*desktop_.session, test.screenshot, directory_.path());

    // The person presses OK with the keyboard.
    ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"key", "Return"}));
    ASSERT_TRUE(testing::pumpUntil([&] { return shownDialog(parent) == nullptr; })) << "the dialog stayed";
    gtk_window_destroy(parent);
    testing::pumpFor(100ms);
  }
}

}  // namespace
}  // namespace wayfern
