#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/shell/composition/application_composition.hpp"
#include "app/shell/composition/testing/composition_test_inputs.hpp"
#include "app/shell/settings_pages/settings_page_factory.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class SettingsPageObserversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gtk_init();
    window_ = GTK_WINDOW(gtk_window_new());
  }
  void TearDown() override { gtk_window_destroy(window_); }

  std::size_t launchStateObservers() {
    return composition_->run(composition_->appModel()->agentRuntimeLaunchStateObserverCount()).get();
  }
  // The registration and its removal run on the model's own thread: waits a while for `count`.
  bool observersBecome(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (launchStateObservers() != count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  foundation::testing::TemporaryDirectory home_;
  std::unique_ptr<ApplicationComposition> composition_ = std::make_unique<ApplicationComposition>(
      testing::scratchCompositionInputs(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), home_.path(), false));
  GtkWindow* window_ = nullptr;
};

TEST_F(SettingsPageObserversTest, ShowingAndLeavingAPageLeavesNoLaunchStateObserverBehind) {
  const SettingsPageContext context{.composition = composition_.get(),
                                    .language = [] { return WayfernLanguage::english; },
                                    .interfaceLanguage = {},
                                    .navigation = nullptr,
                                    .permissions = nullptr,
                                    .globalShortcut = nullptr,
                                    .presentBugReport = {}};
  const std::size_t before = launchStateObservers();
  for (const auto page : {SettingsPage::personalization, SettingsPage::skillsAndMcp}) {
    SCOPED_TRACE(foundation::caseName(page));
    for (int showing = 0; showing < 3; ++showing) {
      auto content = makeSettingsPageContent(page, context);
      ASSERT_NE(content.widget, nullptr) << "the composition gives the page its handle";
      gtk_window_set_child(window_, content.widget);
      ASSERT_TRUE(observersBecome(before + 1)) << "the page follows the launch state while shown";
      gtk_window_set_child(window_, nullptr);
      content = {};
      ASSERT_TRUE(observersBecome(before)) << "a left page leaves no observer";
    }
  }
}

}  // namespace
}  // namespace wayfern
