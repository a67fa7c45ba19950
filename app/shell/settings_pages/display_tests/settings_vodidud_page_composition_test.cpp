// The VodiDUD page as the application composes it, over a package whose agent runtime is the stand-in
// (started over real pipes) or over one that composes no runtime: without a VodiDUD connection the page
// says why, and says the runtime is missing only when it is.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "app/shell/composition/testing/composition_test_inputs.hpp"
#include "app/shell/settings_pages/settings_page_factory.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Launch = AgentRuntimeLaunchState::Case;
using foundation::testing::TemporaryDirectory;

bool showsText(GtkWidget* page, const std::string& text) {
  GtkWidget* label = testing::settingsFindLabel(page, text);
  return label != nullptr && gtk_widget_is_visible(label);
}

TEST(SettingsVodiDUDPageCompositionTest, WithoutAConnectionThePageSaysWhyAndBlamesTheRuntimeOnlyWhenItIsMissing) {
  gtk_init();
  TemporaryDirectory unversionedPackage;
  const platform::ApplicationPackage unversioned(unversionedPackage.path());
  foundation::testing::writeTestFile(unversioned.informationDictionaryFile(), R"({"WayfernCorvaneEnvironment": "production"})");
  std::filesystem::create_directories(unversioned.resourcesDirectory());
  const struct {
    const char* what;
    std::filesystem::path package;
    Launch launch;
    std::string_view shownKey;
    std::string_view hiddenKey;
  } cases[] = {
      {"the stand-in runtime, ready", foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), Launch::ready,
       "settings.vodidud.error.address", "settings.vodidud.error.runtime"},
      {"no runtime: the package has no version", unversionedPackage.path(), Launch::unavailable,
       "settings.vodidud.error.runtime", "settings.vodidud.error.address"},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.what);
    TemporaryDirectory home;
    // As `./dev run` starts it: the model service at an address nothing answers.
    auto composition = std::make_unique<ApplicationComposition>(testing::scratchCompositionInputs(example.package, home.path(), true));
    composition->run(composition->appModel()->start()).get();
    const auto launch = testing::settledLaunchState(*composition);
    ASSERT_EQ(launch.kind(), example.launch) << launch.plainText();

    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    auto content = makeSettingsPageContent(SettingsPage::vodidud, {.composition = composition.get(),
                                                                   .language = [] { return WayfernLanguage::english; },
                                                                   .interfaceLanguage = {},
                                                                   .navigation = nullptr,
                                                                   .permissions = nullptr,
                                                                   .globalShortcut = nullptr,
                                                                   .presentBugReport = {}});
    ASSERT_NE(content.widget, nullptr);
    gtk_window_set_child(window, content.widget);
    testing::settingsShow(window);
    EXPECT_TRUE(showsText(content.widget, settingsText(SettingsText{example.shownKey}, WayfernLanguage::english)));
    EXPECT_FALSE(showsText(content.widget, settingsText(SettingsText{example.hiddenKey}, WayfernLanguage::english)));
    gtk_window_destroy(window);
    content = {};
    EXPECT_EQ(composition->run(composition->appModel()->stopAgentRuntime()).get(), std::nullopt);
  }
}

}  // namespace
}  // namespace wayfern
