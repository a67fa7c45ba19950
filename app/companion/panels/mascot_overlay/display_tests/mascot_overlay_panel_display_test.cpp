// The mascot overlay on a desktop of its own (Xvfb, openbox, the accessibility bus), beside the desktop
// target program as the other application: the panel at the directive's frame above the target, the
// person's clicks on it (left, right, through it while the mascot is hidden by the person), hiding and
// showing it again, the change of level, and what it looks like with and without a compositing manager.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "app/companion/mascot_overlay/presenting/testing/mascot_presentation_test_values.hpp"
#include "app/companion/panels/mascot_overlay/macos_mascot_overlay_presenter.hpp"
#include "app/companion/panels/mascot_overlay/mascot_overlay_figure_views.hpp"
#include "app/companion/panels/mascot_overlay/mascot_owned_window_classification_source.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_catalog.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/gtk/gtk_own_windows.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

// Last: GDK's X11 header brings Xlib's macros.
#include <gdk/x11/gdkx.h>

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/overlay_desktop_test.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using testing::ScreenFrame;

constexpr int kFigureSize = 64;

// The package's default figure, drawn from the images the build renders.
MascotOverlayRootViewMaking packageFigureViews() {
  const auto manifest = foundation::testing::readTestFile(foundation::testing::buildPath("CT_MASCOT_MANIFEST"));
  const auto catalog = MascotAppearanceCatalog::make(decodeMascotAppearanceManifest(manifest).value()).value();
  return mascotOverlayFigureViews(std::make_shared<MascotAppearanceModel>(catalog.defaultAppearance()),
                                  foundation::testing::buildPath("CT_MASCOT_FIGURES"));
}

class MascotOverlayPanelDisplayTest : public testing::OverlayDesktopTest {
 protected:
  void SetUp() override {
    OverlayDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    presenter_ = makePresenter();
    selection_ = stamps_.selection(1);
  }
  void TearDown() override {
    presenter_.reset();
    target_.reset();
    testing::pumpFor(100ms);
    if (HasFailure()) std::cerr << desktop_.session->logs();
  }

  std::unique_ptr<MacOSMascotOverlayPresenter> makePresenter(MacOSAttachedSurfaceFrameCommitter* committer = nullptr) {
    return std::make_unique<MacOSMascotOverlayPresenter>(MascotOverlayPresenterConfiguration{
        SurfaceID::random(), 6,
        [this, figures = packageFigureViews()](const MascotOverlayRootViewRequest& request) {
          viewRequests_.push_back(request);
          return figures(request);
        },
        [] { return double(desktop_.server->screenHeight()); }, &registry_, committer});
  }

  testing::ServerView& server() { return *desktop_.server; }
  double screenHeight() { return server().screenHeight(); }

  // The target program's window `name`, opened and shown where the window manager put it.
  std::uint32_t openTarget(const std::string& verb, const std::string& name) {
    const auto answer = target_->command(verb + " " + name + " Mascot target");
    EXPECT_TRUE(answer) << (answer ? "" : answer.error());
    std::istringstream words(answer ? *answer : "");
    std::string ok, opened, named;
    std::uint32_t window = 0;
    words >> ok >> opened >> named >> window;
    EXPECT_NE(window, 0u) << (answer ? *answer : "");
    EXPECT_TRUE(testing::pumpUntil([&] { return server().frameOf(window).has_value(); }));
    return window;
  }

  // The figure's frame, in bottom-left global points, for a top-left screen rectangle.
  AppKitGlobalRect globalFrameOf(const ScreenFrame& frame) {
    return {{double(frame.x), screenHeight() - frame.y - frame.height, double(frame.width), double(frame.height)}};
  }
  // The figure standing on the top edge of `window`, near its right end.
  ScreenFrame figureOnTopEdgeOf(std::uint32_t window, int fromRight = 120) {
    const auto frame = server().frameOf(window).value_or(ScreenFrame{});
    return {frame.x + frame.width - fromRight, frame.y - kFigureSize / 2, kFigureSize, kFigureSize};
  }

  // A directive for the target window `window`: its snapshot at `revision`, evaluated as `evaluation`.
  MascotOverlayDirective directiveFor(std::uint32_t window, std::uint64_t sequence, std::uint64_t revision,
                                      const ScreenFrame& frame,
                                      SurfaceLayerIntent layer = SurfaceLayerIntent::floatingOverlay) {
    if (!observation_ || observedWindow_ != window) {
      observation_ = WindowObservationID::random();
      observedWindow_ = window;
      evaluation_ = stamps_.evaluation(selection_, 1);
    }
    const WindowSnapshot snapshot =
        testing::bareSnapshot(*observation_, {window, std::int32_t(target_->processID())}, revision);
    return testing::visibleDirectiveOf(presenter_->commandCursor().surfaceID, sequence,
                                       testing::presentationTargetOf(evaluation_, snapshot), globalFrameOf(frame), layer);
  }

  std::uint32_t panelWindow() const {
    const auto* panel = presenter_->displayedPanel();
    return panel ? panel->window().windowID() : 0;
  }
  std::pair<int, int> centreOf(const ScreenFrame& frame) const {
    return {frame.x + frame.width / 2, frame.y + frame.height / 2};
  }
  // Where no compositing manager runs the panel's shape is the figure's, so it takes the pointer once
  // the figure is drawn, on GTK's next frame.
  bool figureDrawn() {
    const std::uint32_t panel = panelWindow();
    return panel != 0 && !server().shape(panel, XCB_SHAPE_SK_BOUNDING).empty();
  }
  // `ontoTheFigure`: the figure is shown and the press meant for it.
  bool press(std::pair<int, int> at, int button, bool ontoTheFigure = true) {
    if (ontoTheFigure) {
      EXPECT_TRUE(testing::pumpUntil([&] { return figureDrawn(); }));
    }
    const bool pressed = testing::pressAt(*desktop_.session, at.first, at.second, button);
    testing::pumpFor(300ms);
    return pressed;
  }
  std::string sliderOf(const std::string& name) {
    const auto state = target_->command("state " + name);
    if (!state) return state.error();
    const auto at = state->find("slider=");
    return at == std::string::npos ? *state : state->substr(at, state->find('|', at) - at);
  }

  OwnedWindowRegistry registry_;
  std::unique_ptr<MacOSMascotOverlayPresenter> presenter_;
  std::vector<MascotOverlayRootViewRequest> viewRequests_;
  std::vector<MascotOverlayInteraction> interactions_;
  testing::MascotStamps stamps_;
  MascotSelectionID selection_;
  MascotTargetEvaluationContext evaluation_;
  std::optional<WindowObservationID> observation_;
  std::uint32_t observedWindow_ = 0;
  foundation::testing::TemporaryDirectory directory_;
};

TEST_F(MascotOverlayPanelDisplayTest, ShowsTheFigureAtTheDirectiveFrameAboveTheTargetUnmanagedOnEveryDesktop) {
  const std::uint32_t target = openTarget("open", "target");
  const ScreenFrame wanted = figureOnTopEdgeOf(target);
  const auto shown = presenter_->applyDirective(directiveFor(target, 0, 1, wanted));
  ASSERT_TRUE(shown) << shown.error().value.index();
  const std::uint32_t panel = panelWindow();
  ASSERT_NE(panel, 0u);
  EXPECT_EQ(server().frameOf(panel), wanted);
  EXPECT_GT(server().stackingIndexOf(panel), server().stackingIndexOf(target));
  EXPECT_TRUE(server().isOverrideRedirect(panel));
  EXPECT_EQ(std::ranges::count(server().clientList(), panel), 0) << "the window manager manages the panel";
  EXPECT_EQ(server().cardinals(panel, "_NET_WM_DESKTOP"), std::vector<std::uint32_t>{0xFFFFFFFF});
  const auto hints = server().cardinals(panel, "WM_HINTS");
  ASSERT_GE(hints.size(), 2u);
  EXPECT_EQ(hints[0] & 1, 1u);
  EXPECT_EQ(hints[1], 0u) << "the panel asks for the input focus";
  EXPECT_EQ(registry_.kindOf(panel), OwnedPanelKind::mascotOverlay);
  ASSERT_EQ(viewRequests_.size(), 1u);
  EXPECT_FALSE(viewRequests_[0].usesTopEdgePose);
  EXPECT_EQ(viewRequests_[0].shadowPadding, 6);

  // The target moves on: the figure follows (origin only), then grows (the whole frame), the same panel.
  const struct {
    const char* what;
    ScreenFrame frame;
  } moves[] = {{"moved", {wanted.x - 300, wanted.y + 150, kFigureSize, kFigureSize}},
               {"resized", {wanted.x - 300, wanted.y + 150, kFigureSize + 30, kFigureSize + 10}},
               {"fractional frame rounds to the pixel", {wanted.x, wanted.y, kFigureSize, kFigureSize}}};
  std::uint64_t sequence = 1;
  for (const auto& move : moves) {
    auto directive = directiveFor(target, sequence, sequence + 1, move.frame);
    if (std::string(move.what).starts_with("fractional")) directive.layout.frame.rawValue.x += 0.4;
    const auto applied = presenter_->applyDirective(directive);
    ASSERT_TRUE(applied) << move.what << ": " << applied.error().value.index();
    EXPECT_EQ(panelWindow(), panel) << move.what;
    EXPECT_EQ(server().frameOf(panel), move.frame) << move.what;
    ++sequence;
  }
  // On another desktop: the target is gone from the screen, the figure stays.
  ASSERT_GT(server().desktopCount(), 1u);
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"set_desktop", "1"}));
  EXPECT_TRUE(testing::pumpUntil([&] { return !server().frameOf(target).has_value(); }));
  EXPECT_TRUE(server().frameOf(panel).has_value());
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"set_desktop", "0"}));
  EXPECT_TRUE(testing::pumpUntil([&] { return server().frameOf(target).has_value(); }));

  // The target raised by the window manager stays below it.
  ASSERT_TRUE(target_->expectOk("raise target"));
  testing::pumpFor(300ms);
  EXPECT_GT(server().stackingIndexOf(panel), server().stackingIndexOf(target));
}

TEST_F(MascotOverlayPanelDisplayTest, ALeftClickReportsClickedOnceAndLeavesTheTargetActive) {
  const std::uint32_t target = openTarget("open", "target");
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowactivate", "--sync", std::to_string(target)}));
  ASSERT_TRUE(testing::pumpUntil([&] { return server().activeWindow() == target; }));
  presenter_->setInteractionHandler([this](MascotOverlayInteraction interaction) { interactions_.push_back(interaction); });
  const ScreenFrame figure = figureOnTopEdgeOf(target);
  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, 0, 1, figure)));

  ASSERT_TRUE(press(centreOf(figure), 1));
  EXPECT_EQ(interactions_, std::vector{MascotOverlayInteraction::clicked});
  EXPECT_EQ(server().activeWindow(), target);
  const OwnedPanelReading reading = presenter_->displayedPanel()->window().read();
  EXPECT_FALSE(reading.hasInputFocus);
  EXPECT_FALSE(reading.isActiveWindow);
}

TEST_F(MascotOverlayPanelDisplayTest, OnADebianApplicationsWindowAClickLeavesThatWindowActive) {
  const auto before = server().clientList();
  auto zenity = platform::ChildProcess::spawn(
      "/usr/bin/zenity", {"--info", "--width=600", "--text=Another application's window"},
      desktop_.session->clientEnvironment(), platform::ProcessGroup::own);
  ASSERT_TRUE(zenity) << zenity.error().describe();
  const std::uint32_t window = testing::newClientWindow(server(), before);
  ASSERT_NE(window, 0u) << "zenity's window never showed";
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowactivate", "--sync", std::to_string(window)}));
  ASSERT_TRUE(testing::pumpUntil([&] { return server().activeWindow() == window; }));
  presenter_->setInteractionHandler([this](MascotOverlayInteraction interaction) { interactions_.push_back(interaction); });
  const ScreenFrame figure = figureOnTopEdgeOf(window);
  observation_.reset();
  auto directive = directiveFor(window, 0, 1, figure);
  directive.target.snapshotToken.identity.processID = std::int32_t(zenity->processID());
  ASSERT_TRUE(presenter_->applyDirective(directive));
  EXPECT_GT(server().stackingIndexOf(panelWindow()), server().stackingIndexOf(window));

  ASSERT_TRUE(press(centreOf(figure), 1));
  EXPECT_EQ(interactions_, std::vector{MascotOverlayInteraction::clicked});
  EXPECT_EQ(server().activeWindow(), window);
  (void)zenity->sendSignal(SIGTERM);
}

// The item's label in the open context menu, and where it is on the screen.
std::optional<std::pair<int, int>> labelOnScreen(GtkWidget* root, const std::string& text) {
  for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_LABEL(child) && text == gtk_label_get_text(GTK_LABEL(child)) && gtk_widget_get_mapped(child)) {
      GtkNative* native = gtk_widget_get_native(child);
      graphene_point_t centre{float(gtk_widget_get_width(child)) / 2, float(gtk_widget_get_height(child)) / 2}, inNative;
      if (!gtk_widget_compute_point(child, GTK_WIDGET(native), &centre, &inNative)) return std::nullopt;
      double surfaceX = 0, surfaceY = 0;
      gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
      int rootX = 0, rootY = 0;
      Window unused = 0;
      Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
      XTranslateCoordinates(display, gdk_x11_surface_get_xid(gtk_native_get_surface(native)), DefaultRootWindow(display),
                            int(inNative.x + surfaceX), int(inNative.y + surfaceY), &rootX, &rootY, &unused);
      return std::pair{rootX, rootY};
    }
    if (auto found = labelOnScreen(child, text)) return found;
  }
  return std::nullopt;
}

TEST_F(MascotOverlayPanelDisplayTest, ARightClickOffersHideCharacterWhoseChoiceReportsHideRequested) {
  const std::uint32_t target = openTarget("open", "target");
  presenter_->setInteractionHandler([this](MascotOverlayInteraction interaction) { interactions_.push_back(interaction); });
  const ScreenFrame figure = figureOnTopEdgeOf(target);
  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, 0, 1, figure)));

  // Without a title there is no menu, and the press reports nothing.
  ASSERT_TRUE(press(centreOf(figure), 3));
  EXPECT_EQ(presenter_->displayedPanel()->contextMenu(), nullptr);
  EXPECT_TRUE(interactions_.empty());

  presenter_->setContextMenuTitleProvider([] { return std::string("Hide Character"); });
  ASSERT_TRUE(press(centreOf(figure), 3));
  GtkPopover* menu = presenter_->displayedPanel()->contextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(testing::pumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(menu)); }));
  std::optional<std::pair<int, int>> item;
  ASSERT_TRUE(testing::pumpUntil([&] { return (item = labelOnScreen(GTK_WIDGET(menu), "Hide Character")).has_value(); }));
  testing::screenshot(*desktop_.session, "mascot-overlay-context-menu.png", directory_.path());
  // No compositing manager runs: the menu has no transparent shadow or corners to show black.
  const auto menuWindow = std::uint32_t(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(menu))));
  EXPECT_EQ(server().pixelOf(menuWindow, 0, 0).value_or(0) >> 24, 0xFFu);
  EXPECT_TRUE(interactions_.empty()) << "a right press reported something";

  ASSERT_TRUE(press(*item, 1));
  ASSERT_TRUE(testing::pumpUntil([&] { return !interactions_.empty(); }));
  EXPECT_EQ(interactions_, std::vector{MascotOverlayInteraction::hideRequested});
}

TEST_F(MascotOverlayPanelDisplayTest, TheOverlayNeverBecomesActiveThroughItsMenuKeysOrAPagersRequest) {
  const std::uint32_t target = openTarget("open", "target");
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowactivate", "--sync", std::to_string(target)}));
  ASSERT_TRUE(testing::pumpUntil([&] { return server().activeWindow() == target; }));
  presenter_->setInteractionHandler([this](MascotOverlayInteraction interaction) { interactions_.push_back(interaction); });
  presenter_->setContextMenuTitleProvider([] { return std::string("Hide Character"); });
  const ScreenFrame figure = figureOnTopEdgeOf(target);
  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, 0, 1, figure)));
  const auto neverActive = [&](const char* after) {
    const OwnedPanelReading reading = presenter_->displayedPanel()->window().read();
    EXPECT_FALSE(reading.hasInputFocus) << after;
    EXPECT_FALSE(reading.isActiveWindow) << after;
    EXPECT_EQ(server().activeWindow(), target) << after;
  };

  ASSERT_TRUE(press(centreOf(figure), 3));
  GtkPopover* menu = presenter_->displayedPanel()->contextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(testing::pumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(menu)); }));
  neverActive("the menu opened");
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"key", "Escape"}));
  ASSERT_TRUE(testing::pumpUntil([&] { return !gtk_widget_get_mapped(GTK_WIDGET(menu)); }));
  neverActive("the menu closed by Escape");
  EXPECT_TRUE(interactions_.empty());

  ASSERT_TRUE(press(centreOf(figure), 1));
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"key", "Return", "space", "Tab"}));
  testing::pumpFor(200ms);
  neverActive("a click and keys");
  // A pager asking for the overlay: the window manager does not manage it, so nothing changes.
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowactivate", std::to_string(panelWindow())}));
  testing::pumpFor(300ms);
  neverActive("a pager's activation request");
  EXPECT_EQ(interactions_, std::vector{MascotOverlayInteraction::clicked});
}

TEST_F(MascotOverlayPanelDisplayTest, WhileThePrimaryButtonIsHeldAMoveAsksForTheGroupMoveFirstAndAlwaysMovesThePanel) {
  int groupMoveAttempts = 0;
  MacOSAttachedSurfaceFrameCommitter committer(
      [&]() -> std::expected<std::unique_ptr<OwnedWindowGroupMove>, OwnedWindowGroupMove::Failure> {
        ++groupMoveAttempts;
        return std::unexpected(OwnedWindowGroupMove::Failure::frameworkUnavailable);
      });
  presenter_ = makePresenter(&committer);
  const std::uint32_t target = openTarget("open", "dragged");
  ScreenFrame figure = figureOnTopEdgeOf(target);
  std::uint64_t revision = 1;
  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, revision, revision, figure)));
  const auto moveBy = [&](int dx) {
    figure.x += dx;
    ++revision;
    const auto applied = presenter_->applyDirective(directiveFor(target, revision, revision, figure));
    ASSERT_TRUE(applied) << applied.error().value.index();
    EXPECT_EQ(server().frameOf(panelWindow()), figure) << "the panel did not move";
  };
  moveBy(10);
  EXPECT_EQ(groupMoveAttempts, 0) << "no button is held";

  const auto body = centreOf(server().frameOf(target).value());
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool",
                                    {"mousemove", std::to_string(body.first), std::to_string(body.second), "mousedown", "1"}));
  moveBy(10);
  EXPECT_EQ(groupMoveAttempts, 1);
  EXPECT_TRUE(committer.accelerationDisabled());
  moveBy(10);
  EXPECT_EQ(groupMoveAttempts, 1) << "once unavailable, the group move is not asked for again";
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"mouseup", "1"}));
}

TEST_F(MascotOverlayPanelDisplayTest, AHiddenOverlayLeavesTheScreenAndShowsAgain) {
  const std::uint32_t target = openTarget("open", "target");
  const ScreenFrame figure = figureOnTopEdgeOf(target);
  const auto shown = directiveFor(target, 0, 1, figure);
  ASSERT_TRUE(presenter_->applyDirective(shown));
  const std::uint32_t first = panelWindow();

  const auto hidden = presenter_->applyDirective(testing::hiddenDirectiveOf(shown, 1));
  ASSERT_TRUE(hidden) << hidden.error().value.index();
  EXPECT_EQ(presenter_->displayedPanel(), nullptr);
  EXPECT_FALSE(server().exists(first));
  EXPECT_EQ(registry_.kindOf(first), std::nullopt);

  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, 2, 2, figure)));
  ASSERT_NE(panelWindow(), 0u);
  EXPECT_EQ(server().frameOf(panelWindow()), figure);

  ASSERT_TRUE(presenter_->removeOverlay());
  EXPECT_EQ(presenter_->displayedPanel(), nullptr);
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID->sequence, 2u);
}

TEST_F(MascotOverlayPanelDisplayTest, ALayerChangeReplacesThePanelWithOneAtTheScreenSaverLevelInTheTopEdgePose) {
  const std::uint32_t target = openTarget("open", "target");
  const ScreenFrame figure = figureOnTopEdgeOf(target);
  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, 0, 1, figure)));
  EXPECT_EQ(presenter_->displayedPanel()->window().read().level, 3);

  const auto edge = presenter_->applyDirective(directiveFor(target, 1, 2, figure, SurfaceLayerIntent::screenEdgeOverlay));
  ASSERT_TRUE(edge) << edge.error().value.index();
  EXPECT_EQ(presenter_->displayedPanel()->window().read().level, kScreenSaverWindowLevel);
  ASSERT_EQ(viewRequests_.size(), 2u);
  EXPECT_TRUE(viewRequests_[1].usesTopEdgePose);

  // Above a full-screen window too.
  ASSERT_TRUE(target_->expectOk("fullscreen target"));
  testing::pumpFor(500ms);
  EXPECT_GT(server().stackingIndexOf(panelWindow()), server().stackingIndexOf(target));
}

TEST_F(MascotOverlayPanelDisplayTest, WhileThePersonHidesTheMascotClicksGoThroughToTheTarget) {
  const std::uint32_t target = openTarget("open-controls", "controls");
  presenter_->setInteractionHandler([this](MascotOverlayInteraction interaction) { interactions_.push_back(interaction); });
  ScreenFrame slider;
  std::string bounds;
  // The window is mapped before GTK has laid its controls out.
  ASSERT_TRUE(testing::pumpUntil([&] {
    bounds = target_->command("bounds controls slider").value_or("");
    std::istringstream words(bounds);
    std::string ok;
    words >> ok >> slider.x >> slider.y >> slider.width >> slider.height;
    return slider.width > 100;
  })) << bounds;
  // The figure over the slider's track, three quarters along.
  const ScreenFrame figure{slider.x + slider.width * 3 / 4 - kFigureSize / 2, slider.y + slider.height / 2 - kFigureSize / 2,
                           kFigureSize, kFigureSize};
  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, 0, 1, figure)));
  const std::string before = sliderOf("controls");

  ASSERT_TRUE(press(centreOf(figure), 1));
  EXPECT_EQ(sliderOf("controls"), before) << "the press went through the shown figure";
  EXPECT_EQ(interactions_, std::vector{MascotOverlayInteraction::clicked});

  presenter_->setUserVisible(false);
  const OwnedPanelReading hidden = presenter_->displayedPanel()->window().read();
  EXPECT_TRUE(hidden.isVisible);
  EXPECT_TRUE(hidden.ignoresMouseEvents);
  EXPECT_TRUE(server().shape(panelWindow(), XCB_SHAPE_SK_INPUT).empty());
  ASSERT_TRUE(press(centreOf(figure), 1, false));
  EXPECT_NE(sliderOf("controls"), before) << "the press did not reach the slider under the hidden figure";
  EXPECT_EQ(interactions_.size(), 1u);

  // A later directive keeps the person's choice; showing the mascot again takes the pointer again.
  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, 1, 2, figure)));
  EXPECT_TRUE(presenter_->displayedPanel()->window().read().ignoresMouseEvents);
  presenter_->setUserVisible(true);
  EXPECT_FALSE(presenter_->displayedPanel()->window().read().ignoresMouseEvents);
  const std::string afterThrough = sliderOf("controls");
  ASSERT_TRUE(press(centreOf(figure), 1));
  EXPECT_EQ(sliderOf("controls"), afterThrough);
  EXPECT_EQ(interactions_.size(), 2u);
}

TEST_F(MascotOverlayPanelDisplayTest, PassThroughDirectivesLetThePointerThroughAndRefusedOnesTouchNothing) {
  const std::uint32_t target = openTarget("open", "target");
  const ScreenFrame figure = figureOnTopEdgeOf(target);
  const GListModel* toplevels = gtk_window_get_toplevels();
  const guint windowsBefore = g_list_model_get_n_items(const_cast<GListModel*>(toplevels));
  auto refused = directiveFor(target, 0, 1, figure, SurfaceLayerIntent::aboveTarget);
  const auto failure = presenter_->applyDirective(refused);
  ASSERT_FALSE(failure);
  EXPECT_TRUE(std::holds_alternative<MascotOverlayPresentationFailure::unsupportedLayer>(failure.error().value));
  EXPECT_EQ(g_list_model_get_n_items(const_cast<GListModel*>(toplevels)), windowsBefore);
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, std::nullopt);

  // The same command again, now acceptable: the refusal did not use it up.
  auto passThrough = directiveFor(target, 0, 1, figure);
  passThrough.interaction = SurfaceInteractionIntent::passThrough;
  ASSERT_TRUE(presenter_->applyDirective(passThrough));
  EXPECT_TRUE(presenter_->displayedPanel()->window().read().ignoresMouseEvents);
}

TEST_F(MascotOverlayPanelDisplayTest, AFrameTheServerCannotTakeFailsItsCheckAndTheSameCommandCanBeRetried) {
  const std::uint32_t target = openTarget("open", "target");
  // X coordinates are 16-bit: the server puts a window asked for at x 40000 somewhere else.
  const ScreenFrame beyond{40000, 200, kFigureSize, kFigureSize};
  const auto failed = presenter_->applyDirective(directiveFor(target, 0, 1, beyond));
  ASSERT_FALSE(failed);
  const auto* mismatch = std::get_if<MascotOverlayPresentationFailure::framePostconditionMismatch>(&failed.error().value);
  ASSERT_NE(mismatch, nullptr) << failed.error().value.index();
  EXPECT_EQ(mismatch->expected, globalFrameOf(beyond));
  EXPECT_NE(mismatch->actual.rawValue.x, 40000);
  // The panel made stays recorded; the command was not used up.
  EXPECT_NE(presenter_->displayedPanel(), nullptr);
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, std::nullopt);

  const ScreenFrame figure = figureOnTopEdgeOf(target);
  const auto retried = presenter_->applyDirective(directiveFor(target, 0, 2, figure));
  ASSERT_TRUE(retried) << retried.error().value.index();
  EXPECT_EQ(server().frameOf(panelWindow()), figure);
}

TEST_F(MascotOverlayPanelDisplayTest, OurOwnWindowsAreClassifiedByWhetherTheyAreAttachedPanels) {
  const std::uint32_t target = openTarget("open", "target");
  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, 0, 1, figureOnTopEdgeOf(target))));
  GtkWidget* home = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(home), 300, 200);
  gtk_widget_set_visible(home, TRUE);
  ASSERT_TRUE(testing::pumpUntil([&] { return gtk_widget_get_mapped(home); }));
  const auto homeWindow = std::uint32_t(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(home))));
  // A panel attached as a companion, as the companion's presenter makes one.
  OwnedPanelOptions companionOptions;
  companionOptions.frame = globalFrameOf({400, 300, 200, 200});
  companionOptions.content = gtk_label_new("Companion");
  companionOptions.topLeftReferenceMaxY = [this] { return screenHeight(); };
  companionOptions.registry = &registry_;
  companionOptions.kind = OwnedPanelKind::companion;
  auto companion = OwnedPanel::create(std::move(companionOptions));
  ASSERT_TRUE(companion) << companion.error();
  const std::int32_t self = std::int32_t(::getpid());
  platform::GtkOwnWindows ownWindows;
  MacOSMascotOwnedWindowClassificationSource source(self, registry_, ownWindows);
  using Unavailability = MascotOwnedWindowClassificationUnavailability;
  using Result = std::expected<std::optional<MascotOwnedAttachedSurfaceKind>, Unavailability>;
  const struct {
    const char* what;
    WindowIdentity identity;
    Result expected;
  } cases[] = {
      {"the overlay panel", {panelWindow(), self}, MascotOwnedAttachedSurfaceKind::mascotOverlay},
      {"a companion panel", {(*companion)->windowID(), self}, MascotOwnedAttachedSurfaceKind::companion},
      {"an ordinary window of ours", {homeWindow, self}, std::nullopt},
      {"another process's window", {target, std::int32_t(target_->processID())},
       std::unexpected(Unavailability::processMismatch{self, std::int32_t(target_->processID())})},
      {"a number none of our windows has", {target, self},
       std::unexpected(Unavailability::windowNotRegistered{{target, self}})},
  };
  for (const auto& classification : cases) {
    EXPECT_EQ(source.classify(classification.identity), classification.expected) << classification.what;
  }
  const std::uint32_t closed = panelWindow();
  ASSERT_TRUE(presenter_->removeOverlay());
  EXPECT_EQ(source.classify({closed, self}), Result(std::unexpected(Unavailability::windowNotRegistered{{closed, self}})));
  gtk_window_destroy(GTK_WINDOW(home));
}

// Whether the panel's pixel at (x, y) of its own is part of its bounding shape.
bool shapeHolds(const std::vector<xcb_rectangle_t>& shape, int x, int y) {
  return std::ranges::any_of(shape, [&](const xcb_rectangle_t& r) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
  });
}

// The screen's pixels inside the panel's bounding shape, at the panel's place `at`.
std::vector<std::uint32_t> shapedPixelsOnScreen(const testing::ScreenPixels& screen,
                                                const std::vector<xcb_rectangle_t>& shape, const ScreenFrame& at) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < at.height; ++y) {
    for (int x = 0; x < at.width; ++x) {
      if (shapeHolds(shape, x, y)) pixels.push_back(screen.at(at.x + x, at.y + y).value_or(0));
    }
  }
  return pixels;
}

TEST_F(MascotOverlayPanelDisplayTest, AfterTheTargetMovesTheFigureIsDrawnAtItsNewPlace) {
  const std::uint32_t target = openTarget("open", "moved");
  ASSERT_TRUE(target_->expectOk("move moved 100 200"));
  testing::pumpFor(300ms);
  ASSERT_FALSE(server().compositingManagerRuns());
  const ScreenFrame before = figureOnTopEdgeOf(target);
  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, 1, 2, before)));
  ASSERT_TRUE(testing::pumpUntil([&] { return figureDrawn(); }));
  testing::pumpFor(300ms);
  const auto shape = server().shape(panelWindow(), XCB_SHAPE_SK_BOUNDING);
  const auto drawn = shapedPixelsOnScreen(testing::ScreenPixels(*desktop_.session), shape, before);
  ASSERT_FALSE(drawn.empty());

  // Moves of the target, each followed by the figure: within its top edge, and with it down and right.
  // The last one while the person has the mascot hidden, shown again afterwards.
  const struct {
    const char* what;
    int dx, dy;
    bool whileHidden;
  } moves[] = {{"along the top edge", -90, 0, false},
               {"with the window", 140, 160, false},
               {"while the person hid it", -60, -40, true}};
  std::uint64_t revision = 3;
  for (const auto& move : moves) {
    const ScreenFrame after{before.x + move.dx, before.y + move.dy, before.width, before.height};
    if (move.whileHidden) {
      presenter_->setUserVisible(false);
      testing::pumpFor(200ms);
    }
    ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, revision, revision + 1, after))) << move.what;
    revision += 2;
    if (move.whileHidden) {
      testing::pumpFor(200ms);
      presenter_->setUserVisible(true);
    }
    testing::pumpFor(400ms);
    ASSERT_EQ(server().frameOf(panelWindow()), after) << move.what;
    // The figure's edge blends with what the server had beneath it; its inside is the figure's own.
    const auto shown = shapedPixelsOnScreen(testing::ScreenPixels(*desktop_.session), shape, after);
    ASSERT_EQ(shown.size(), drawn.size());
    std::size_t same = 0;
    for (std::size_t index = 0; index < shown.size(); ++index) same += shown[index] == drawn[index];
    EXPECT_GE(same * 10, drawn.size() * 9) << move.what << ": the figure is not drawn where the panel now is";
  }
  testing::screenshot(*desktop_.session, "mascot-overlay-after-a-move.png", directory_.path());
}

TEST_F(MascotOverlayPanelDisplayTest, ThePanelFollowsACompositingManagerThatStopsOrStartsWhileItShows) {
  const std::uint32_t target = openTarget("open", "composited");
  ASSERT_TRUE(target_->expectOk("move composited 120 220"));
  testing::pumpFor(300ms);
  const ScreenFrame figure = figureOnTopEdgeOf(target);
  ASSERT_FALSE(server().compositingManagerRuns());
  std::optional<platform::ChildProcess> compositor;
  const auto startCompositor = [&] {
    auto started = platform::ChildProcess::spawn("/usr/bin/xcompmgr", {}, desktop_.session->clientEnvironment());
    if (started) compositor.emplace(std::move(*started));
    return started.has_value();
  };
  ASSERT_TRUE(startCompositor());
  ASSERT_TRUE(testing::pumpUntil([&] { return server().compositingManagerRuns(); }));
  ASSERT_TRUE(presenter_->applyDirective(directiveFor(target, 1, 2, figure)));
  testing::pumpFor(500ms);
  const std::uint32_t panel = panelWindow();
  ASSERT_TRUE(shapeHolds(server().shape(panel, XCB_SHAPE_SK_BOUNDING), 1, 1)) << "composited: the whole rectangle blends";

  // The compositing manager stops, then another starts, while the same panel shows.
  const struct {
    const char* what;
    bool composited;
  } changes[] = {{"after the compositing manager stopped", false}, {"after a compositing manager started", true}};
  for (const auto& change : changes) {
    if (change.composited) {
      ASSERT_TRUE(startCompositor());
    } else {
      (void)compositor->sendSignal(SIGTERM);
      (void)compositor->waitForExit(kWaitLimit);
    }
    ASSERT_TRUE(testing::pumpUntil([&] { return server().compositingManagerRuns() == change.composited; }));
    const bool followed = testing::pumpUntil([&] {
      const auto shape = server().shape(panel, XCB_SHAPE_SK_BOUNDING);
      return shapeHolds(shape, 1, 1) == change.composited && shapeHolds(shape, kFigureSize / 2, kFigureSize / 2);
    }, 3s);
    EXPECT_TRUE(followed) << change.what << ": the panel's corner " << (change.composited ? "is cut" : "shows as a square");
    EXPECT_EQ(panelWindow(), panel) << change.what;
    if (!change.composited) {
      testing::screenshot(*desktop_.session, "mascot-overlay-compositing-stopped.png", directory_.path());
    }
  }
  ASSERT_TRUE(presenter_->removeOverlay());
  (void)compositor->sendSignal(SIGTERM);
  (void)compositor->waitForExit(kWaitLimit);
  testing::pumpUntil([&] { return !server().compositingManagerRuns(); });
}

TEST_F(MascotOverlayPanelDisplayTest, TheFigureShowsWithoutASquareOnLightAndDarkWindowsWithAndWithoutACompositingManager) {
  const std::uint32_t light = openTarget("open", "light");
  ASSERT_TRUE(target_->expectOk("move light 80 120"));
  GtkWidget* dark = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(dark), "Dark window");
  gtk_window_set_default_size(GTK_WINDOW(dark), 700, 420);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window.dark-test { background: #1d1f24; }", -1);
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_widget_add_css_class(dark, "dark-test");
  gtk_widget_set_visible(dark, TRUE);
  ASSERT_TRUE(testing::pumpUntil([&] { return gtk_widget_get_mapped(dark); }));
  const auto darkWindow = std::uint32_t(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(dark))));
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool", {"windowmove", "--sync", std::to_string(darkWindow), "1000", "300"}));
  testing::pumpFor(300ms);

  std::unique_ptr<MacOSMascotOverlayPresenter> darkPresenter;
  const auto showBoth = [&](std::uint64_t sequence) {
    std::swap(presenter_, darkPresenter);
    if (!presenter_) presenter_ = makePresenter();
    // On the dark window: a window of our own process stands for the other application here.
    observation_.reset();
    auto onDark = directiveFor(darkWindow, sequence, sequence + 1, figureOnTopEdgeOf(darkWindow, 200));
    onDark.target.snapshotToken.identity.processID = std::int32_t(::getpid());
    ASSERT_TRUE(presenter_->applyDirective(onDark));
    std::swap(presenter_, darkPresenter);
    observation_.reset();
    ASSERT_TRUE(presenter_->applyDirective(directiveFor(light, sequence, sequence + 1, figureOnTopEdgeOf(light))));
    testing::pumpFor(500ms);
  };

  ASSERT_FALSE(server().compositingManagerRuns());
  showBoth(0);
  for (MacOSMascotOverlayPresenter* presenter : {presenter_.get(), darkPresenter.get()}) {
    const std::uint32_t panel = presenter->displayedPanel()->window().windowID();
    const auto shape = server().shape(panel, XCB_SHAPE_SK_BOUNDING);
    EXPECT_FALSE(shapeHolds(shape, 1, 1)) << "the corner shows as a square";
    EXPECT_TRUE(shapeHolds(shape, kFigureSize / 2, kFigureSize / 2)) << "the figure is cut away";
  }
  testing::screenshot(*desktop_.session, "mascot-overlay-without-compositing.png", directory_.path());


  // With a compositing manager: panels made then keep their whole rectangle, the ARGB visual blends it.
  ASSERT_TRUE(presenter_->removeOverlay());
  ASSERT_TRUE(darkPresenter->removeOverlay());
  auto compositor = platform::ChildProcess::spawn("/usr/bin/xcompmgr", {}, desktop_.session->clientEnvironment());
  ASSERT_TRUE(compositor);
  ASSERT_TRUE(testing::pumpUntil([&] { return server().compositingManagerRuns(); }));
  showBoth(2);
  for (MacOSMascotOverlayPresenter* presenter : {presenter_.get(), darkPresenter.get()}) {
    const std::uint32_t panel = presenter->displayedPanel()->window().windowID();
    EXPECT_EQ(server().depthOf(panel), 32);
    EXPECT_TRUE(shapeHolds(server().shape(panel, XCB_SHAPE_SK_BOUNDING), 1, 1));
  }
  testing::screenshot(*desktop_.session, "mascot-overlay-with-compositing.png", directory_.path());
  darkPresenter.reset();
  (void)compositor->sendSignal(SIGTERM);
  (void)compositor->waitForExit(kWaitLimit);
  testing::pumpUntil([&] { return !server().compositingManagerRuns(); });
  gtk_window_destroy(GTK_WINDOW(dark));
}

}  // namespace
}  // namespace wayfern
