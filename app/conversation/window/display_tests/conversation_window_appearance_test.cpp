// The window in the appearance the system chose: its colours follow a dark theme however it was chosen
// (the settings' dark preference here; GTK_THEME in the environment in the run of this program that sets
// it), and its text stays readable against its backgrounds. Renders the real widgets and reads pixels.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/shared_ui/style/testing/rendered_colours.hpp"
#include "app/conversation/recovery_view/agent_runtime_recovery_banner.hpp"
#include "app/conversation/window/display_tests/conversation_window_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::ConversationWindowViewTest;
using testing::containsLabel;
using testing::runMainLoopFor;
using testing::runMainLoopUntil;
using testing::windowPageRule;

// The widget's colours as on screen, its rendering saved under CT_SCREENSHOT_DIR when that is set.
std::optional<testing::RenderedColours> renderWindowPart(GtkWidget* widget, GtkWidget* window, const std::string& screenshotName) {
  std::optional<std::string> screenshot;
  if (const char* directory = std::getenv("CT_SCREENSHOT_DIR")) screenshot = std::string(directory) + "/" + screenshotName;
  return testing::renderColours(widget, window, [](const std::function<bool()>& condition) { return runMainLoopUntil(condition); },
                                screenshot);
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
    const auto rows = renderWindowPart(view_->historyList().listView(), GTK_WIDGET(window_), std::string(name) + "-rows.png");
    const auto header = renderWindowPart(view_->headerBar().widget(), GTK_WIDGET(window_), std::string(name) + "-header.png");
    renderWindowPart(view_->widget(), GTK_WIDGET(window_), std::string(name) + "-window.png");
    for (const auto& [part, colours] : {std::pair{"rows", rows}, std::pair{"header", header}}) {
      ASSERT_TRUE(colours) << part << ": the window painted no frame";
      EXPECT_EQ(colours->backgroundLuminance < 0.2, dark) << part << ": background luminance " << colours->backgroundLuminance;
      EXPECT_GE(colours->textContrast, 4.5) << part << ": its text is hard to read";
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
  const auto banner = renderWindowPart(recovery.widget(), GTK_WIDGET(window_), dark ? "recovery-dark-banner.png" : "recovery-light-banner.png");
  renderWindowPart(view_->widget(), GTK_WIDGET(window_), dark ? "recovery-dark-window.png" : "recovery-light-window.png");
  ASSERT_TRUE(banner) << "the window painted no frame";
  EXPECT_EQ(banner->backgroundLuminance < 0.2, dark) << "background luminance " << banner->backgroundLuminance;
  EXPECT_GE(banner->textContrast, 4.5) << "the banner's text is hard to read";

  // In Arabic the window's banner says it in Arabic, right to left like the rest of the window.
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  view_->setLanguage(WayfernLanguage::arabic);
  EXPECT_EQ(gtk_label_get_text(GTK_LABEL(recovery.messageLabel())),
            agentRuntimeRecoveryText("home.warning.runtime", WayfernLanguage::arabic));
  EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(recovery.retryButton())),
            agentRuntimeRecoveryText("common.retry", WayfernLanguage::arabic));
  runMainLoopFor(100ms);
  renderWindowPart(recovery.widget(), GTK_WIDGET(window_), dark ? "recovery-dark-banner-arabic.png" : "recovery-light-banner-arabic.png");
  gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
}

}  // namespace
}  // namespace wayfern
