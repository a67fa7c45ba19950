// The hide confirmation on the suite's desktop (Xvfb, openbox): it opens centred, undecorated, with the
// keyboard; Return, Escape, its buttons and the window manager's close answer it exactly once; its
// colours follow the light and the dark scheme.
#include "app/companion/panels/mascot_hide_confirmation/macos_mascot_hide_confirmation_presenter.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include "foundation/testing/build_paths.hpp"

#include "app/companion/panels/mascot_overlay/display_tests/gtk_window_xid.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class MascotHideConfirmationDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startOverlayDesktop(desktop_); }
  static void TearDownTestSuite() { testing::endOverlayDesktop(desktop_); }

  ~MascotHideConfirmationDisplayTest() override {
    // A question left open by a failed expectation goes before the next test.
    if (GtkWindow* window = presenter_.presentedWindow()) gtk_window_close(window);
    testing::pumpFor(100ms);
  }

  // Shows a question and waits until it is on the screen with the keyboard; its X window.
  std::uint32_t present(std::optional<WayfernGlobalShortcut> shortcut = std::nullopt,
                        WayfernLanguage language = WayfernLanguage::english) {
    presenter_.confirm(shortcut, std::nullopt, language, [this](bool confirmed) {
      answers_.push_back(confirmed);
    });
    GtkWindow* window = presenter_.presentedWindow();
    EXPECT_NE(window, nullptr);
    std::uint32_t xid = 0;
    EXPECT_TRUE(testing::pumpUntil([&] {
      xid = testing::xidOf(window);
      const auto frame = xid != 0 ? server().frameOf(xid) : std::nullopt;
      return frame && std::pair{frame->x, frame->y} == centredOrigin() && server().activeWindow() == xid;
    })) << "the question never showed centred with the keyboard";
    testing::pumpFor(150ms);  // drawn, so a screenshot or a key sees the buttons
    return xid;
  }
  bool waitForAnswer() {
    return testing::pumpUntil([&] { return !answers_.empty(); });
  }
  bool xdotool(const std::vector<std::string>& arguments) {
    return testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", arguments);
  }
  // A named button of the question shown.
  GtkWidget* namedButton(const char* name) {
    GtkWindow* window = presenter_.presentedWindow();
    GtkWidget* found = nullptr;
    std::vector<GtkWidget*> pending{GTK_WIDGET(window)};
    while (!pending.empty() && found == nullptr) {
      GtkWidget* widget = pending.back();
      pending.pop_back();
      if (GTK_IS_BUTTON(widget) && std::string(gtk_widget_get_name(widget)) == name) found = widget;
      for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        pending.push_back(child);
      }
    }
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // The middle of a named button on the screen.
  std::pair<int, int> buttonCentre(const char* name, std::uint32_t xid) {
    GtkWindow* window = presenter_.presentedWindow();
    GtkWidget* found = namedButton(name);
    graphene_rect_t bounds{};
    EXPECT_TRUE(found && gtk_widget_compute_bounds(found, GTK_WIDGET(window), &bounds));
    const auto frame = server().frameOf(xid).value_or(testing::ScreenFrame{});
    return {frame.x + int(bounds.origin.x + bounds.size.width / 2), frame.y + int(bounds.origin.y + bounds.size.height / 2)};
  }
  static testing::ServerView& server() { return *desktop_.server; }
  // Where a window of our size sits in the middle of the screen.
  static std::pair<int, int> centredOrigin() {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    return {(DisplayWidth(display, DefaultScreen(display)) - kMascotHideConfirmationWidth) / 2,
            (DisplayHeight(display, DefaultScreen(display)) - kMascotHideConfirmationHeight) / 2};
  }

  static testing::OverlayDesktop desktop_;
  MacOSMascotHideConfirmationPresenter presenter_{
      {std::filesystem::path("/nonexistent"), foundation::testing::buildPath("CT_BRAND_ICON")}};
  std::vector<bool> answers_;
};

testing::OverlayDesktop MascotHideConfirmationDisplayTest::desktop_;

TEST_F(MascotHideConfirmationDisplayTest, OpensCentredWithoutWindowManagerDecorationAndTakesTheKeyboard) {
  const std::uint32_t xid = present(WayfernGlobalShortcut::doubleOption);
  const auto frame = server().frameOf(xid);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, kMascotHideConfirmationWidth);
  EXPECT_EQ(frame->height, kMascotHideConfirmationHeight);
  EXPECT_EQ((std::pair{frame->x, frame->y}), centredOrigin());
  // No title bar or border of the window manager around it.
  const auto outer = server().frameOf(server().topLevelOf(xid));
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->width, frame->width);
  EXPECT_EQ(outer->height, frame->height);
  EXPECT_EQ(server().activeWindow(), xid);
  EXPECT_TRUE(answers_.empty());
}

TEST_F(MascotHideConfirmationDisplayTest, ReturnHidesEscapeCancelsAndTheWindowManagersCloseCancels) {
  struct Case {
    std::vector<std::string> keys;
    bool confirmed;
  };
  const Case cases[] = {
      {{"key", "Return"}, true},
      {{"key", "Escape"}, false},
      {{"key", "KP_Enter"}, true},
      // openbox's binding sends the window a close request.
      {{"key", "alt+F4"}, false},
  };
  for (const auto& c : cases) {
    answers_.clear();
    const std::uint32_t xid = present();
    ASSERT_TRUE(xdotool(c.keys)) << c.keys.back();
    ASSERT_TRUE(waitForAnswer()) << c.keys.back() << " gave no answer";
    testing::pumpFor(200ms);
    EXPECT_EQ(answers_, std::vector<bool>{c.confirmed}) << c.keys.back();
    EXPECT_FALSE(server().frameOf(xid)) << c.keys.back() << ": the question still shows";
    EXPECT_EQ(presenter_.presentedWindow(), nullptr);
  }
}

TEST_F(MascotHideConfirmationDisplayTest, ReturnHidesWhileTheCancelButtonHasTheFocus) {
  const std::uint32_t xid = present();
  ASSERT_TRUE(xdotool({"key", "Tab"}));  // the focus moves onto a button
  testing::pumpFor(100ms);
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(waitForAnswer());
  EXPECT_EQ(answers_, std::vector<bool>{true});
  (void)xid;
}

TEST_F(MascotHideConfirmationDisplayTest, EachButtonAnswersOnceHoweverOftenItIsPressed) {
  const std::pair<const char*, bool> cases[] = {{"cancel", false}, {"confirm", true}};
  for (const auto& [button, confirmed] : cases) {
    answers_.clear();
    const std::uint32_t xid = present();
    const auto [x, y] = buttonCentre(button, xid);
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "3", "--delay", "20", "1"}));
    ASSERT_TRUE(waitForAnswer()) << button;
    testing::pumpFor(300ms);
    EXPECT_EQ(answers_, std::vector<bool>{confirmed}) << button;
  }
}

TEST_F(MascotHideConfirmationDisplayTest, AQuestionWhoseWindowIsDestroyedFromOutsideAnswersNoOnce) {
  present();
  gtk_window_destroy(presenter_.presentedWindow());
  EXPECT_EQ(answers_, std::vector<bool>{false});
  EXPECT_EQ(presenter_.presentedWindow(), nullptr);
  testing::pumpFor(200ms);
  EXPECT_EQ(answers_, std::vector<bool>{false});
}

TEST_F(MascotHideConfirmationDisplayTest, LightAndDarkSchemesDrawTheirBackgroundAndInvertedHideButton) {
  foundation::testing::TemporaryDirectory folder;
  GtkSettings* settings = gtk_settings_get_default();
  for (const bool dark : {false, true}) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    testing::pumpFor(200ms);
    answers_.clear();
    const std::uint32_t xid = present(WayfernGlobalShortcut::doubleShift);
    const auto frame = server().frameOf(xid).value();
    const auto [confirmX, confirmY] = buttonCentre("confirm", xid);
    const auto [cancelX, cancelY] = buttonCentre("cancel", xid);
    testing::screenshot(*desktop_.session, dark ? "hide-confirmation-dark.png" : "hide-confirmation-light.png",
                        folder.path());
    const testing::ScreenPixels screen(*desktop_.session);
    ASSERT_FALSE(screen.empty());
    const std::uint32_t background = screen.at(frame.x + 6, frame.y + frame.height - 6).value();
    // The button's edge, beside its label: its fill, not a letter.
    const std::uint32_t confirmFill = screen.at(confirmX - 70, confirmY).value();
    const std::uint32_t cancelFill = screen.at(cancelX - 70, cancelY).value();
    const auto brightness = [](std::uint32_t pixel) { return (pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF); };
    if (!dark) {
      EXPECT_EQ(background, 0xFFFFFFu);
      EXPECT_EQ(confirmFill, 0x000000u);
      EXPECT_GT(brightness(cancelFill), 3 * 0xE8u);  // black at 5 % over white
      EXPECT_LT(brightness(cancelFill), 3 * 0xFFu);
    } else {
      EXPECT_LT(brightness(background), 3 * 0x60u);
      EXPECT_EQ(confirmFill, 0xFFFFFFu);
      EXPECT_GT(brightness(cancelFill), brightness(background));
    }
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(waitForAnswer());
  }
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

// In Arabic the whole question is Arabic, laid out right to left: Cancel on the right, Hide Character on
// the left.
TEST_F(MascotHideConfirmationDisplayTest, AnArabicQuestionIsArabicThroughoutAndRightToLeft) {
  foundation::testing::TemporaryDirectory folder;
  const std::uint32_t xid = present(WayfernGlobalShortcut::doubleShift, WayfernLanguage::arabic);
  GtkWindow* window = presenter_.presentedWindow();
  EXPECT_STREQ(gtk_window_get_title(window), "إخفاء الشخصية؟");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(namedButton("cancel"))), "إلغاء");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(namedButton("confirm"))), "إخفاء الشخصية");
  EXPECT_EQ(gtk_widget_get_direction(namedButton("cancel")), GTK_TEXT_DIR_RTL);
  EXPECT_GT(buttonCentre("cancel", xid).first, buttonCentre("confirm", xid).first);
  testing::screenshot(*desktop_.session, "hide-confirmation-arabic.png", folder.path());
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  ASSERT_TRUE(waitForAnswer());
  EXPECT_EQ(answers_, std::vector<bool>{false});
}

}  // namespace
}  // namespace wayfern
