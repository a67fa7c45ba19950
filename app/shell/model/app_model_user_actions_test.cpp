#include "app/shell/model/app_model_user_actions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/home_settings/mascot_preferences/mascot_preferences_test_fixture.hpp"
#include "app/home_settings/settings_presentation/system_locale.hpp"

namespace wayfern {
namespace {

using UserGated = AccessibilityGatedAction;

// What the windows installed: the home window's gate handler, the home window's opener.
struct InstalledOpeners {
  bool gateHandler = true;
  bool homeOpener = true;
};

// What the system answers when the permissions are read: set by the test (the reading itself, over the
// accessibility bus and the display, has its own tests).
class UserActionsPermissionProbe final : public SystemPermissionProbe {
 public:
  SystemPermissionSnapshot read() override {
    ++reads;
    return snapshot;
  }
  SystemPermissionSnapshot snapshot;
  int reads = 0;
};

class UserActionsAppearance final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme) override {}
};

std::vector<std::string> userActionEventNames(const testing::ScopedRecordingClient& analytics) {
  std::vector<std::string> names;
  for (const auto& event : analytics->eventsWithoutStamps()) names.push_back(event.name);
  return names;
}

class AppModelUserActionsTest : public testing::MascotPreferencesFixture {
 protected:
  void make() { make(InstalledOpeners{}); }
  void make(InstalledOpeners installed) {
    if (installed.gateHandler) store_.setAccessibilityGatePresentationHandler([this] { calls_.push_back("gate"); });
    visibility_ = MascotVisibilityPreferenceModel::create(io_.get_executor(), settingsAccess(), {});
    visibility_->startObserving();
    presentation_ = WayfernSettingsPresentationModel::create(
        io_.get_executor(), WayfernSettingsAccess::unavailable({}), std::make_shared<UserActionsAppearance>(),
        std::make_shared<EnvironmentSystemLocale>(platform::Environment::of({})));
    actions_ = AppModelUserActions::create(
        {.permissions = &store_,
         .probe = &probe_,
         .openHomeWindow = installed.homeOpener ? std::function<void()>([this] { calls_.push_back("home"); })
                                                : std::function<void()>(),
         .mascotVisibility = visibility_,
         .modelExecutor = io_.get_executor(),
         .settingsPresentation = presentation_,
         .mascotAppearance = std::nullopt,
         .monitoredShortcut = [] { return std::optional(WayfernGlobalShortcut::doubleShift); },
         .confirmMascotHide =
             [this](std::optional<WayfernGlobalShortcut> shortcut, std::optional<std::string> image, WayfernLanguage,
                    std::function<void(bool)> answer) {
               ++questions_;
               EXPECT_EQ(shortcut, WayfernGlobalShortcut::doubleShift);
               EXPECT_EQ(image, std::nullopt);
               answer_ = std::move(answer);
             },
         .mainExecutor = io_.get_executor()});
    settle();
  }
  void installControllers() {
    const auto record = [this](std::string name) { return [this, name] { calls_.push_back(name); }; };
    actions_->setCompanionMascotToggle({.toggleFromMascot = record("toggleFromMascot"),
                                        .toggleCompanion =
                                            [this](std::function<void()> completion) {
                                              calls_.push_back(completion ? "toggleCompanion with completion"
                                                                          : "toggleCompanion");
                                            },
                                        .startNewTask = record("startNewTask"),
                                        .startNewTaskFromMenuBar = record("startNewTaskFromMenuBar"),
                                        .captureMenuBarSource = record("capture"),
                                        .discardMenuBarSource = record("discard")});
    actions_->setHomeCompanionOpen(record("openCompanion"));
  }
  void grant(bool accessibility) {
    probe_.snapshot.accessibility =
        accessibility ? SystemPermissionAuthorization::granted : SystemPermissionAuthorization::notGranted;
  }

  UserActionsPermissionProbe probe_;
  std::vector<std::string> prompts_;
  HomePermissionStore store_{probe_,
                             {.promptForAccessibilityTrust = [this] { prompts_.push_back("accessibility"); },
                              .promptForScreenCaptureAccess = [this] { prompts_.push_back("screen capture"); }}};
  std::shared_ptr<MascotVisibilityPreferenceModel> visibility_;
  std::shared_ptr<WayfernSettingsPresentationModel> presentation_;
  std::shared_ptr<AppModelUserActions> actions_;
  std::vector<std::string> calls_;
  int questions_ = 0;
  std::function<void(bool)> answer_;
};

struct UserGatedOperation {
  const char* name;
  std::function<void(AppModelUserActions&)> run;
  UserGated kind;
  const char* controllerCall;
};

const UserGatedOperation kUserGatedOperations[] = {
    {"open from home", [](AppModelUserActions& a) { a.openCompanionFromHome(); }, UserGated::openFromHome,
     "openCompanion"},
    {"mascot toggle", [](AppModelUserActions& a) { a.toggleMascotTarget(); }, UserGated::toggleMascotTarget,
     "toggleFromMascot"},
    {"menu-bar toggle", [](AppModelUserActions& a) { a.toggleCompanionFromMenuBar([] {}); },
     UserGated::toggleMascotTarget, "toggleCompanion with completion"},
    {"new task", [](AppModelUserActions& a) { a.startNewTask(); }, UserGated::newTask, "startNewTask"},
    {"menu new task", [](AppModelUserActions& a) { a.startNewTaskFromMenuBarMenu(); }, UserGated::newTask,
     "startNewTaskFromMenuBar"},
};

// Trust is read again at each action: granted, the controller acts and an earlier pending action stays;
// missing, the action is recorded, the request failure cleared and the gate shown (the home window opened
// when no gate is installed, nothing when neither is), and nothing acts, not even once trust comes.
TEST_F(AppModelUserActionsTest, GatedActionsActOnlyWithTrustAndOtherwiseHandOverToTheGate) {
  const struct {
    const char* what;
    bool granted;
    InstalledOpeners installed;
    const char* handedOver;  // none: nothing
  } situations[] = {
      {"granted", true, {}, nullptr},
      {"not granted, gate installed", false, {.gateHandler = true, .homeOpener = true}, "gate"},
      {"not granted, only the home window", false, {.gateHandler = false, .homeOpener = true}, "home"},
      {"not granted, neither", false, {.gateHandler = false, .homeOpener = false}, nullptr},
  };
  for (const auto& situation : situations) {
    for (const auto& operation : kUserGatedOperations) {
      SCOPED_TRACE(std::string(situation.what) + ": " + operation.name);
      store_.setAccessibilityGatePresentationHandler({});
      make(situation.installed);
      installControllers();
      store_.recordGatedAction(UserGated::requestPermission);
      store_.storeSystemPermissionRequestFailure(SystemPermissionRequestFailure::accessibilitySettingsOpenRejected);
      calls_.clear();
      grant(situation.granted);
      const int reads = probe_.reads;

      operation.run(*actions_);

      EXPECT_EQ(probe_.reads, reads + 1);
      const auto& state = store_.permissionState();
      if (situation.granted) {
        EXPECT_EQ(calls_, std::vector<std::string>{operation.controllerCall});
        EXPECT_EQ(state.pendingAccessibilityGatedAction, UserGated::requestPermission);
        EXPECT_TRUE(state.requestFailure);
        continue;
      }
      EXPECT_EQ(calls_,
                situation.handedOver ? std::vector<std::string>{situation.handedOver} : std::vector<std::string>{});
      EXPECT_EQ(state.pendingAccessibilityGatedAction, operation.kind);
      EXPECT_FALSE(state.requestFailure);
      // Granting afterwards replays nothing.
      grant(true);
      actions_->refreshSystemPermissionSnapshot();
      EXPECT_EQ(calls_.size(), situation.handedOver ? 1u : 0u);
    }
  }
}

TEST_F(AppModelUserActionsTest, WhatTheEntryPointsReportToAnalytics) {
  make();
  const testing::ScopedRecordingClient analytics;
  grant(false);
  actions_->openCompanionFromHome();
  grant(true);
  // Granted, but no companion yet: the open is blocked for want of its controller.
  actions_->openCompanionFromHome();
  actions_->handleMascotInteraction(MascotOverlayInteraction::clicked);
  actions_->handleGlobalShortcutTrigger();
  EXPECT_EQ(userActionEventNames(analytics),
            (std::vector<std::string>{"companion_open_requested", "companion_open_blocked", "companion_open_requested",
                                      "permission_status_changed", "companion_open_blocked", "mascot_activate_clicked",
                                      "global_shortcut_used"}));
  const auto events = analytics->eventsWithoutStamps();
  EXPECT_EQ(events[1].parameters.at("reason"), foundation::Json("permission_unavailable"));
  EXPECT_EQ(events[3].parameters.at("permission_type"), foundation::Json("accessibility"));
  EXPECT_EQ(events[3].parameters.at("previous_status"), foundation::Json("not_granted"));
  EXPECT_EQ(events[3].parameters.at("status"), foundation::Json("granted"));
  EXPECT_EQ(events[4].parameters.at("reason"), foundation::Json("controller_unavailable"));

  // With the controllers, the click and the shortcut toggle the mascot's companion; the status item's press
  // captures the target and its end lets it go.
  installControllers();
  calls_.clear();
  actions_->handleMascotInteraction(MascotOverlayInteraction::clicked);
  actions_->handleGlobalShortcutTrigger();
  actions_->prepareMenuBarInteraction();
  actions_->toggleCompanionFromMenuBar();
  actions_->finishMenuBarInteraction();
  EXPECT_EQ(calls_, (std::vector<std::string>{"toggleFromMascot", "toggleFromMascot", "capture", "toggleCompanion",
                                              "discard"}));
}

TEST_F(AppModelUserActionsTest, RequestingAccessibilityShowsTheGateThenPromptsEvenWithoutAnyWindow) {
  make({.gateHandler = false, .homeOpener = false});
  store_.storeSystemPermissionRequestFailure(SystemPermissionRequestFailure::accessibilitySettingsURLUnavailable);
  actions_->requestAccessibilityPermission();
  EXPECT_EQ(store_.permissionState().pendingAccessibilityGatedAction, UserGated::requestPermission);
  EXPECT_FALSE(store_.permissionState().requestFailure);
  EXPECT_EQ(prompts_, std::vector<std::string>{"accessibility"});
}

// The question is asked once at a time; a declined one leaves the mascot, a confirmed one hides it and is
// remembered, so that the next hide asks nothing. Showing asks nothing either.
TEST_F(AppModelUserActionsTest, HidingTheMascotAsksOnceThenRemembersTheConfirmation) {
  make();
  const testing::ScopedRecordingClient analytics;
  actions_->handleMascotInteraction(MascotOverlayInteraction::hideRequested);
  settle();
  EXPECT_EQ(questions_, 1);
  EXPECT_TRUE(actions_->isPresentingMascotHideConfirmation());
  actions_->requestMascotHide();
  settle();
  EXPECT_EQ(questions_, 1) << "a second request while the question shows asks nothing";
  EXPECT_EQ(userActionEventNames(analytics), std::vector<std::string>{"mascot_hide_clicked"});

  std::exchange(answer_, {})(false);
  settle();
  EXPECT_TRUE(visibility_->isVisible());
  EXPECT_FALSE(actions_->isPresentingMascotHideConfirmation());

  actions_->requestMascotHide();
  settle();
  ASSERT_EQ(questions_, 2) << "a declined question is asked again";
  std::exchange(answer_, {})(true);
  settle();
  EXPECT_FALSE(visibility_->isVisible());
  EXPECT_TRUE(visibility_->hasConfirmedHide());
  EXPECT_FALSE(actions_->mascotVisibility().visible);
  EXPECT_FALSE(actions_->isPresentingMascotHideConfirmation());

  actions_->requestMascotHide();  // hidden already: nothing
  actions_->showMascot();
  settle();
  EXPECT_TRUE(visibility_->isVisible());
  EXPECT_TRUE(actions_->mascotVisibility().visible);
  actions_->requestMascotHide();
  settle();
  EXPECT_EQ(questions_, 2);
  EXPECT_FALSE(visibility_->isVisible());
  EXPECT_EQ(writtenValues("isMascotVisible").back(), foundation::Json(false));
}

}  // namespace
}  // namespace wayfern
