// The status item's recent conversations from the home view model over the real bus and the stand-in
// runtime, read by a host on a private session bus.
#include "app/shell/application/menu_bar_controller.hpp"

#include <gio/gio.h>

#include <algorithm>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/home_settings/mascot_preferences/mascot_preferences_test_fixture.hpp"
#include "app/home_settings/permission_guide/application/system_permission_requests.hpp"
#include "app/home_settings/settings_presentation/system_locale.hpp"
#include "app/shell/model/app_model_user_actions.hpp"
#include "app/shell/status_menu/wayfern_menu_bar_menu.hpp"
#include "foundation/testing/death_test_folders.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/status_notifier/testing/status_menu_test_host.hpp"
#include "platform/status_notifier/testing/status_notifier_test_bus.hpp"

namespace wayfern {
namespace {

class MenuBarControllerRecentTest : public testing::HomeViewModelFixture {
 protected:
  // `adjust` adds the sources a test needs beyond the launch state and the recent conversations.
  std::unique_ptr<WayfernMenuBarController> makeController(
      AgentRuntimeLaunchState::Case launch, const std::function<void(WayfernMenuBarController::Sources&)>& adjust = {}) {
    foundation::testing::writeTestFile(icons_.path() / "WayfernMenuBarIcon.svg", "<svg/>");
    foundation::testing::writeTestFile(icons_.path() / "corvy.svg", "<svg/>");
    launch_ = launch;
    WayfernMenuBarController::Sources sources{
        .newTask = {},
        .quit = {},
        .launchState = [this] {
          return launch_ == AgentRuntimeLaunchState::Case::ready ? AgentRuntimeLaunchState::ready(identity_.value())
                                                                 : AgentRuntimeLaunchState::starting();
        },
        .startRuntimeIfIdle = [this] { ++runtimeStarts_; },
        .recent = model_,
        .selectRecentThread = {}};
    if (adjust) adjust(sources);
    return std::make_unique<WayfernMenuBarController>(WayfernMenuBarPresentationActions{}, std::move(sources),
                                                      icons_.path());
  }
  // A command to the stand-in runtime, answered on a runtime channel of the test's own.
  std::future<AgentRuntimeBus::CommandResult> runtimeCommand(AgentRuntimeMethod method, const std::string& params) {
    if (!runtimeChannel_) runtimeChannel_ = openChannel(AgentRuntimeDeliveryScope::runtime());
    return launch(bus_->executeCommand(method, testing::jsonValue(params), (*runtimeChannel_)->id(), std::nullopt,
                                       deadlineIn(std::chrono::seconds(30)), std::nullopt));
  }
  // Runs the model's main thread and the default main context, where the status item answers, until
  // `condition` holds.
  bool serveUntil(const std::function<bool()>& condition) {
    return main_.runUntil(
        [&] {
          while (g_main_context_iteration(nullptr, FALSE)) {
          }
          return condition();
        },
        std::chrono::milliseconds(1), std::chrono::seconds(60));
  }
  std::string openMenu(WayfernMenuBarController& controller) {
    EXPECT_TRUE(controller.start(application_));
    const auto name = watcher_.registered().at(0);
    host_.callMenu(name, "AboutToShow", g_variant_new("(i)", 0));
    return name;
  }

  platform::testing::PrivateSessionBus sessionBus_;
  platform::testing::TestWatcher watcher_{sessionBus_};
  GDBusConnection* application_ = sessionBus_.connect();
  platform::testing::StatusNotifierTestHost host_{sessionBus_};
  foundation::testing::TemporaryDirectory icons_;
  AgentRuntimeLaunchState::Case launch_ = AgentRuntimeLaunchState::Case::ready;
  std::optional<AgentRuntimeBus::Channel> runtimeChannel_;
  int runtimeStarts_ = 0;
};

TEST_F(MenuBarControllerRecentTest, OpeningTheMenuLoadsTheRecentThreadsWhileTheRuntimeIsReadyAndListsTheNewestFive) {
  startWith(testing::numberedThreads(8));
  auto controller = makeController(AgentRuntimeLaunchState::Case::ready);
  const auto name = openMenu(*controller);
  ASSERT_TRUE(runUntil([&] { return model_->recentState().kind == HomeThreadCollectionState::Case::ready; }));
  const auto layout = host_.menuLayout(name);
  SCOPED_TRACE(layout);
  EXPECT_EQ(model_->recentThreads().size(), 6u);
  for (int thread = 1; thread <= 5; ++thread) EXPECT_NE(layout.find(fmt::format("'Thread {}'", thread)), std::string::npos);
  EXPECT_EQ(layout.find("'Thread 6'"), std::string::npos);
  controller->stop();
  controller.reset();
  g_object_unref(application_);
}

// The model follows the runtime's list changes once its recent conversations are loaded: a later
// opening shows them as they are and asks the runtime nothing.
TEST_F(MenuBarControllerRecentTest, OpeningTheMenuAgainShowsTheLoadedListWithoutListingAgain) {
  startWith(testing::numberedThreads(3));
  auto controller = makeController(AgentRuntimeLaunchState::Case::ready);
  const auto name = openMenu(*controller);
  ASSERT_TRUE(serveUntil([&] { return model_->recentState().kind == HomeThreadCollectionState::Case::ready; }));
  const int listed = standInReceivedCount("thread/list");
  ASSERT_GE(listed, 1);
  for (int opening = 0; opening < 3; ++opening) host_.callMenu(name, "AboutToShow", g_variant_new("(i)", 0));
  runFor(std::chrono::milliseconds(300));
  EXPECT_EQ(standInReceivedCount("thread/list"), listed);
  EXPECT_NE(host_.menuLayout(name).find("'Thread 3'"), std::string::npos);
  controller->stop();
  controller.reset();
  g_object_unref(application_);
}

// The launch makes the one controller of the process's status item; a second is a launch composed twice.
// No runtime is started here, so the controllers see it starting (a ready one names the runtime's process).
TEST_F(MenuBarControllerRecentTest, ASecondControllerBesideTheFirstStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto controller = makeController(AgentRuntimeLaunchState::Case::starting);
  {
    const foundation::testing::DeathTestFolders childFolders;
    EXPECT_DEATH(makeController(AgentRuntimeLaunchState::Case::starting),
                 "contract violation: the application has one menu-bar controller; a second one was made");
  }
  controller.reset();
  EXPECT_NE(makeController(AgentRuntimeLaunchState::Case::starting), nullptr) << "the first one's end freed the place";
}

TEST_F(MenuBarControllerRecentTest, WhileTheRuntimeIsNotReadyOpeningTheMenuLoadsNothing) {
  startWith(testing::numberedThreads(3));
  auto controller = makeController(AgentRuntimeLaunchState::Case::starting);
  openMenu(*controller);
  runFor(std::chrono::milliseconds(300));
  EXPECT_EQ(model_->recentState().kind, HomeThreadCollectionState::Case::idle);
  EXPECT_EQ(standInReceivedCount("thread/list"), 0);
  controller->stop();
  controller.reset();
  g_object_unref(application_);
}

// Two conversations of one title: once the first is archived, a click on the item a panel still shows
// for it selects nothing, not the other conversation of that title.
TEST_F(MenuBarControllerRecentTest, AClickOnAConversationNoLongerListedSelectsNoOtherOfTheSameTitle) {
  startWith({{"t-001", "Same title", 2}, {"t-002", "Same title", 1}});
  model_->startHistoryChangeObservation();
  std::vector<std::string> chosen;
  auto controller = makeController(AgentRuntimeLaunchState::Case::ready, [&](WayfernMenuBarController::Sources& sources) {
    sources.selectRecentThread = [&](const ConversationHistorySummary& summary) { chosen.push_back(summary.id.rawValue()); };
  });
  const auto name = openMenu(*controller);
  ASSERT_TRUE(serveUntil([&] { return model_->recentThreads().size() == 2; }));
  const auto shown = host_.entriesLabelled(name, "Same title");
  ASSERT_EQ(shown.size(), 2u);

  auto archived = runtimeCommand(AgentRuntimeMethod::threadArchive, R"({"threadId": "t-001"})");
  ASSERT_TRUE(serveUntil([&] {
    return model_->recentThreads().size() == 1 && archived.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  EXPECT_TRUE(archived.get());
  host_.click(name, shown[0]);
  EXPECT_EQ(chosen, std::vector<std::string>{});
  host_.click(name, shown[1]);
  EXPECT_EQ(chosen, std::vector<std::string>{"t-002"});
  controller->stop();
  controller.reset();
  g_object_unref(application_);
}

// A panel opens the menu over and over for a while as conversations start, are renamed and archived on the
// stand-in runtime and the account signs in and out: every item it is given is the layout's, in step with
// the layout's revision, and a click runs the entry the panel showed.
TEST_F(MenuBarControllerRecentTest,
       AHostOpeningTheMenuWhileConversationsAndTheAccountChangeIsGivenItemsInStepWithTheLayout) {
  constexpr int kRenames = 60;
  std::vector<std::string> renames;
  for (int rename = 1; rename <= kRenames; ++rename) {
    renames.push_back(fmt::format(R"({{"on": "request", "method": "thread/read", "times": 1, "do": [{{"op": "notify", )"
                                  R"("method": "thread/name/updated", "params": {{"threadId": "t-{:03}", )"
                                  R"("threadName": "Renamed {}"}}}}]}})",
                                  (rename - 1) % 4 + 1, rename));
  }
  startWith(testing::numberedThreads(4), renames);
  model_->startHistoryChangeObservation();
  const CorvaneSignInAttemptID attempt{foundation::Uuid::random()};
  const CorvaneUserProfile ada{.id = "u1", .email = "ada@example.com", .phone = "", .avatarURL = "", .registerType = "",
                               .nickname = "Ada"};
  const std::vector<CorvaneAccountState> accountStates{CorvaneAccountState::SignedOut{},
                                                       CorvaneAccountState::SigningIn{attempt, std::nullopt},
                                                       CorvaneAccountState::Ready{CorvaneAccountSnapshot{ada, {}, {}}}};
  std::size_t accountState = 0;
  std::vector<std::string> chosen;
  auto controller = makeController(AgentRuntimeLaunchState::Case::ready, [&](WayfernMenuBarController::Sources& sources) {
    sources.account.state = [&] { return WayfernMenuBarMenuState::Account{true, accountStates[accountState % 3], false}; };
    sources.selectRecentThread = [&](const ConversationHistorySummary& summary) { chosen.push_back(summary.id.rawValue()); };
  });
  ASSERT_TRUE(controller->start(application_));
  platform::testing::StatusMenuTestHost host(sessionBus_, watcher_.registered().at(0), [](std::string_view label) {
    return label.starts_with("Thread ") || label.starts_with("Renamed ");
  });
  ASSERT_TRUE(serveUntil([&] { return model_->recentState().kind == HomeThreadCollectionState::Case::ready; }));

  // A change every 15 ms, the runtime's commands one at a time: a conversation started, one renamed, one
  // archived, the account's next state.
  std::optional<std::future<AgentRuntimeBus::CommandResult>> command;
  const auto send = [&](AgentRuntimeMethod method, const std::string& params) { command = runtimeCommand(method, params); };
  int changes = 0;
  auto nextChange = std::chrono::steady_clock::now();
  const bool opened = serveUntil([&] {
    if (std::chrono::steady_clock::now() < nextChange) return false;
    if (command) {
      if (command->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
      const auto answered = command->get();
      EXPECT_TRUE(answered) << answered.error().diagnosticCode();
      command.reset();
    }
    nextChange = std::chrono::steady_clock::now() + std::chrono::milliseconds(15);
    switch (changes++ % 4) {
      case 0: send(AgentRuntimeMethod::threadStart, R"({"cwd": "/home/user"})"); break;
      case 1: send(AgentRuntimeMethod::threadRead, R"({"threadId": "t-001"})"); break;
      case 2:
        // The oldest listed, so that the renamed ones stay.
        if (!model_->recentThreads().empty()) {
          send(AgentRuntimeMethod::threadArchive,
               fmt::format(R"({{"threadId": "{}"}})", model_->recentThreads().back().id.rawValue()));
        }
        break;
      case 3:
        ++accountState;
        controller->refreshMenu();
        break;
    }
    return changes >= 4 * kRenames && host.openings() >= 150;
  });
  const auto report = host.finish([&](const auto& condition) { return serveUntil(condition); });
  EXPECT_TRUE(opened) << "the host opened the menu " << report.openings << " times";
  EXPECT_EQ(report.faults, std::vector<std::string>{}) << report.faultCount << " faults";
  EXPECT_GT(report.revisions.size(), 20u) << "the menu hardly changed while the host read it";
  // The threads clicked, by the titles they had: "Thread k" is t-00k until its rename "Renamed n".
  std::vector<std::string> clicked;
  for (const auto& title : report.clicked) {
    const int number = std::stoi(title.substr(title.find(' ') + 1));
    clicked.push_back(fmt::format("t-{:03}", title.starts_with("Thread ") ? number : (number - 1) % 4 + 1));
  }
  auto next = clicked.begin();
  for (const auto& thread : chosen) {
    next = std::find(next, clicked.end(), thread);
    ASSERT_NE(next, clicked.end()) << "the menu selected " << thread << ", which was not clicked then";
    ++next;
  }
  EXPECT_FALSE(chosen.empty());
  controller->stop();
  controller.reset();
  g_object_unref(application_);
}

// The item's icon as a host reads it, decided afresh from the application's inputs: the permission state,
// and the mascot while its presentation exists.
class MenuBarControllerIconTest : public ::testing::Test {
 protected:
  MenuBarControllerIconTest() {
    foundation::testing::writeTestFile(icons_.path() / "WayfernMenuBarIcon.svg", "<svg/>");
    foundation::testing::writeTestFile(icons_.path() / "corvy.svg", "<svg/>");
  }
  ~MenuBarControllerIconTest() override { g_object_unref(application_); }

  platform::testing::PrivateSessionBus sessionBus_;
  platform::testing::TestWatcher watcher_{sessionBus_};
  GDBusConnection* application_ = sessionBus_.connect();
  platform::testing::StatusNotifierTestHost host_{sessionBus_};
  foundation::testing::TemporaryDirectory icons_;
};

TEST_F(MenuBarControllerIconTest, TheItemShowsTheMascotExactlyWhileItsFigureIsNotOnScreenWhateverThePermissions) {
  using Visibility = MascotConditionalVisibility;
  using Authorization = SystemPermissionAuthorization;
  const MenuBarStatusItemIconInputs::MascotCoordinator corvy{Visibility::visible{},
                                                             MascotAppearanceID::make("corvy").value()};
  struct Case {
    const char* name;
    std::optional<Visibility> mascot;  // absent: no mascot presentation, as in this build
    bool preferenceVisible;
    std::optional<SystemPermissionSnapshot> permissions;
    const char* icon;
  };
  const SystemPermissionSnapshot nothing{Authorization::notGranted, Authorization::notGranted};
  const SystemPermissionSnapshot both{Authorization::granted, Authorization::granted};
  const SystemPermissionSnapshot accessibilityOnly{Authorization::granted, Authorization::notGranted};
  const Case cases[] = {
      {"no mascot presentation, nothing granted", std::nullopt, true, nothing, "WayfernMenuBarIcon"},
      {"no mascot presentation, Accessibility only", std::nullopt, true, accessibilityOnly, "WayfernMenuBarIcon"},
      {"no mascot presentation, both granted", std::nullopt, false, both, "WayfernMenuBarIcon"},
      {"no permission state yet", std::nullopt, true, std::nullopt, "WayfernMenuBarIcon"},
      {"figure on screen", Visibility::visible{}, true, both, "WayfernMenuBarIcon"},
      {"figure hidden in a full-screen window", Visibility::hidden{MascotConditionalHiddenReason::fullscreen}, true, nothing,
       "corvy"},
      {"figure hidden by the preference", Visibility::visible{}, false, both, "corvy"},
  };
  MenuBarStatusItemIconInputs inputs;
  WayfernMenuBarController controller(WayfernMenuBarPresentationActions{},
                                      WayfernMenuBarController::Sources{.newTask = {},
                                                                        .quit = {},
                                                                        .launchState = {},
                                                                        .startRuntimeIfIdle = {},
                                                                        .recent = nullptr,
                                                                        .selectRecentThread = {},
                                                                        .icon = {.inputs = [&] { return inputs; }}},
                                      icons_.path());
  ASSERT_TRUE(controller.start(application_));
  const auto name = watcher_.registered().at(0);
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    inputs = {.mascot = std::nullopt, .mascotPreferenceVisible = testCase.preferenceVisible,
              .permissions = testCase.permissions};
    if (testCase.mascot) inputs.mascot = {{*testCase.mascot, corvy.selectedAppearance}};
    controller.refreshStatusItemIcon();
    EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "IconName"), testCase.icon);
  }
  controller.stop();
}

// The launch hints point the person at the item, so they follow its icon only while the item is in a status
// area: not before its start, not on a desktop that shows no status items, not after its stop.
TEST(MenuBarControllerHintsTest, TheIconsObservationsArePassedOnOnlyWhileTheItemIsInstalled) {
  for (const bool statusArea : {true, false}) {
    SCOPED_TRACE(statusArea ? "a desktop with a status area" : "a desktop without one");
    platform::testing::PrivateSessionBus sessionBus;
    std::optional<platform::testing::TestWatcher> watcher;
    if (statusArea) watcher.emplace(sessionBus);
    GDBusConnection* connection = sessionBus.connect();
    foundation::testing::TemporaryDirectory icons;
    foundation::testing::writeTestFile(icons.path() / "WayfernMenuBarIcon.svg", "<svg/>");
    std::vector<MenuBarStatusItemIconContent> observed;
    WayfernMenuBarController::Sources sources;
    sources.icon.observed = [&](const MenuBarStatusItemIconObservation& seen) { observed.push_back(seen.content); };
    {
      WayfernMenuBarController controller(WayfernMenuBarPresentationActions{}, std::move(sources), icons.path());
      controller.refreshStatusItemIcon();
      EXPECT_TRUE(observed.empty()) << "told before the start";
      EXPECT_EQ(controller.start(connection), statusArea);
      controller.refreshStatusItemIcon();
      const auto whileInstalled = statusArea ? std::vector<MenuBarStatusItemIconContent>(
                                                   2, MenuBarStatusItemIconContent{MenuBarStatusItemIconContent::Application{}})
                                             : std::vector<MenuBarStatusItemIconContent>{};
      EXPECT_EQ(observed, whileInstalled);
      controller.stop();
      controller.refreshStatusItemIcon();
      EXPECT_EQ(observed, whileInstalled) << "told after the stop";
    }
    g_object_unref(connection);
  }
}

// A host's click on the one entry labelled `label`, and what it started on this thread run.
void clickEntryLabelled(platform::testing::StatusNotifierTestHost& host, const std::string& name,
                        const std::string& label) {
  const auto ids = host.entriesLabelled(name, label);
  ASSERT_EQ(ids.size(), 1u) << label;
  host.click(name, ids[0]);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Trust as the test sets it; the reading itself has its own tests.
class GrantedPermissionProbe final : public SystemPermissionProbe {
 public:
  SystemPermissionSnapshot read() override {
    return {SystemPermissionAuthorization::granted, SystemPermissionAuthorization::granted};
  }
};

// The status item wired to the application model's actions as the application wires it, clicked by a host
// on a private session bus; the companion's controller records what reaches it, the mascot's visibility is
// the real preference over a settings file.
class MenuBarCompanionEntryTest : public testing::MascotPreferencesFixture {
 protected:
  MenuBarCompanionEntryTest() {
    foundation::testing::writeTestFile(icons_.path() / "WayfernMenuBarIcon.svg", "<svg/>");
    foundation::testing::writeTestFile(icons_.path() / "corvy.svg", "<svg/>");
    visibility_ = MascotVisibilityPreferenceModel::create(io_.get_executor(), settingsAccess(), {});
    visibility_->startObserving();
    actions_ = AppModelUserActions::create(
        {.permissions = &store_,
         .probe = &probe_,
         .openHomeWindow = {},
         .mascotVisibility = visibility_,
         .modelExecutor = io_.get_executor(),
         .settingsPresentation = WayfernSettingsPresentationModel::create(
             io_.get_executor(), WayfernSettingsAccess::unavailable({}), std::make_shared<PlainAppearance>(),
             std::make_shared<EnvironmentSystemLocale>(platform::Environment::of({}))),
         .monitoredShortcut = {},
         .confirmMascotHide = [this](std::optional<WayfernGlobalShortcut>, std::optional<std::string>, WayfernLanguage,
                                     std::function<void(bool)>) { calls_.push_back("hide question"); },
         .mainExecutor = io_.get_executor()});
    const auto record = [this](std::string call) { return [this, call] { calls_.push_back(call); }; };
    actions_->setCompanionMascotToggle({.toggleFromMascot = record("toggle from the mascot"),
                                        .toggleCompanion = [this](std::function<void()>) { calls_.push_back("toggle"); },
                                        .startNewTask = record("new task"),
                                        .startNewTaskFromMenuBar = record("new task from the menu bar"),
                                        .captureMenuBarSource = record("capture"),
                                        .discardMenuBarSource = record("discard")});
    settle();
    controller_ = std::make_unique<WayfernMenuBarController>(
        WayfernMenuBarPresentationActions{},
        WayfernMenuBarController::Sources{
            .newTask = [this] { actions_->startNewTaskFromMenuBarMenu(); },
            .quit = {},
            .launchState = {},
            .startRuntimeIfIdle = {},
            .recent = nullptr,
            .selectRecentThread = {},
            // The figure stands on a window; the icon follows the preference.
            .icon = {.inputs =
                [this] {
                  return MenuBarStatusItemIconInputs{
                      .mascot = MenuBarStatusItemIconInputs::MascotCoordinator{MascotConditionalVisibility::visible{},
                                                                               MascotAppearanceID::make("corvy").value()},
                      .mascotPreferenceVisible = actions_->mascotVisibility().visible,
                      .permissions = std::nullopt};
                }},
            .companion = {.prepareInteraction = [this] { actions_->prepareMenuBarInteraction(); },
                          .finishInteraction = [this] { actions_->finishMenuBarInteraction(); },
                          .toggle = [this] { actions_->toggleCompanionFromMenuBar(); }},
            .updates = nullptr,
            .mascot = {.visibility =
                           [this] {
                             return WayfernMenuBarMenuState::Mascot{.visible = actions_->mascotVisibility().visible,
                                                                    .presentationAvailable = true,
                                                                    .saving = actions_->mascotVisibility().saving};
                           },
                       .hide = [this] { actions_->requestMascotHide(); },
                       .show = [this] { actions_->showMascot(); }},
            .refreshPermissions = [this] { actions_->refreshSystemPermissionSnapshot(); }},
        icons_.path());
    actions_->setMascotVisibilityObserver([this] {
      controller_->refreshStatusItemIcon();
      controller_->refreshMenu();
    });
  }
  ~MenuBarCompanionEntryTest() override {
    controller_->stop();
    controller_.reset();
    g_object_unref(application_);
  }
  void clickLabelled(const std::string& name, const std::string& label) {
    ASSERT_NO_FATAL_FAILURE(clickEntryLabelled(host_, name, label));
    settle();
  }

  class PlainAppearance final : public WayfernAppearanceApplying {
   public:
    void applyTheme(WayfernTheme) override {}
  };

  GrantedPermissionProbe probe_;
  HomePermissionStore store_{probe_, {.promptForAccessibilityTrust = [] {}, .promptForScreenCaptureAccess = [] {}}};
  std::shared_ptr<MascotVisibilityPreferenceModel> visibility_;
  std::shared_ptr<AppModelUserActions> actions_;
  std::vector<std::string> calls_;
  platform::testing::PrivateSessionBus sessionBus_;
  platform::testing::TestWatcher watcher_{sessionBus_};
  GDBusConnection* application_ = sessionBus_.connect();
  platform::testing::StatusNotifierTestHost host_{sessionBus_};
  foundation::testing::TemporaryDirectory icons_;
  std::unique_ptr<WayfernMenuBarController> controller_;
};

// A primary click toggles the companion for the target captured when the press began; the menu, opened
// by a secondary click, starts a new task for the target captured when it opened and hides the mascot
// after asking, its entry then showing it again.
TEST_F(MenuBarCompanionEntryTest, TheClickTogglesTheCompanionAndTheMenuStartsATaskAndHidesTheMascot) {
  ASSERT_TRUE(controller_->start(application_));
  const auto name = watcher_.registered().at(0);
  host_.callItem(name, "Activate", g_variant_new("(ii)", 5, 5));
  EXPECT_EQ(calls_, (std::vector<std::string>{"capture", "toggle", "discard"}));

  calls_.clear();
  host_.callItem(name, "ContextMenu", g_variant_new("(ii)", 5, 5));
  host_.callMenu(name, "AboutToShow", g_variant_new("(i)", 0));
  EXPECT_EQ(calls_, std::vector<std::string>{"capture"});
  clickLabelled(name, "New Task");
  EXPECT_EQ(calls_, (std::vector<std::string>{"capture", "new task from the menu bar"}));

  calls_.clear();
  clickLabelled(name, "Hide Character");
  EXPECT_EQ(calls_, std::vector<std::string>{"hide question"});
  // The person confirms elsewhere; the item then wears the hidden figure and its menu offers to show it.
  await(visibility_->setVisibility(false, true));
  EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "IconName"), "corvy");
  host_.callMenu(name, "AboutToShow", g_variant_new("(i)", 0));
  clickLabelled(name, "Show Character");
  EXPECT_TRUE(visibility_->isVisible());
  EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "IconName"), "WayfernMenuBarIcon");
}

// The system's side of the permissions as the test sets it: what reading them gives, what the requests
// answer (granted meanwhile, or the settings refused to open).
class ScriptedPermissionSystem final : public SystemPermissionProbe, public SystemPermissionProviding {
 public:
  SystemPermissionSnapshot snapshot{SystemPermissionAuthorization::notGranted, SystemPermissionAuthorization::notGranted};
  std::vector<std::string> requests;

  SystemPermissionSnapshot read() override { return snapshot; }
  SystemPermissionSnapshot currentSnapshot() override { return snapshot; }
  std::expected<SystemPermissionSnapshot, SystemPermissionRequestFailure> requestAccessibilityTrust() override {
    requests.push_back("accessibility");
    snapshot.accessibility = SystemPermissionAuthorization::granted;
    return snapshot;
  }
  std::expected<SystemPermissionSnapshot, SystemPermissionRequestFailure> requestScreenCaptureAccess() override {
    requests.push_back("screen capture");
    return std::unexpected(SystemPermissionRequestFailure::screenCaptureSettingsOpenRejected);
  }
};

// The item's name, icon, enabled state and screen-reader text of each entry of the menu a host reads over
// the bus, in order: "label [icon] (disabled) {description}"; a separator is "-".
std::vector<std::string> readMenuEntries(platform::testing::StatusNotifierTestHost& host, const std::string& name) {
  GVariant* answer = host.call(name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                               g_variant_new("(ii@as)", 0, 1, g_variant_new_strv(nullptr, 0)));
  GVariant* root = g_variant_get_child_value(answer, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  std::vector<std::string> entries;
  GVariantIter iter;
  g_variant_iter_init(&iter, children);
  GVariant* child = nullptr;
  while (g_variant_iter_loop(&iter, "v", &child)) {
    GVariant* properties = g_variant_get_child_value(child, 1);
    const gchar* text = nullptr;
    std::string entry;
    if (g_variant_lookup(properties, "label", "&s", &text)) {
      entry = text;
      if (g_variant_lookup(properties, "icon-name", "&s", &text)) entry += std::string(" [") + text + "]";
      gboolean enabled = TRUE;
      if (g_variant_lookup(properties, "enabled", "b", &enabled) && !enabled) entry += " (disabled)";
      if (g_variant_lookup(properties, "accessible-desc", "&s", &text)) entry += std::string(" {") + text + "}";
    } else {
      entry = "-";
    }
    entries.push_back(entry);
    g_variant_unref(properties);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(answer);
  return entries;
}

// The permission section and the extension entries' warning as a host reads them over a private session
// bus, wired to the application model's permission state and requests as the application wires them:
// each entry asks the system through the application's requests, and the menu follows what they leave.
class MenuBarPermissionTest : public ::testing::Test {
 protected:
  MenuBarPermissionTest() {
    foundation::testing::writeTestFile(icons_.path() / "WayfernMenuBarIcon.svg", "<svg/>");
    foundation::testing::writeTestFile(icons_.path() / "corvy.svg", "<svg/>");
    actions_ = AppModelUserActions::create(
        {.permissions = &store_, .probe = &system_, .openHomeWindow = [this] { ++homeOpenings_; },
         .mainExecutor = io_.get_executor()});
    controller_ = std::make_unique<WayfernMenuBarController>(
        WayfernMenuBarPresentationActions{.openHome = {}, .openConversation = {}, .openSettings = {}},
        WayfernMenuBarController::Sources{
            .newTask = {},
            .quit = {},
            .launchState = {},
            .startRuntimeIfIdle = {},
            .recent = nullptr,
            .selectRecentThread = {},
            .refreshPermissions = [this] { actions_->refreshSystemPermissionSnapshot(); },
            .permissions = {.state = [this] { return menuBarPermissions(store_.permissionState()); },
                            .requestAccessibility = [this] { actions_->requestAccessibilityPermission(); },
                            .requestScreenCapture = [this] { requests_.promptForScreenCaptureAccess(); }},
            .extensionSettingsFailed = [this] { return extensionsFailed_; }},
        icons_.path());
    // As the application does: a change of the permission state shows in the open menu.
    store_.addPermissionObserver([this] { controller_->refreshMenu(); });
  }
  ~MenuBarPermissionTest() override {
    controller_->stop();
    controller_.reset();
    g_object_unref(application_);
  }
  std::string open() {
    EXPECT_TRUE(controller_->start(application_));
    const auto name = watcher_.registered().at(0);
    host_.callMenu(name, "AboutToShow", g_variant_new("(i)", 0));
    return name;
  }

  boost::asio::io_context io_;
  ScriptedPermissionSystem system_;
  SystemPermissionRequests requests_{{.provider = &system_,
                                      .guide = nullptr,
                                      .applicationURI = "",
                                      .settingsPresentation = nullptr,
                                      .publishSnapshot = [this](SystemPermissionSnapshot snapshot) {
                                        store_.refreshSystemPermissionSnapshot(snapshot);
                                      },
                                      .storeRequestFailure = [this](std::optional<SystemPermissionRequestFailure> failure) {
                                        store_.storeSystemPermissionRequestFailure(failure);
                                      },
                                      .logEvent = {}}};
  HomePermissionStore store_{system_,
                             {.promptForAccessibilityTrust = [this] { requests_.promptForAccessibilityTrust(); },
                              .promptForScreenCaptureAccess = [this] { requests_.promptForScreenCaptureAccess(); }}};
  std::shared_ptr<AppModelUserActions> actions_;
  int homeOpenings_ = 0;
  bool extensionsFailed_ = false;
  platform::testing::PrivateSessionBus sessionBus_;
  platform::testing::TestWatcher watcher_{sessionBus_};
  GDBusConnection* application_ = sessionBus_.connect();
  platform::testing::StatusNotifierTestHost host_{sessionBus_};
  foundation::testing::TemporaryDirectory icons_;
  std::unique_ptr<WayfernMenuBarController> controller_;
};

TEST_F(MenuBarPermissionTest, TheMenuAsksForEachMissingPermissionAndShowsWhatTheRequestsLeft) {
  const testing::ScopedRecordingClient analytics;
  const auto name = open();
  const std::vector<std::string> before = readMenuEntries(host_, name);
  const auto section = [](const std::vector<std::string>& entries) {
    const auto first = std::ranges::find_if(entries, [](const std::string& entry) { return entry.starts_with("MCP Servers"); });
    const auto settings = std::ranges::find_if(entries, [](const std::string& entry) { return entry.starts_with("Settings…"); });
    return std::vector<std::string>(first + 1, settings);
  };
  EXPECT_EQ(section(before), (std::vector<std::string>{"-", "Allow Accessibility… [preferences-desktop-accessibility-symbolic]",
                                                       "Allow Screen Capture… [camera-video-symbolic]", "-"}));

  // Accessibility: the gate (here the home window) and the system's prompt; once granted, its entry goes.
  ASSERT_NO_FATAL_FAILURE(clickEntryLabelled(host_, name, "Allow Accessibility…"));
  EXPECT_EQ(homeOpenings_, 1);
  EXPECT_EQ(store_.permissionState().pendingAccessibilityGatedAction, AccessibilityGatedAction::requestPermission);
  EXPECT_EQ(section(readMenuEntries(host_, name)),
            (std::vector<std::string>{"-", "Allow Screen Capture… [camera-video-symbolic]", "-"}));

  // Screen capture: the settings would not open; the open menu says so.
  ASSERT_NO_FATAL_FAILURE(clickEntryLabelled(host_, name, "Allow Screen Capture…"));
  EXPECT_EQ(system_.requests, (std::vector<std::string>{"accessibility", "screen capture"}));
  EXPECT_EQ(section(readMenuEntries(host_, name)),
            (std::vector<std::string>{"-", "Allow Screen Capture… [camera-video-symbolic]",
                                      "Permission Request Failed [dialog-warning-symbolic] (disabled)", "-"}));
  std::vector<std::string> names;
  for (const auto& event : analytics->eventsWithoutStamps()) names.push_back(event.name);
  EXPECT_EQ(names, (std::vector<std::string>{"menu_bar_opened", "menu_bar_request_accessibility_clicked",
                                             "permission_guide_opened", "permission_status_changed",
                                             "menu_bar_request_screen_capture_clicked", "permission_authorize_clicked",
                                             "permission_request_failed"}));
  // The crash log says the menu opened before it names the entries chosen.
  std::vector<std::string> crashLog;
  for (const auto& line : analytics->callsOf<testing::LogAppended>()) crashLog.push_back(line.line);
  EXPECT_EQ(crashLog, (std::vector<std::string>{"menu_bar_opened", "menu_item_clicked item=request_accessibility",
                                                "menu_item_clicked item=request_screen_capture"}));

  // Granted meanwhile in the desktop's settings: the next opening reads it and the section goes, failure and all.
  system_.snapshot.screenCapture = SystemPermissionAuthorization::granted;
  host_.callMenu(name, "AboutToShow", g_variant_new("(i)", 0));
  EXPECT_EQ(section(readMenuEntries(host_, name)), std::vector<std::string>{"-"});
}

TEST_F(MenuBarPermissionTest, WhileTheExtensionSettingsFailedTheExtensionEntriesWarnAndSaySo) {
  system_.snapshot = {SystemPermissionAuthorization::granted, SystemPermissionAuthorization::granted};
  const auto name = open();
  const auto extensions = [&] {
    const auto entries = readMenuEntries(host_, name);
    return std::vector<std::string>(entries.begin() + 5, entries.begin() + 8);
  };
  EXPECT_EQ(extensions(), (std::vector<std::string>{"Plugins [package-x-generic-symbolic]",
                                                    "Skills [accessories-dictionary-symbolic]",
                                                    "MCP Servers [network-workgroup-symbolic]"}));
  extensionsFailed_ = true;
  host_.callMenu(name, "AboutToShow", g_variant_new("(i)", 0));
  EXPECT_EQ(extensions(),
            (std::vector<std::string>{
                "Plugins [dialog-warning-symbolic] {Plugins, the extension settings need attention}",
                "Skills [dialog-warning-symbolic] {Skills, the extension settings need attention}",
                "MCP Servers [dialog-warning-symbolic] {MCP Servers, the extension settings need attention}"}));
}

}  // namespace
}  // namespace wayfern
