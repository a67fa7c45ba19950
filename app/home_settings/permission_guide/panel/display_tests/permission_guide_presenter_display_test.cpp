// The guide's presenter on a desktop of its own (Xvfb, openbox): what it refuses before touching the
// panel, the one panel it keeps across hiding and showing, at the floating level, at the directive's
// frame and never focused, as the X server has them, and nothing of it left once closed.
#include <gtest/gtest.h>

#include <cmath>

#include "app/home_settings/permission_guide/panel/macos_permission_guide_presenter.hpp"
#include "app/home_settings/permission_guide/panel/permission_guide_panels.hpp"

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

GtkWidget* descendantWithClass(GtkWidget* widget, const char* cssClass) {
  if (gtk_widget_has_css_class(widget, cssClass)) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = descendantWithClass(child, cssClass)) return found;
  }
  return nullptr;
}

void preferDarkTheme(bool dark) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

class PermissionGuidePresenterDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startOverlayDesktop(desktop_); }
  static void TearDownTestSuite() { testing::endOverlayDesktop(desktop_); }

  void SetUp() override {
    ASSERT_NE(desktop_.session, nullptr);
    presenter_ = std::make_unique<MacOSPermissionGuidePresenter>(surfaceID_, gtk_label_new("Guide"), nullptr,
                                                                 [] { return double(desktop_.server->screenHeight()); });
  }
  void TearDown() override {
    presenter_.reset();
    testing::pumpFor(50ms);
  }

  PermissionGuideSurfaceDirective directive(std::uint64_t sequence, bool visible, const AppKitGlobalRect& frame,
                                            SurfaceLayerIntent layer = SurfaceLayerIntent::floatingOverlay,
                                            SurfaceInteractionIntent interaction =
                                                SurfaceInteractionIntent::interactiveWithoutApplicationActivation) {
    return {surfaceID_, {surfaceID_, sequence}, PermissionGuideTarget{},
            visible ? SurfaceVisibility(SurfaceVisibility::visible{}) : SurfaceVisibility(SurfaceVisibility::hidden{}),
            {frame}, layer, interaction};
  }
  std::uint32_t panelWindow() const { return presenter_->ownedPanel() ? presenter_->ownedPanel()->windowID() : 0; }

  static inline testing::OverlayDesktop desktop_;
  SurfaceID surfaceID_ = SurfaceID::random();
  std::unique_ptr<MacOSPermissionGuidePresenter> presenter_;
};

TEST_F(PermissionGuidePresenterDisplayTest, DirectivesRefusedBeforeThePanelLeaveTheCursorAndMakeNoPanel) {
  const AppKitGlobalRect frame{{200, 300, 320, 240}};
  using Failure = PermissionGuidePresentationFailure;
  struct Case {
    std::string name;
    PermissionGuideSurfaceDirective directive;
    std::size_t failure;  // index of the case in Failure::Case
  };
  const std::vector<Case> cases{
      {"hidden first", directive(0, false, frame), Failure::Case(Failure::panelMissingForHide{}).index()},
      {"the screen edge's layer", directive(0, true, frame, SurfaceLayerIntent::screenEdgeOverlay),
       Failure::Case(Failure::unsupportedLayer{}).index()},
      {"passing the pointer through", directive(0, true, frame, SurfaceLayerIntent::floatingOverlay,
                                                SurfaceInteractionIntent::passThrough),
       Failure::Case(Failure::unsupportedInteraction{}).index()},
  };
  for (const Case& each : cases) {
    const auto applied = presenter_->applyDirective(each.directive);
    ASSERT_FALSE(applied) << each.name;
    EXPECT_EQ(applied.error().value.index(), each.failure) << each.name;
    EXPECT_EQ(presenter_->ownedPanel(), nullptr) << each.name;
  }
  // None advanced the cursor: the first command is still taken.
  EXPECT_TRUE(presenter_->applyDirective(directive(0, true, frame)));
}

TEST_F(PermissionGuidePresenterDisplayTest, OnePanelShowsHidesAndShowsAgainAsTheServerHasItUntilClosed) {
  const AppKitGlobalRect first{{200, 300, 320, 240}};
  ASSERT_TRUE(presenter_->applyDirective(directive(0, true, first)));
  const std::uint32_t window = panelWindow();
  ASSERT_NE(window, 0u);
  OwnedPanelReading reading = presenter_->ownedPanel()->read();
  EXPECT_EQ(reading.level, 3);
  EXPECT_TRUE(reading.behaviour.unmanaged);
  EXPECT_EQ(reading.frame, first);
  EXPECT_TRUE(reading.isVisible);
  EXPECT_FALSE(reading.hasInputFocus || reading.isActiveWindow);

  // Only the origin, then the size too.
  const AppKitGlobalRect moved{{260, 280, 320, 240}};
  const AppKitGlobalRect resized{{260, 280, 300, 200}};
  ASSERT_TRUE(presenter_->applyDirective(directive(1, true, moved)));
  EXPECT_EQ(presenter_->ownedPanel()->read().frame, moved);
  ASSERT_TRUE(presenter_->applyDirective(directive(2, true, resized)));
  EXPECT_EQ(presenter_->ownedPanel()->read().frame, resized);

  ASSERT_TRUE(presenter_->applyDirective(directive(3, false, resized)));
  EXPECT_FALSE(desktop_.server->frameOf(window).has_value());
  // A hidden directive must carry the frame the panel has.
  const auto elsewhere = presenter_->applyDirective(directive(4, false, first));
  ASSERT_FALSE(elsewhere);
  EXPECT_TRUE(std::holds_alternative<PermissionGuidePresentationFailure::framePostconditionMismatch>(elsewhere.error().value));
  ASSERT_TRUE(presenter_->applyDirective(directive(4, true, first)));
  EXPECT_EQ(panelWindow(), window);
  EXPECT_EQ(desktop_.server->frameOf(window), (testing::ScreenFrame{200, desktop_.server->screenHeight() - 540, 320, 240}));

  presenter_->closePanel();
  EXPECT_EQ(presenter_->ownedPanel(), nullptr);
  EXPECT_FALSE(desktop_.server->exists(window));
}

TEST_F(PermissionGuidePresenterDisplayTest, AShownGuideTakesTheApplicationsNewTheme) {
  const foundation::testing::TemporaryDirectory shots;
  preferDarkTheme(false);
  PermissionGuidePanels panels({.settingsExecutor = {},
                                .appearance =
                                    [] {
                                      gboolean dark = FALSE;
                                      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                                                   &dark, nullptr);
                                      return dark ? PermissionGuideViewAppearance{false, {1, 1, 1, 1}, {0.7, 0.7, 0.7, 1}}
                                                  : PermissionGuideViewAppearance{true, {0, 0, 0, 1}, {0.4, 0.4, 0.4, 1}};
                                    },
                                .text = [](std::string_view key) { return std::string(key); },
                                .makeUpArrow = [] { return gtk_image_new_from_icon_name("go-up-symbolic"); },
                                .topLeftReferenceMaxY = [] { return double(desktop_.server->screenHeight()); }});
  const auto guide = std::static_pointer_cast<MacOSPermissionGuidePresenter>(
      panels.makePanel({.surfaceID = surfaceID_,
                        .permission = SystemPermissionGuideKind::accessibility,
                        .applicationURI = "file:///bin/true",
                        .settingsPresentation = nullptr,
                        .dismiss = [] {}}));
  ASSERT_TRUE(guide->applyDirective(directive(0, true, {{200, 300, 480, 96}})));
  GtkWidget* instruction = descendantWithClass(GTK_WIDGET(guide->panel()), "permission-guide-instruction");
  ASSERT_NE(instruction, nullptr);
  const auto colour = [instruction] {
    GdkRGBA shown{};
    gtk_style_context_get_color(gtk_widget_get_style_context(instruction), &shown);
    return shown;
  };
  ASSERT_TRUE(testing::pumpUntil([&] { return std::abs(colour().alpha - 0.82) < 0.01; }));
  ASSERT_LT(colour().red, 0.1);
  testing::pumpFor(200ms);  // drawn, for the screenshot only
  testing::screenshot(*desktop_.session, "permission-guide-theme-light.png", shots.path());

  preferDarkTheme(true);
  // Light text at the dark panel's opacity, in place: no new panel.
  EXPECT_TRUE(testing::pumpUntil([&] { return std::abs(colour().alpha - 0.9) < 0.01 && colour().red > 0.9; }))
      << colour().red << " " << colour().alpha;
  testing::screenshot(*desktop_.session, "permission-guide-theme-dark.png", shots.path());
  preferDarkTheme(false);
  guide->closePanel();
}

}  // namespace
}  // namespace wayfern
