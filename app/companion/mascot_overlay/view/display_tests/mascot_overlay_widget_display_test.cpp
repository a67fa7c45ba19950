// The mascot figure on a desktop of the test's own: every figure the package carries, in a light and a
// dark window, hovered by a real pointer (xdotool), and in a window that lets the pointer through.
#include "app/companion/mascot_overlay/view/mascot_overlay_widget.hpp"

#include <gdk/x11/gdkx.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_catalog.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/gtk_desktop_session.hpp"
#include "platform/desktop/testing/screen_picture.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

constexpr int kPanelSize = 56;  // the seated figure's panel: 44 points and the padding of 6
constexpr double kShadowPadding = 6;

MascotAppearanceCatalog packageCatalog() {
  const auto text = foundation::testing::readTestFile(foundation::testing::buildPath("CT_MASCOT_MANIFEST"));
  return MascotAppearanceCatalog::make(decodeMascotAppearanceManifest(text).value()).value();
}

std::filesystem::path figures() { return foundation::testing::buildPath("CT_MASCOT_FIGURES"); }

// How much of the mask the figure covers, from 0 to 1, and whether the pixel at (x, y) is covered.
double coverage(cairo_surface_t* mask) {
  const int width = cairo_image_surface_get_width(mask);
  const int height = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  double sum = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) sum += data[y * stride + x] / 255.0;
  }
  return sum / (width * height);
}
// The mean column of what the figure covers in the mask's top half.
double topHalfCentreX(cairo_surface_t* mask) {
  const int stride = cairo_image_surface_get_stride(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  double weight = 0, sum = 0;
  for (int y = 0; y < cairo_image_surface_get_height(mask) / 2; ++y) {
    for (int x = 0; x < cairo_image_surface_get_width(mask); ++x) {
      weight += data[y * stride + x];
      sum += double(x) * data[y * stride + x];
    }
  }
  return sum / weight;
}
bool covered(cairo_surface_t* mask, int x, int y) {
  return cairo_image_surface_get_data(mask)[y * cairo_image_surface_get_stride(mask) + x] >= 128;
}

class MascotOverlayWidgetDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto session = platform::testing::startGtkDesktopSession({.width = 1280, .height = 1024, .accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = session->release();  // ended in TearDownTestSuite
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "window.light { background: #f6f6f8; } window.dark { background: #1d1e23; }", -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(session_, nullptr); }
  void TearDown() override {
    widgets_.clear();
    for (GtkWindow* window : windows_) gtk_window_destroy(window);
    if (HasFailure()) std::cerr << session_->logs();
  }

  MascotOverlayWidget& makeWidget(const MascotAppearanceDescriptor& appearance, bool usesTopEdgePose = false) {
    models_.push_back(std::make_shared<MascotAppearanceModel>(appearance));
    widgets_.push_back(std::make_unique<MascotOverlayWidget>(kShadowPadding, models_.back(), figures(), usesTopEdgePose));
    gtk_widget_set_size_request(widgets_.back()->widget(), kPanelSize, kPanelSize);
    return *widgets_.back();
  }

  // `content` in an undecorated window at (x, y), its background light or dark; the window's X id.
  std::uint32_t show(GtkWidget* content, int x, int y, bool light) {
    GtkWidget* window = gtk_window_new();
    windows_.push_back(GTK_WINDOW(window));
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_widget_add_css_class(window, light ? "light" : "dark");
    gtk_window_set_child(GTK_WINDOW(window), content);
    gtk_window_present(GTK_WINDOW(window));
    EXPECT_TRUE(runUntil([&] { return gtk_widget_get_mapped(window); }));
    const auto xid = std::uint32_t(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))));
    EXPECT_TRUE(xdotool({"windowmove", "--sync", std::to_string(xid), std::to_string(x), std::to_string(y)}));
    runFor(300ms);
    return xid;
  }

  static bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit; !done();) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    return true;
  }
  static void runFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    runUntil([&] { return std::chrono::steady_clock::now() >= until; }, span + 1s);
  }
  // xdotool on the session's display while the main context keeps running; whether it exited 0.
  static bool xdotool(const std::vector<std::string>& arguments) {
    auto child = platform::ChildProcess::spawn("/usr/bin/xdotool", arguments, session_->clientEnvironment());
    if (!child) return false;
    std::optional<platform::ChildTermination> ended;
    runUntil([&] { return (ended = child->waitForExit(0ms).value_or(std::nullopt)).has_value(); }, 30s);
    return ended && *ended == platform::ChildTermination{platform::ChildTermination::Kind::exited, 0};
  }
  std::filesystem::path screenshot(const std::string& name, platform::testing::ScreenArea area) {
    const char* kept = std::getenv("CT_MASCOT_OVERLAY_SCREENSHOTS");
    const std::filesystem::path folder = kept != nullptr && *kept != '\0' ? std::filesystem::path(kept) : scratch_.path();
    const auto file = folder / (name + ".png");
    EXPECT_TRUE(platform::testing::saveScreenPicture(file, area)) << file;
    return file;
  }

  static inline platform::testing::DesktopSession* session_ = nullptr;  // one per program: GTK opens one display
  foundation::testing::TemporaryDirectory scratch_;
  std::vector<std::shared_ptr<MascotAppearanceModel>> models_;
  std::vector<std::unique_ptr<MascotOverlayWidget>> widgets_;
  std::vector<GtkWindow*> windows_;
};

// A row per window: every appearance seated, then each top-edge image in its pose.
TEST_F(MascotOverlayWidgetDisplayTest, EveryFigureOfThePackageDrawsOnALightAndADarkWindow) {
  const auto catalog = packageCatalog();
  // Image names become file names: the top-edge ones keep to the appearance IDs' characters too.
  for (const auto& appearance : catalog.appearances()) {
    if (appearance.topEdgeAssetName) {
      EXPECT_TRUE(MascotAppearanceID::make(*appearance.topEdgeAssetName)) << *appearance.topEdgeAssetName;
    }
  }
  for (const bool light : {true, false}) {
    SCOPED_TRACE(light ? "light" : "dark");
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_margin_start(row, 8);
    gtk_widget_set_margin_end(row, 8);
    gtk_widget_set_margin_top(row, 8);
    gtk_widget_set_margin_bottom(row, 8);
    int panels = 0;
    for (const auto& appearance : catalog.appearances()) {
      gtk_box_append(GTK_BOX(row), makeWidget(appearance).widget());
      ++panels;
      if (!appearance.topEdgeAssetName) continue;
      gtk_box_append(GTK_BOX(row), makeWidget(appearance, true).widget());
      ++panels;
    }
    const int y = light ? 40 : 140;
    show(row, 40, y, light);
    for (const auto& widget : widgets_) {
      SCOPED_TRACE(widget->model().imageName());
      ASSERT_NE(widget->texture(), nullptr);
      const auto mask = widget->figureAlphaMask(kPanelSize, kPanelSize);
      EXPECT_GT(coverage(mask.get()), 0.15);
      EXPECT_TRUE(covered(mask.get(), kPanelSize / 2, kPanelSize / 2 + 8));
      EXPECT_FALSE(covered(mask.get(), 1, 1));
    }
    screenshot(light ? "mascot-figures-light" : "mascot-figures-dark", {40, y, 16 + panels * (kPanelSize + 8), 72});
    widgets_.clear();
  }
}

TEST_F(MascotOverlayWidgetDisplayTest, TheFigureStraightensAndGrowsUnderThePointerAndTiltsAgainWhenItLeaves) {
  auto& figure = makeWidget(packageCatalog().defaultAppearance());
  show(figure.widget(), 300, 300, true);
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "700", "700"}));
  runFor(200ms);
  EXPECT_EQ(figure.model().rotationDegrees(), 2);
  screenshot("mascot-idle", {290, 290, kPanelSize + 20, kPanelSize + 20});

  ASSERT_TRUE(xdotool({"mousemove", "--sync", "328", "328"}));
  ASSERT_TRUE(runUntil([&] { return figure.model().isPointerNearby(); }));
  EXPECT_TRUE(figure.model().isAnimating());
  ASSERT_TRUE(runUntil([&] { return !figure.model().isAnimating(); }, kWaitLimit));
  EXPECT_EQ(figure.model().rotationDegrees(), 0);
  EXPECT_EQ(figure.model().scale(), 1.04);
  screenshot("mascot-hovered", {290, 290, kPanelSize + 20, kPanelSize + 20});

  ASSERT_TRUE(xdotool({"mousemove", "--sync", "700", "700"}));
  ASSERT_TRUE(runUntil([&] { return !figure.model().isPointerNearby() && !figure.model().isAnimating(); }, kWaitLimit));
  EXPECT_EQ(figure.model().rotationDegrees(), 2);
  EXPECT_EQ(figure.model().scale(), 1);
}

TEST_F(MascotOverlayWidgetDisplayTest, AWindowThatLetsThePointerThroughNeverHoversTheFigure) {
  auto& figure = makeWidget(packageCatalog().defaultAppearance());
  const auto xid = show(figure.widget(), 500, 300, true);
  (void)xid;
  cairo_region_t* nothing = cairo_region_create();
  gdk_surface_set_input_region(gtk_native_get_surface(gtk_widget_get_native(figure.widget())), nothing);
  cairo_region_destroy(nothing);
  runFor(100ms);
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "528", "328"}));
  runFor(500ms);
  EXPECT_FALSE(figure.model().isPointerNearby());
  EXPECT_EQ(figure.model().rotationDegrees(), 2);
  EXPECT_EQ(figure.model().scale(), 1);
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "700", "700"}));
}

TEST_F(MascotOverlayWidgetDisplayTest, AnotherAppearanceWhileShownReplacesTheImageInTheSameWidget) {
  const auto catalog = packageCatalog();
  auto& figure = makeWidget(catalog.defaultAppearance());
  show(figure.widget(), 700, 300, false);
  GdkTexture* before = figure.texture();
  const auto maskBefore = figure.figureAlphaMask(kPanelSize, kPanelSize);
  int changes = 0;
  figure.setFigureChangedHandler([&] { ++changes; });
  const auto other = catalog.appearance(MascotAppearanceID::make("owl").value()).value();
  models_.back()->setSelection(other);
  EXPECT_EQ(figure.model().imageName(), "owl");
  ASSERT_NE(figure.texture(), nullptr);
  EXPECT_NE(figure.texture(), before);
  EXPECT_GE(changes, 1);
  const auto maskAfter = figure.figureAlphaMask(kPanelSize, kPanelSize);
  EXPECT_NE(coverage(maskBefore.get()), coverage(maskAfter.get()));
  runFor(100ms);
  screenshot("mascot-replaced", {690, 290, kPanelSize + 20, kPanelSize + 20});
}

// A panel, and its figure, for every target the mascot moves to: the shared appearance model keeps
// nothing of the figures that are gone.
TEST_F(MascotOverlayWidgetDisplayTest, AFigureThatGoesStopsFollowingTheSharedAppearance) {
  const auto catalog = packageCatalog();
  auto appearance = std::make_shared<MascotAppearanceModel>(catalog.defaultAppearance());
  for (int panel = 0; panel < 3; ++panel) {
    MascotOverlayWidget figure(kShadowPadding, appearance, figures());
    EXPECT_EQ(appearance->selectionObserverCount(), 1u);
  }
  EXPECT_EQ(appearance->selectionObserverCount(), 0u);
  appearance->setSelection(catalog.appearance(MascotAppearanceID::make("owl").value()).value());
}

// The mask a shaped window takes: the figure as drawn now, at the panel's pixel scale.
TEST_F(MascotOverlayWidgetDisplayTest, TheAlphaMaskFollowsTheTiltTheScaleAndThePixelScale) {
  const auto catalog = packageCatalog();
  auto& tilted = makeWidget(catalog.defaultAppearance());
  auto& upright = makeWidget(catalog.defaultAppearance(), true);
  const auto tiltedMask = tilted.figureAlphaMask(kPanelSize, kPanelSize);
  const auto uprightMask = upright.figureAlphaMask(kPanelSize, kPanelSize);
  EXPECT_NEAR(coverage(tiltedMask.get()), coverage(uprightMask.get()), 0.02) << "a turn keeps the area";
  EXPECT_NE(std::memcmp(cairo_image_surface_get_data(tiltedMask.get()), cairo_image_surface_get_data(uprightMask.get()),
                        std::size_t(cairo_image_surface_get_stride(tiltedMask.get())) * kPanelSize),
            0);
  // The tilt turns clockwise around the bottom centre: the head leans to the right.
  EXPECT_GT(topHalfCentreX(tiltedMask.get()), topHalfCentreX(uprightMask.get()) + 0.5);
  const auto doubled = upright.figureAlphaMask(2 * kPanelSize, 2 * kPanelSize, 2);
  EXPECT_NEAR(coverage(doubled.get()), coverage(uprightMask.get()), 0.02);
  upright.setPointerNearby(true);
  // Without a window the spring does not run: the figure grows only as the frames come.
  EXPECT_EQ(upright.model().scale(), 1);
  show(upright.widget(), 900, 300, true);
  ASSERT_TRUE(runUntil([&] { return !upright.model().isAnimating(); }, kWaitLimit));
  const auto grown = upright.figureAlphaMask(kPanelSize, kPanelSize);
  EXPECT_GT(coverage(grown.get()), coverage(uprightMask.get()) * 1.05);
}

}  // namespace
}  // namespace wayfern
