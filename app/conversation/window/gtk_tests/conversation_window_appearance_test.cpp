// The window in the appearance the system chose: its colours follow a dark theme however it was chosen
// (the settings' dark preference here; GTK_THEME in the environment in the run of this program that sets
// it), and its text stays readable against its backgrounds. Renders the real widgets and reads pixels.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>

#include "app/conversation/shared_styles/gtk_system_colors.hpp"
#include "app/conversation/window/gtk_tests/conversation_window_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::ConversationWindowViewTest;
using testing::containsLabel;
using testing::runMainLoopFor;
using testing::runMainLoopUntil;
using testing::windowPageRule;

double relativeLuminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const auto linear = [](std::uint8_t byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

struct RenderedColours {
  double backgroundLuminance = 0;
  double textContrast = 0;  // the contrast ratio of the colour farthest from the background
};

// Renders the widget as on screen: its most common colour is its background, the farthest its text.
RenderedColours renderColours(GtkWidget* widget, GtkWidget* window, const char* screenshotName) {
  const int width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
  GdkPaintable* paintable = gtk_widget_paintable_new(widget);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window)), node, &area);
  if (const char* directory = std::getenv("CT_SCREENSHOT_DIR")) {
    gdk_texture_save_to_png(texture, (std::string(directory) + "/" + screenshotName).c_str());
  }
  const int textureWidth = gdk_texture_get_width(texture), textureHeight = gdk_texture_get_height(texture);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(textureWidth) * textureHeight * 4);
  gdk_texture_download(texture, bytes.data(), static_cast<gsize>(textureWidth) * 4);
  g_object_unref(texture);
  gsk_render_node_unref(node);
  g_object_unref(paintable);

  std::map<std::uint32_t, int> counts;  // opaque BGRA pixels as 0xRRGGBB
  for (std::size_t index = 0; index + 3 < bytes.size(); index += 4) {
    if (bytes[index + 3] != 255) continue;
    ++counts[(std::uint32_t{bytes[index + 2]} << 16) | (std::uint32_t{bytes[index + 1]} << 8) | bytes[index]];
  }
  const auto luminanceOf = [](std::uint32_t rgb) {
    return relativeLuminance(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
  };
  RenderedColours colours;
  if (counts.empty()) return colours;
  const auto background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
  colours.backgroundLuminance = luminanceOf(background);
  for (const auto& [rgb, count] : counts) {
    const double a = luminanceOf(rgb), b = colours.backgroundLuminance;
    colours.textContrast = std::max(colours.textContrast, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
  }
  return colours;
}

class ConversationWindowAppearanceTest : public ConversationWindowViewTest {
 protected:
  ~ConversationWindowAppearanceTest() override {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }

  void openWithThreads() {
    openWindow({windowPageRule(0, 3, std::nullopt)});
    ASSERT_TRUE(runMainLoopUntil([&] { return containsLabel(view_->historyList().listView(), "Thread 0"); }));
    runMainLoopFor(100ms);
  }

  // The history rows, and the header's title above the placeholder, each against its own background.
  void expectReadable(bool dark, const char* name) {
    const auto rows = renderColours(view_->historyList().listView(), GTK_WIDGET(window_), (std::string(name) + "-rows.png").c_str());
    const auto header = renderColours(view_->headerBar().widget(), GTK_WIDGET(window_), (std::string(name) + "-header.png").c_str());
    renderColours(view_->widget(), GTK_WIDGET(window_), (std::string(name) + "-window.png").c_str());
    for (const auto& [part, colours] : {std::pair{"rows", rows}, std::pair{"header", header}}) {
      EXPECT_EQ(colours.backgroundLuminance < 0.2, dark) << part << ": background luminance " << colours.backgroundLuminance;
      EXPECT_GE(colours.textContrast, 4.5) << part << ": its text is hard to read";
    }
  }
};

TEST_F(ConversationWindowAppearanceTest, TheDarkPreferenceOfTheSettingsTurnsTheWindowDarkWithReadableText) {
  if (std::getenv("GTK_THEME")) GTEST_SKIP() << "GTK_THEME decides the appearance in this run";
  openWithThreads();
  EXPECT_EQ(GtkSystemColors::currentColorScheme(), ColorScheme::light);
  expectReadable(false, "settings-light");
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  runMainLoopFor(100ms);
  EXPECT_EQ(GtkSystemColors::currentColorScheme(), ColorScheme::dark);
  expectReadable(true, "settings-dark");
}

// Run a second time with GTK_THEME=Adwaita:dark (see CMakeLists.txt).
TEST_F(ConversationWindowAppearanceTest, TheThemeOfTheEnvironmentDecidesTheAppearanceAndTextStaysReadable) {
  const char* theme = std::getenv("GTK_THEME");
  const bool dark = theme && std::string_view(theme).ends_with(":dark");
  openWithThreads();
  EXPECT_EQ(GtkSystemColors::currentColorScheme(), dark ? ColorScheme::dark : ColorScheme::light);
  expectReadable(dark, dark ? "environment-dark" : "environment-light");
}

// The runtime failed for good: the recovery banner above the placeholder, readable in either appearance.
TEST_F(ConversationWindowAppearanceTest, TheRecoveryBannerOfAFailedRuntimeIsReadableAboveThePlaceholder) {
  const char* theme = std::getenv("GTK_THEME");
  const bool dark = theme && std::string_view(theme).ends_with(":dark");
  openWithThreads();
  await(bus_->publishWorkAvailability(AgentRuntimeWorkAvailability::failed(VadedAppServerFailure::handshakeTimedOut())));
  AgentRuntimeRecoveryView& recovery = view_->placeholderRecoveryView();
  ASSERT_TRUE(runMainLoopUntil([&] { return recovery.banner().has_value() && gtk_widget_get_mapped(recovery.retryButton()); }));
  runMainLoopFor(100ms);
  const auto banner = renderColours(recovery.widget(), GTK_WIDGET(window_), dark ? "recovery-dark-banner.png" : "recovery-light-banner.png");
  renderColours(view_->widget(), GTK_WIDGET(window_), dark ? "recovery-dark-window.png" : "recovery-light-window.png");
  EXPECT_EQ(banner.backgroundLuminance < 0.2, dark) << "background luminance " << banner.backgroundLuminance;
  EXPECT_GE(banner.textContrast, 4.5) << "the banner's text is hard to read";
}

}  // namespace
}  // namespace wayfern
