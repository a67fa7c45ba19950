// The launch hints' panel on a desktop of its own (Xvfb, openbox, the accessibility bus) above mousepad, a
// Debian editor, in full screen: the panel's level and focus as the X server has them, its fades read
// frame by frame, its refusals, and both hints' views in it, light and dark, as screenshots.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "app/companion/desktop/handoff_hint/macos_fullscreen_mascot_handoff_hint_presenter.hpp"
#include "app/owned_windows/owned_panel.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/debian_editor.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "app/conversation/launch_hints/fullscreen_mascot_handoff_hint_placement_policy.hpp"
#include "app/conversation/launch_hints/fullscreen_mascot_handoff_hint_view.hpp"
#include "app/conversation/launch_hints/menu_bar_mascot_hint_placement_policy.hpp"
#include "app/conversation/launch_hints/menu_bar_mascot_hint_view.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Presenter = MacOSFullscreenMascotHandoffHintPresenter;
using Failure = HintPanelPresenting::Failure;

class HintPanelDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startOverlayDesktop(desktop_); }
  static void TearDownTestSuite() { testing::endOverlayDesktop(desktop_); }

  void SetUp() override {
    ASSERT_NE(desktop_.session, nullptr);
    ASSERT_NO_FATAL_FAILURE(editor_.start(desktop_, {"--disable-server"}));
    const std::string window = std::to_string(editor_.window());
    ASSERT_TRUE(
        testing::runOnDesktop(*desktop_.session, "/usr/bin/wmctrl", {"-i", "-r", window, "-b", "add,fullscreen"}));
    ASSERT_TRUE(testing::pumpUntil([&] {
      const auto frame = server().frameOf(server().topLevelOf(editor_.window()));
      return isFullscreen() && frame && frame->height == server().screenHeight();
    })) << "the window manager did not put mousepad in full screen";
    presenter_ = std::make_unique<Presenter>([this] { return double(server().screenHeight()); });
  }
  void TearDown() override {
    presenter_.reset();
    testing::pumpFor(100ms);
    if (HasFailure()) std::cerr << desktop_.session->logs();
  }

  testing::ServerView& server() { return *desktop_.server; }
  bool isFullscreen() {
    const auto states = server().cardinals(editor_.window(), "_NET_WM_STATE");
    return std::ranges::find(states, server().atom("_NET_WM_STATE_FULLSCREEN")) != states.end();
  }
  std::filesystem::path figures() const { return foundation::testing::buildPath("CT_MASCOT_FIGURES"); }
  MascotAppearanceID firstAppearance() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(figures())) {
      if (entry.path().extension() == ".png") names.push_back(entry.path().stem());
    }
    std::ranges::sort(names);
    return MascotAppearanceID::make(names.empty() ? "missing" : names.front()).value();
  }
  GtkWidget* card(ColorScheme scheme, std::function<void()> close = {}, std::function<void(bool)> hover = {}) {
    return FullscreenMascotHandoffHintView{scheme,           firstAppearance(), figures(), WayfernLanguage::english,
                                           std::move(close), std::move(hover)}
        .make();
  }
  AppKitGlobalRect cardFrame() {
    const double width = server().frameOf(server().topLevelOf(editor_.window()))->width;
    return *FullscreenMascotHandoffHintPlacementPolicy{}.frame({{0, 0, width, double(server().screenHeight())}});
  }
  // Alpha values of the shown panel (or of the one fading out) from now until `done` holds.
  std::vector<double> alphasUntil(const std::function<double()>& alpha, const std::function<bool()>& done) {
    std::vector<double> seen;
    EXPECT_TRUE(testing::pumpUntil(
        [&] {
          seen.push_back(alpha());
          return done();
        },
        2s));
    return seen;
  }
  std::filesystem::path screenshot(const std::string& name) {
    return testing::screenshot(*desktop_.session, name, directory_.path());
  }

  static inline testing::OverlayDesktop desktop_;
  testing::DebianEditor editor_;
  std::unique_ptr<Presenter> presenter_;
  foundation::testing::TemporaryDirectory directory_;
};

TEST_F(HintPanelDisplayTest, TheHintFadesInAboveTheFullScreenWindowWithoutTakingTheFocusAndFadesOutBeforeClosing) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(presenter_->show(card(ColorScheme::light), cardFrame()));
  OwnedPanel* panel = presenter_->panel();
  ASSERT_NE(panel, nullptr);
  const std::uint32_t windowID = panel->windowID();
  // Shown at once, transparent, then faded to 1 within about 0.16 s.
  const auto fadeIn =
      alphasUntil([&] { return presenter_->panelAlpha(); }, [&] { return presenter_->panelAlpha() >= 1; });
  EXPECT_GE(std::chrono::steady_clock::now() - start, Presenter::kFadeDuration - 20ms);
  EXPECT_TRUE(std::ranges::is_sorted(fadeIn));
  EXPECT_TRUE(std::ranges::any_of(fadeIn, [](double a) { return a > 0 && a < 1; })) << "no frame between the ends";

  const OwnedPanelReading reading = panel->read();
  EXPECT_TRUE(reading.isVisible);
  EXPECT_EQ(reading.level, kScreenSaverWindowLevel);
  EXPECT_TRUE(reading.isAboveManagedWindows);
  EXPECT_TRUE(reading.behaviour.unmanaged);
  EXPECT_TRUE(reading.behaviour.onEveryDesktop);
  EXPECT_TRUE(reading.behaviour.outsideWindowCycle);
  EXPECT_TRUE(reading.behaviour.refusesInputFocus);
  EXPECT_FALSE(reading.hasInputFocus);
  EXPECT_FALSE(reading.isActiveWindow);
  EXPECT_GT(server().stackingIndexOf(windowID), server().stackingIndexOf(editor_.window()));
  EXPECT_EQ(server().activeWindow(), editor_.window());
  ASSERT_TRUE(reading.frame);
  EXPECT_EQ(*reading.frame, cardFrame());

  // A second hint is refused and the first stays as it was.
  EXPECT_EQ(presenter_->show(card(ColorScheme::light), cardFrame()).error(), (Failure{Failure::alreadyPresented{}}));
  EXPECT_EQ(presenter_->panel(), panel);
  EXPECT_TRUE(presenter_->isPanelVisible());
  EXPECT_EQ(presenter_->panelAlpha(), 1);

  // Dismissed with a fade: nothing counts as shown from now on, and the window goes once it faded out.
  const auto dismissed = std::chrono::steady_clock::now();
  presenter_->dismiss(true);
  EXPECT_FALSE(presenter_->hasPanel());
  EXPECT_EQ(presenter_->fadingOutCount(), 1u);
  EXPECT_TRUE(server().frameOf(windowID).has_value());
  EXPECT_TRUE(testing::pumpUntil([&] { return presenter_->fadingOutCount() == 0; }));
  EXPECT_GE(std::chrono::steady_clock::now() - dismissed, Presenter::kFadeDuration - 20ms);
  EXPECT_TRUE(testing::pumpUntil([&] { return !server().exists(windowID); }));
  EXPECT_EQ(server().activeWindow(), editor_.window());
  EXPECT_TRUE(isFullscreen());
}

TEST_F(HintPanelDisplayTest, ARefusedFrameMakesNoPanelAndAHiddenOneClosesAtOnce) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (const AppKitGlobalRect frame :
       {AppKitGlobalRect{{100, 100, 0, 72}}, AppKitGlobalRect{{kInfinity, 100, 352, 72}},
        AppKitGlobalRect{{100, std::nan(""), 352, 72}}, AppKitGlobalRect{{100, 100, 352, 0}}}) {
    const auto shown = presenter_->show(card(ColorScheme::light), frame);
    ASSERT_FALSE(shown);
    EXPECT_TRUE(std::holds_alternative<Failure::invalidFrame>(shown.error().value));
    EXPECT_FALSE(presenter_->hasPanel());
  }
  presenter_->dismiss(true);  // nothing shown: nothing happens
  EXPECT_EQ(presenter_->fadingOutCount(), 0u);

  // A panel that is no longer on screen closes without a fade.
  ASSERT_TRUE(presenter_->show(card(ColorScheme::light), cardFrame()));
  const std::uint32_t windowID = presenter_->panel()->windowID();
  presenter_->panel()->orderOut();
  presenter_->dismiss(true);
  EXPECT_EQ(presenter_->fadingOutCount(), 0u);
  EXPECT_TRUE(testing::pumpUntil([&] { return !server().exists(windowID); }));
  // A show during a fade-out is accepted: the fading panel no longer counts.
  ASSERT_TRUE(presenter_->show(card(ColorScheme::light), cardFrame()));
  presenter_->dismiss(true);
  ASSERT_TRUE(presenter_->show(card(ColorScheme::light), cardFrame()));
  EXPECT_EQ(presenter_->fadingOutCount(), 1u);
  presenter_->dismiss(false);
  EXPECT_FALSE(presenter_->hasPanel());
}

TEST_F(HintPanelDisplayTest, AClickOnTheHintsCloseButtonReachesItWithoutActivatingAnything) {
  int closes = 0;
  std::vector<bool> hovers;
  ASSERT_TRUE(presenter_->show(card(
                                   ColorScheme::light, [&] { ++closes; }, [&](bool h) { hovers.push_back(h); }),
                               cardFrame()));
  ASSERT_TRUE(testing::pumpUntil([&] { return presenter_->panelAlpha() >= 1; }));
  const auto frame = *server().frameOf(presenter_->panel()->windowID());
  // The close button: 14 points in from the right edge, 26 wide, centred vertically.
  ASSERT_TRUE(testing::pressAt(*desktop_.session, frame.x + frame.width - 14 - 13, frame.y + frame.height / 2, 1));
  EXPECT_TRUE(testing::pumpUntil([&] { return closes == 1; }));
  EXPECT_FALSE(hovers.empty());
  EXPECT_TRUE(hovers.front());
  EXPECT_EQ(server().activeWindow(), editor_.window());
  EXPECT_FALSE(presenter_->panel()->read().hasInputFocus);
  // The pointer leaves the card: the hover ends.
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"mousemove", "10", "500"}));
  EXPECT_TRUE(testing::pumpUntil([&] { return !hovers.back(); }));
}

TEST_F(HintPanelDisplayTest, BothHintsShowLightAndDarkOverTheFullScreenWindow) {
  const int screenWidth = server().frameOf(server().topLevelOf(editor_.window()))->width;
  const double screenHeight = server().screenHeight();
  const auto bubble = *MenuBarMascotHintPlacementPolicy{}.placement(
      {{{screenWidth - 300.0, screenHeight - 24, 24, 24}}, {{0, 0, double(screenWidth), screenHeight}}});
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const std::string name = scheme == ColorScheme::dark ? "dark" : "light";
    ASSERT_TRUE(presenter_->show(card(scheme), cardFrame()));
    ASSERT_TRUE(testing::pumpUntil([&] { return presenter_->panelAlpha() >= 1; }));
    testing::pumpFor(300ms);
    EXPECT_TRUE(std::filesystem::exists(screenshot("handoff-hint-" + name + ".png")));
    presenter_->dismiss(false);

    MenuBarMascotHintView view{scheme,
                               bubble.arrowX,
                               std::nullopt,
                               figures(),
                               foundation::testing::buildPath("CT_PACKAGE_ICONS"),
                               WayfernLanguage::english,
                               {}};
    ASSERT_TRUE(presenter_->show(view.make(), bubble.frame));
    ASSERT_TRUE(testing::pumpUntil([&] { return presenter_->panelAlpha() >= 1; }));
    testing::pumpFor(300ms);
    EXPECT_TRUE(std::filesystem::exists(screenshot("menu-bar-hint-application-" + name + ".png")));
    // The mascot variant in Arabic, in place of the first view in the same panel.
    const std::uint32_t windowID = presenter_->panel()->windowID();
    view.mascot = firstAppearance();
    view.language = WayfernLanguage::arabic;
    gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
    presenter_->replaceRootView(view.make());
    testing::pumpFor(300ms);
    EXPECT_EQ(presenter_->panel()->windowID(), windowID);
    EXPECT_TRUE(std::filesystem::exists(screenshot("menu-bar-hint-" + name + ".png")));
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
    presenter_->dismiss(false);
  }
}

}  // namespace
}  // namespace wayfern
