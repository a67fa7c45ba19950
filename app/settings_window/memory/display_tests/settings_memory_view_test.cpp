// The memory page in a real window under a virtual display, over the real memory settings handle, the
// real bus and the stand-in runtime over real pipes, clicked by X input: the loading, load-failure and
// settings cards, a switch flipped with what it writes and its pending state, an update failure and its
// refresh, the reset behind its confirmation; pictures in light, dark and right to left.
#include "app/settings_window/memory/settings_memory_view.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/memory/settings_memory_failure_text.hpp"
#include "app/settings_window/memory/testing/settings_memory_test_page.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"
#include "app/settings_window/window/testing/settings_page_window.hpp"

namespace wayfern::testing {
namespace {

bool memoryDark() { return std::getenv("GTK_THEME") != nullptr; }
std::string memoryPicture(const std::string& name) { return name + (memoryDark() ? "-dark.png" : "-light.png"); }
bool memoryVisible(GtkWidget* widget) { return gtk_widget_get_visible(widget) && gtk_widget_get_mapped(widget); }

class SettingsMemoryViewTest : public RunningBusFixture {
 protected:
  void SetUp() override {
    gtk_init();
    SettingsStyleSheet::apply();
  }
  void TearDown() override {
    view_.reset();
    if (window_) gtk_window_destroy(window_);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
  }
  // The bus stops first, so that every request still waiting ends while the main loop runs.
  ~SettingsMemoryViewTest() override {
    if (bus_) await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    settingsRunFor(std::chrono::milliseconds(50));
    page_.reset();
    handle_.reset();
    settingsRunFor(std::chrono::milliseconds(50));
    bus_.reset();
  }

  // Composes the bus with `scenario`, starts the runtime and opens the page as shown with it ready.
  void openReady(std::string_view scenario, WayfernLanguage language = WayfernLanguage::english) {
    compose(scenario);
    const auto identity = start();
    open(AgentRuntimeLaunchState::ready(identity), language);
  }
  void open(AgentRuntimeLaunchState launchState, WayfernLanguage language = WayfernLanguage::english) {
    auto made = settingsMemoryTestPage(GLibMainContextExecutor{}, bus_, home(), clock_, blocking_, std::move(launchState), opened_);
    handle_ = std::move(made.handle);
    page_ = std::move(made.page);
    view_ = std::make_unique<SettingsMemoryView>(page_, GLibMainContextExecutor{}, language);
    gtk_widget_add_css_class(view_->widget(), "settings-canvas");
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 760, 980);
    gtk_window_set_child(window_, view_->widget());
    settingsShow(window_);
  }

  // Runs the main loop until `condition` holds; it may read the stand-in's files, which change without
  // the loop hearing of it, so the loop looks again every 10 ms.
  void runUntil(const std::function<bool()>& condition) {
    const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    const bool held = settingsRunUntil(condition, std::chrono::seconds(20));
    g_source_remove(tick);
    ASSERT_TRUE(held) << "the page did not get there";
    settingsRunFor(std::chrono::milliseconds(100));
  }
  void untilSettingsShow() {
    runUntil([&] { return memoryVisible(view_->settingsCard()) && handle_->phase().kind == AgentMemorySettingsPhase::Kind::ready; });
  }
  // Has the stand-in answer what it holds: a request of another client that a rule makes release it.
  void releaseHeld() {
    const auto other = openChannel(AgentRuntimeDeliveryScope::runtime());
    (void)await(bus_->executeCommand(AgentRuntimeMethod::memoryReset, VadedJSONObject{}, other->id(), std::nullopt,
                                     deadlineIn(30s), std::nullopt));
  }
  bool active(GtkWidget* control) const { return gtk_switch_get_active(GTK_SWITCH(control)); }

  std::shared_ptr<AgentMemorySettingsHandle> handle_;
  std::shared_ptr<SettingsMemoryPage> page_;
  std::unique_ptr<SettingsMemoryView> view_;
  std::vector<std::string> opened_;
  GtkWindow* window_ = nullptr;
};

TEST_F(SettingsMemoryViewTest, TheLoadingCardThenTheLoadFailureThenTheSettingsOnceRefreshed) {
  openReady(R"({"configuration": {}, "rules": [
    {"on": "request", "method": "config/read", "times": 1, "do": [{"op": "hold", "label": "read"}]},
    {"on": "request", "method": "memory/reset", "times": 1,
     "do": [{"op": "release", "label": "read", "error": {"code": -32603, "message": "busy"}}]}]})");
  runUntil([&] { return standInReceivedCount(R"("method":"config/read")") == 1; });
  EXPECT_TRUE(memoryVisible(view_->loadingCard()));
  EXPECT_FALSE(memoryVisible(view_->settingsCard()));
  EXPECT_FALSE(memoryVisible(view_->loadFailureCard()));
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), memoryPicture("settings-memory-loading"));

  releaseHeld();
  runUntil([&] { return memoryVisible(view_->loadFailureCard()); });
  EXPECT_FALSE(memoryVisible(view_->loadingCard()));
  EXPECT_TRUE(gtk_widget_get_sensitive(view_->loadFailureRefresh()));
  EXPECT_NE(settingsFindLabel(view_->loadFailureCard(), "The memory settings could not be loaded."), nullptr);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), memoryPicture("settings-memory-load-failed"));

  settingsClick(view_->loadFailureRefresh());
  untilSettingsShow();
  EXPECT_FALSE(memoryVisible(view_->loadFailureCard()));
  EXPECT_TRUE(active(view_->memoriesSwitch()));
  EXPECT_TRUE(active(view_->externalContextSwitch()));
  EXPECT_TRUE(gtk_widget_get_sensitive(view_->resetButton()));
  EXPECT_FALSE(memoryVisible(view_->updateFailureCard()));
  EXPECT_EQ(standInReceivedCount(R"("method":"config/read")"), 2);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), memoryPicture("settings-memory-loaded"));
}

TEST_F(SettingsMemoryViewTest, ARuntimeNotYetRunningShowsNoMemorySectionUntilItIsReady) {
  compose(R"({"configuration": {}})");
  open(AgentRuntimeLaunchState::starting());
  runUntil([&] { return handle_->phase().kind == AgentMemorySettingsPhase::Kind::failed; });
  EXPECT_FALSE(memoryVisible(view_->loadingCard()));
  EXPECT_FALSE(memoryVisible(view_->loadFailureCard()));
  EXPECT_FALSE(memoryVisible(view_->settingsCard()));
  EXPECT_TRUE(memoryVisible(view_->instructions().widget())) << "the instructions show whatever the runtime does";

  page_->setAgentRuntimeLaunchState(AgentRuntimeLaunchState::ready(start()));
  untilSettingsShow();
}

TEST_F(SettingsMemoryViewTest, AFlippedSwitchWritesItsKeyShowsItsProgressAndMovesOnceTheSettingsHoldIt) {
  openReady(R"({"configuration": {}, "rules": [
    {"on": "request", "method": "config/batchWrite", "times": 1, "do": [{"op": "hold", "label": "write"}]},
    {"on": "request", "method": "memory/reset", "times": 1,
     "do": [{"op": "release", "label": "write", "error": {"code": -32603, "message": "busy"}}]}]})");
  untilSettingsShow();

  // The first change is held: its row shows the progress, every control waits, the switch keeps its value.
  settingsClick(view_->externalContextSwitch());
  runUntil([&] { return standInReceivedCount(R"("method":"config/batchWrite")") == 1; });
  EXPECT_TRUE(standInReceived(R"({"keyPath":"memories.disable_on_external_context","mergeStrategy":"replace","value":true})"));
  EXPECT_TRUE(active(view_->externalContextSwitch())) << "the snapshot still says allowed";
  EXPECT_TRUE(memoryVisible(view_->progressOf(AgentMemorySettingsOperation::externalContext)));
  EXPECT_FALSE(memoryVisible(view_->progressOf(AgentMemorySettingsOperation::enabled)));
  for (GtkWidget* control : {view_->memoriesSwitch(), view_->externalContextSwitch(), view_->resetButton()}) {
    EXPECT_FALSE(gtk_widget_get_sensitive(control));
  }
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), memoryPicture("settings-memory-pending"));

  // It fails: the update-failure card with its refresh, which clears it.
  releaseHeld();
  runUntil([&] { return memoryVisible(view_->updateFailureCard()) && !handle_->pendingOperation(); });
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(view_->updateFailureMessage())),
               "The change could not be saved. Refresh to see the current settings.");
  EXPECT_TRUE(active(view_->externalContextSwitch()));
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), memoryPicture("settings-memory-update-failed"));
  settingsClick(view_->updateFailureRefresh());
  runUntil([&] { return !memoryVisible(view_->updateFailureCard()); });
  untilSettingsShow();

  // The next change goes through: the switch moves with the snapshot that holds it.
  settingsClick(view_->memoriesSwitch());
  runUntil([&] { return !active(view_->memoriesSwitch()); });
  EXPECT_TRUE(standInReceived(R"({"keyPath":"features.memories","mergeStrategy":"replace","value":false})"));
  runUntil([&] { return !handle_->pendingOperation(); });
  EXPECT_FALSE(memoryVisible(view_->updateFailureCard()))
      << gtk_label_get_text(GTK_LABEL(view_->updateFailureMessage())) << " "
      << (handle_->operationFailure() ? settingsMemoryFailureText(*handle_->operationFailure()) : "");
  EXPECT_TRUE(gtk_widget_get_sensitive(view_->memoriesSwitch()));
}

TEST_F(SettingsMemoryViewTest, ResetAsksFirstCancelSendsNothingAndAConfirmedResetShowsItsResult) {
  openReady(R"({"configuration": {}})");
  untilSettingsShow();
  settingsClick(view_->resetButton());
  runUntil([&] { return view_->resetConfirmation() && gtk_widget_get_mapped(GTK_WIDGET(view_->resetConfirmation()->window())); });
  GtkWindow* alert = view_->resetConfirmation()->window();
  EXPECT_EQ(gtk_window_get_transient_for(alert), window_);
  EXPECT_NE(settingsFindLabel(GTK_WIDGET(alert), "Reset all memories?"), nullptr);
  platform::testing::saveWidgetPicture(GTK_WIDGET(alert), memoryPicture("settings-memory-reset-confirmation"));
  settingsClick(view_->resetConfirmation()->cancelButton());
  runUntil([&] { return view_->resetConfirmation() == nullptr; });
  EXPECT_EQ(standInReceivedCount(R"("method":"memory/reset")"), 0);

  settingsClick(view_->resetButton());
  runUntil([&] { return view_->resetConfirmation() && gtk_widget_get_mapped(GTK_WIDGET(view_->resetConfirmation()->window())); });
  settingsClick(view_->resetConfirmation()->confirmButton());
  runUntil([&] { return memoryVisible(view_->resetSucceededCard()); });
  EXPECT_EQ(standInReceivedCount(R"("method":"memory/reset")"), 1);
  EXPECT_EQ(view_->resetConfirmation(), nullptr);
  EXPECT_FALSE(memoryVisible(view_->resetFailureCard()));
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), memoryPicture("settings-memory-reset-succeeded"));
}

// Gives a window the X input focus, as a person switching back to it does.
void memoryFocus(GtkWindow* window) {
  const auto id = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))));
  const std::string command = "/usr/bin/xdotool windowfocus --sync " + id;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(SettingsMemoryViewTest, ComingBackToTheWindowRereadsTheInstructionsAndTheSettings) {
  openReady(R"({"configuration": {}})");
  untilSettingsShow();
  memoryFocus(window_);
  runUntil([&] { return gtk_window_is_active(window_); });
  const int reads = standInReceivedCount(R"("method":"config/read")");
  writeTestFile(home() / "AGENTS.md", "Changed elsewhere.");

  GtkWindow* other = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(other, 200, 100);
  settingsShow(other);
  memoryFocus(other);
  runUntil([&] { return !gtk_window_is_active(window_); });
  EXPECT_EQ(standInReceivedCount(R"("method":"config/read")"), reads) << "leaving reads nothing";
  memoryFocus(window_);
  runUntil([&] {
    return standInReceivedCount(R"("method":"config/read")") == reads + 1 && handle_->instructions().draft() == "Changed elsewhere.";
  });
  gtk_window_destroy(other);
}

TEST_F(SettingsMemoryViewTest, InTheSettingsWindowThePageShowsUnderItsTitleAndEndsWhenAnotherPageIsChosen) {
  compose(R"({"configuration": {}})");
  const auto identity = start();
  open(AgentRuntimeLaunchState::ready(identity));
  gtk_window_set_child(window_, nullptr);
  view_.reset();

  SettingsNavigationState navigation;
  std::weak_ptr<SettingsMemoryView> shownView;
  const auto root = settingsRootShowingPage(navigation, SettingsPage::personalization, [&] {
    auto view = std::make_shared<SettingsMemoryView>(page_, GLibMainContextExecutor{}, WayfernLanguage::english);
    shownView = view;
    return SettingsPageContent{view->widget(), view};
  });
  gtk_window_set_default_size(window_, 1024, 900);
  gtk_window_set_child(window_, root->widget());
  runUntil([&] {
    const auto view = shownView.lock();
    return view && memoryVisible(view->settingsCard()) && handle_->phase().kind == AgentMemorySettingsPhase::Kind::ready;
  });
  EXPECT_NE(settingsFindLabel(root->detail(), "Personalization"), nullptr);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), memoryPicture("settings-personalization-window"));

  settingsClick(root->sidebarRow(SettingsPage::general));
  runUntil([&] { return shownView.expired(); });
  const int reads = standInReceivedCount(R"("method":"config/read")");
  settingsClick(root->sidebarRow(SettingsPage::personalization));
  runUntil([&] { return standInReceivedCount(R"("method":"config/read")") == reads + 1 && !shownView.expired(); });
  gtk_window_set_child(window_, nullptr);
}

TEST_F(SettingsMemoryViewTest, TheHelpLinkOpensTheMemoriesPage) {
  openReady(R"({"configuration": {}})");
  settingsClick(view_->helpLink());
  runUntil([&] { return !opened_.empty(); });
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://docs.test/docs/customization/memories"}));
}

TEST_F(SettingsMemoryViewTest, RightToLeftTheSwitchesSitAtTheLeftOfTheirTitles) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  openReady(R"({"configuration": {}})", WayfernLanguage::arabic);
  untilSettingsShow();
  GtkWidget* title = settingsFindLabel(view_->settingsCard(), "الذكريات");
  ASSERT_NE(title, nullptr);
  EXPECT_LT(settingsBounds(view_->memoriesSwitch(), view_->settingsCard()).origin.x,
            settingsBounds(title, view_->settingsCard()).origin.x);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window_), memoryPicture("settings-memory-arabic"));
}

}  // namespace
}  // namespace wayfern::testing
