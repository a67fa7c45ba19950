// The recovery banner over the application model and the composed bus, whose child is the stand-in
// runtime, made to fail on start; GTK runs in this thread under Xvfb.
#include "app/conversation/recovery_view/agent_runtime_recovery_view.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "app/runtime_composition/testing/composition_fixture.hpp"
#include "app/home_settings/settings_presentation/system_locale.hpp"
#include "app/shell/model/app_model.hpp"
#include "app/shell/model/runtime_home_ownership.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class RecoveryIgnoredAppearance final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme) override {}
};

bool turnMainLoopUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
  return true;
}

class AgentRuntimeRecoveryViewTest : public testing::CompositionFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }

  ~AgentRuntimeRecoveryViewTest() override {
    if (window_) gtk_window_destroy(window_);
    view_.reset();
    if (model_) await(model_->stopAgentRuntime());
    bus_.reset();
  }

  void makeModel() {
    AgentRuntimeService service = composeAgentRuntime(inputs()).service;
    bus_ = service.bus();
    const auto main = boost::asio::make_strand(io_.get_executor());
    auto presentation = WayfernSettingsPresentationModel::create(
        main, WayfernSettingsAccess::unavailable({}), std::make_shared<RecoveryIgnoredAppearance>(),
        std::make_shared<EnvironmentSystemLocale>(platform::Environment::of({})));
    const auto home = this->home();
    model_ = AppModel::create(main,
                              {.agentRuntime = service,
                               .runtimeHomeOwnership =
                                   [home] {
                                     return isRuntimeHomeHeldElsewhere(
                                         home, MacOSProcessIdentityInspector(std::make_shared<testing::ChildrenOfThisProcess>()));
                                   },
                               .settingsPresentation = presentation},
                              {.clock = &clock_, .blockingExecutor = &blocking_, .reportAgentRuntimeFailure = {}});
  }

  void show(AgentRuntimeService runtime, AgentRuntimeRecoveryView::RecoveryRequestHandlerSource source) {
    view_ = std::make_unique<AgentRuntimeRecoveryView>(std::move(runtime), io_.get_executor(), std::move(source));
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_child(window_, view_->widget());
    gtk_window_present(window_);
  }

  bool shows(std::string_view key, bool retry, WayfernLanguage language = WayfernLanguage::english) const {
    const auto banner = view_->banner();
    return banner && banner->messageKey == key && banner->offersRetry == retry &&
           gtk_widget_get_visible(view_->retryButton()) == retry &&
           agentRuntimeRecoveryText(std::string(key), language) == gtk_label_get_text(GTK_LABEL(view_->messageLabel()));
  }

  std::shared_ptr<AppModel> model_;
  std::unique_ptr<AgentRuntimeRecoveryView> view_;
  GtkWindow* window_ = nullptr;
};

TEST_F(AgentRuntimeRecoveryViewTest, ARuntimeThatFailsToStartIsShownAndTheRetryStartsItAgain) {
  // The runtime exits on its handshake: every start fails.
  foundation::testing::writeTestFile(standInFile("scenario.json"), R"({"rules": [{"on": "request", "method": "initialize", "do": [{"op": "exit", "status": 3}]}]})");
  makeModel();
  auto model = model_;
  show(model_->agentRuntime(), [model]() -> boost::asio::awaitable<AgentRuntimeRecoveryView::RecoveryRequestHandler> {
    co_return co_await model->recoveryRequestHandler();
  });
  await(model_->start());
  ASSERT_TRUE(turnMainLoopUntil([&] { return shows("home.warning.runtime", true); }))
      << await(model_->agentRuntimeLaunchState()).plainText();
  EXPECT_TRUE(gtk_widget_get_sensitive(view_->retryButton()));
  EXPECT_EQ(await(model_->agentRuntimeLaunchState()).kind(), AgentRuntimeLaunchState::Case::failed);

  // The runtime works again; the retry starts it, and the banner goes once the bus says so.
  foundation::testing::writeTestFile(standInFile("scenario.json"), "{}");
  g_signal_emit_by_name(view_->retryButton(), "clicked");
  EXPECT_TRUE(view_->isRetrying());
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->retryButton())) << "disabled while the retry runs";
  ASSERT_TRUE(turnMainLoopUntil([&] { return !view_->isRetrying() && !view_->banner(); }));
  EXPECT_EQ(view_->availability()->kind(), AgentRuntimeWorkAvailability::Case::available);
  EXPECT_EQ(await(model_->agentRuntimeLaunchState()).kind(), AgentRuntimeLaunchState::Case::ready);
}

TEST_F(AgentRuntimeRecoveryViewTest, ARetryWithNothingToRecoverThroughShowsNotRunningAgain) {
  makeModel();
  show(model_->agentRuntime(), {});
  await(bus_->publishWorkAvailability(AgentRuntimeWorkAvailability::failed(VadedAppServerFailure::ownershipHeldByActiveApplication())));
  ASSERT_TRUE(turnMainLoopUntil([&] { return shows("home.warning.runtimeOwnedByAnotherApp", false); }));
  await(bus_->publishWorkAvailability(AgentRuntimeWorkAvailability::failed(VadedAppServerFailure::handshakeTimedOut())));
  ASSERT_TRUE(turnMainLoopUntil([&] { return shows("home.warning.runtime", true); }));
  view_->retry();
  ASSERT_TRUE(turnMainLoopUntil([&] { return !view_->isRetrying(); }));
  EXPECT_EQ(view_->availability(), AgentRuntimeWorkAvailability::failed(VadedAppServerFailure::notRunning()));
  EXPECT_TRUE(shows("home.warning.runtime", true));
  await(bus_->publishWorkAvailability(AgentRuntimeWorkAvailability::starting()));
  ASSERT_TRUE(turnMainLoopUntil([&] { return !view_->banner(); })) << "a starting runtime shows nothing";
}

// The banner speaks the interface language, and changes with it while it is shown.
TEST_F(AgentRuntimeRecoveryViewTest, TheBannerIsWordedInTheInterfaceLanguage) {
  makeModel();
  show(model_->agentRuntime(), {});
  view_->setLanguage(WayfernLanguage::arabic);
  await(bus_->publishWorkAvailability(AgentRuntimeWorkAvailability::failed(VadedAppServerFailure::handshakeTimedOut())));
  ASSERT_TRUE(turnMainLoopUntil([&] { return shows("home.warning.runtime", true, WayfernLanguage::arabic); }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view_->messageLabel())), "توقّف الوكيل عن العمل. حاول تشغيله مجددًا.");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(view_->retryButton())), "إعادة المحاولة");
  view_->setLanguage(WayfernLanguage::hebrew);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(view_->retryButton())), "נסה שוב");
  EXPECT_TRUE(shows("home.warning.runtime", true, WayfernLanguage::hebrew));
  // A language without words of its own shows English.
  view_->setLanguage(WayfernLanguage::japanese);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view_->messageLabel())), "The agent stopped working. Try starting it again.");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(view_->retryButton())), "Retry");
}

TEST_F(AgentRuntimeRecoveryViewTest, AnUncomposedRuntimeShowsTheWarningWithoutRetry) {
  show(AgentRuntimeService{AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()}, {});
  EXPECT_TRUE(shows("home.warning.runtime", false));
  view_->retry();
  EXPECT_FALSE(view_->isRetrying());
}

}  // namespace
}  // namespace wayfern
