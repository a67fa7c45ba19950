#include "app/shell/status_menu/wayfern_menu_bar_menu.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace wayfern {
namespace {

using Launch = AgentRuntimeLaunchState::Case;
using Load = WayfernMenuBarMenuState::RecentLoad;

ConversationHistorySummary menuThread(int index, std::string name) {
  return {ThreadID::initValidatingAppServerValue(fmt::format("t{}", index)).value(),
          ConversationHistoryTargetApplicationResolution::unidentified(), std::move(name), "", {},
          ConversationHistoryThreadStatus::idle()};
}

// "label" or "label (disabled)"; a separator is "-".
std::vector<std::string> menuLabels(const std::vector<platform::StatusNotifierMenuEntry>& entries) {
  std::vector<std::string> labels;
  for (const auto& entry : entries) {
    labels.push_back(entry.label.empty() ? "-" : entry.label + (entry.enabled ? "" : " (disabled)"));
  }
  return labels;
}

class WayfernMenuBarMenuTest : public ::testing::Test {
 protected:
  WayfernMenuBarMenuActions recordingActions() {
    return {.newTask = [this] { chosen.push_back("newTask"); },
            .openHome = [this] { chosen.push_back("openHome"); },
            .openConversation = [this] { chosen.push_back("openConversation"); },
            .openSettings = [this] { chosen.push_back("openSettings"); },
            .openExtensions = [this] { chosen.push_back("openExtensions"); },
            .selectRecentThread = [this](const ConversationHistorySummary& summary) { chosen.push_back("select " + summary.id.rawValue()); },
            .retryRecentThreads = [this] { chosen.push_back("retry"); },
            .signIn = [this] { chosen.push_back("signIn"); },
            .cancelSignIn = [this](const CorvaneSignInAttemptID& attempt) {
              chosen.push_back("cancel " + attempt.rawValue.text());
            },
            .openAccount = [this] { chosen.push_back("openAccount"); },
            .installUpdate = [this] { chosen.push_back("installUpdate"); },
            .quit = [this] { chosen.push_back("quit"); }};
  }
  std::vector<std::string> chosen;
};

TEST_F(WayfernMenuBarMenuTest, WithoutTheWindowActionsOnlyNewTaskRecentAndQuitAreEnabled) {
  const auto menu = buildWayfernMenuBarMenu({.presentationActionsSet = false, .launchState = Launch::ready,
                                             .recentThreads = {menuThread(1, "One")}, .recentLoad = Load::ready,
                                             .account = std::nullopt},
                                            recordingActions());
  EXPECT_EQ(menuLabels(menu), (std::vector<std::string>{"New Task", "Open Corvane Talvo (disabled)",
                                                        "Hide Character (disabled)", "Recent", "-",
                                                        "Plugins (disabled)", "Skills (disabled)", "MCP Servers (disabled)",
                                                        "-", "Settings… (disabled)", "Quit Corvane Talvo"}));
  EXPECT_EQ(menuLabels(menu[3].children), std::vector<std::string>{"One (disabled)"});
  menu[0].action();
  menu.back().action();
  EXPECT_EQ(chosen, (std::vector<std::string>{"newTask", "quit"}));
}

// Hebrew and Arabic have texts of their own; every other language shows the English ones.
// The update entry follows the home window's and the mascot's entries exactly while an update may be installed, even without
// the window actions, and installs it; the version is shown as it is, never read as a format.
TEST_F(WayfernMenuBarMenuTest, AnOfferedUpdateHasItsEntryAfterTheHomeWindowsAndInstallsIt) {
  const WayfernAvailableUpdate update{"2.1{}0", "210"};
  const WayfernUpdateFailure failure{WayfernUpdateFailure::checkFailed{1, "offline"}};
  const struct {
    const char* what;
    WayfernUpdatePhase phase;
    bool offered;
  } cases[] = {
      {"available", {WayfernUpdatePhase::available{update}}, true},
      {"retryable", {WayfernUpdatePhase::retryableFailure{update, failure}}, true},
      {"installing", {WayfernUpdatePhase::installing{update}}, false},
      {"failed", {WayfernUpdatePhase::failed{failure}}, false},
      {"idle", {WayfernUpdatePhase::idle{}}, false},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.what);
    chosen.clear();
    WayfernMenuBarMenuState state{.presentationActionsSet = false, .launchState = Launch::ready,
                                  .recentThreads = {}, .recentLoad = Load::ready, .account = std::nullopt};
    state.offeredUpdate = menuBarOfferedUpdate(example.phase);
    const auto menu = buildWayfernMenuBarMenu(state, recordingActions());
    const auto labels = menuLabels(menu);
    ASSERT_GE(labels.size(), 4u);
    EXPECT_EQ(labels[3] == "Update to version 2.1{}0", example.offered) << labels[3];
    if (!example.offered) continue;
    menu[3].action();
    EXPECT_EQ(chosen, std::vector<std::string>{"installUpdate"});
  }
}

TEST_F(WayfernMenuBarMenuTest, TheMenuSpeaksTheInterfaceLanguage) {
  struct Row {
    WayfernLanguage language;
    std::vector<std::string> menu;
    std::vector<std::string> recent;
  };
  const Row rows[] = {
      {WayfernLanguage::hebrew,
       {"משימה חדשה", "פתח את Corvane Talvo", "הסתר את הדמות (disabled)", "אחרונות", "-", "תוספים", "מיומנויות", "שרתי MCP", "-", "הגדרות…",
        "צא מ-Corvane Talvo"},
       {"שיחה ללא שם", "טוען…"}},
      {WayfernLanguage::arabic,
       {"مهمة جديدة", "فتح Corvane Talvo", "إخفاء الشخصية (disabled)", "الأخيرة", "-", "الإضافات", "المهارات", "خوادم MCP", "-", "الإعدادات…",
        "إنهاء Corvane Talvo"},
       {"محادثة بلا عنوان", "جارٍ التحميل…"}},
      {WayfernLanguage::german,
       {"New Task", "Open Corvane Talvo", "Hide Character (disabled)", "Recent", "-", "Plugins", "Skills", "MCP Servers",
        "-", "Settings…", "Quit Corvane Talvo"},
       {"Untitled conversation", "Loading…"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(localeIdentifier(row.language));
    const auto withThread = buildWayfernMenuBarMenu({.presentationActionsSet = true, .launchState = Launch::ready,
                                                     .recentThreads = {menuThread(1, "")}, .recentLoad = Load::ready,
                                                     .account = std::nullopt, .language = row.language},
                                                    recordingActions());
    EXPECT_EQ(menuLabels(withThread), row.menu);
    const auto loading = buildWayfernMenuBarMenu({.presentationActionsSet = true, .launchState = Launch::ready,
                                                  .recentThreads = {}, .recentLoad = Load::loading,
                                                  .account = std::nullopt, .language = row.language},
                                                 recordingActions());
    EXPECT_EQ((std::vector<std::string>{withThread[3].children.at(0).label, loading[3].children.at(0).label}),
              row.recent);
  }
}

TEST_F(WayfernMenuBarMenuTest, FiveRecentThreadsAtMostTitlesCutAfterThirtyCharactersAndChoosingOneOpensIt) {
  WayfernMenuBarMenuState state{.presentationActionsSet = true, .launchState = Launch::ready, .recentThreads = {},
                                .recentLoad = Load::ready, .account = std::nullopt};
  state.recentThreads.push_back(menuThread(0, std::string(31, 'a')));
  state.recentThreads.push_back(menuThread(1, std::string(30, 'b')));
  for (int index = 2; index < 7; ++index) state.recentThreads.push_back(menuThread(index, fmt::format("T{}", index)));
  const auto menu = buildWayfernMenuBarMenu(state, recordingActions());
  const auto& recent = menu[3].children;
  EXPECT_EQ(menuLabels(recent),
            (std::vector<std::string>{std::string(27, 'a') + "\u2026", std::string(30, 'b'), "T2", "T3", "T4"}));
  recent[1].action();
  EXPECT_EQ(chosen, (std::vector<std::string>{"select t1", "openConversation"}));
}

TEST_F(WayfernMenuBarMenuTest, TheRecentSubmenuSaysWhatBecameOfTheLoad) {
  struct Row {
    Launch launch;
    bool threads;
    Load load;
    std::vector<std::string> labels;
  };
  const Row rows[] = {
      {Launch::failed, false, Load::failed, {"Recent conversations are unavailable (disabled)", "Try Again"}},
      {Launch::stopped, false, Load::idle, {"Recent conversations are unavailable (disabled)"}},
      {Launch::unavailable, false, Load::idle, {"Recent conversations are unavailable (disabled)"}},
      {Launch::ready, false, Load::loading, {"Loading… (disabled)"}},
      {Launch::starting, false, Load::idle, {"Loading… (disabled)"}},
      {Launch::ready, false, Load::ready, {"No recent conversations (disabled)"}},
      {Launch::ready, false, Load::failed, {"Try Again"}},
      {Launch::failed, true, Load::failed, {"One", "-", "Try Again"}},
  };
  for (const auto& row : rows) {
    WayfernMenuBarMenuState state{.presentationActionsSet = true, .launchState = row.launch, .recentThreads = {},
                                  .recentLoad = row.load, .account = std::nullopt};
    if (row.threads) state.recentThreads.push_back(menuThread(1, "One"));
    EXPECT_EQ(menuLabels(buildWayfernMenuBarMenu(state, recordingActions())[3].children), row.labels)
        << caseName(row.launch);
  }
}

// The mascot entry hides a visible mascot (the hide asks first) and shows a hidden one, and says which
// visibility it asks for as the mascot is when the entry is chosen; it waits while the mascot has no
// presentation or its visibility is being saved.
TEST_F(WayfernMenuBarMenuTest, TheMascotEntryHidesOrShowsTheMascot) {
  struct Row {
    const char* what;
    WayfernMenuBarMenuState::Mascot mascot;
    bool visibleWhenChosen;
    std::string label;
    std::string chosen;
  };
  const Row rows[] = {
      {"visible", {.visible = true, .presentationAvailable = true, .saving = false}, true, "Hide Character", "hide"},
      {"hidden", {.visible = false, .presentationAvailable = true, .saving = false}, false, "Show Character", "show"},
      {"hidden again since the menu opened", {.visible = true, .presentationAvailable = true, .saving = false}, false,
       "Hide Character", "show"},
      {"saving", {.visible = true, .presentationAvailable = true, .saving = true}, true, "Hide Character (disabled)", ""},
      {"no presentation", {.visible = false, .presentationAvailable = false, .saving = false}, false,
       "Show Character (disabled)", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    chosen.clear();
    WayfernMenuBarMenuState state{.presentationActionsSet = false, .launchState = Launch::ready, .recentThreads = {},
                                  .recentLoad = Load::ready, .account = std::nullopt};
    state.mascot = row.mascot;
    auto actions = recordingActions();
    actions.mascot = {.visible = [&row] { return row.visibleWhenChosen; },
                      .hide = [this] { chosen.push_back("hide"); },
                      .show = [this] { chosen.push_back("show"); }};
    const auto menu = buildWayfernMenuBarMenu(state, actions);
    ASSERT_EQ(menuLabels(menu).at(2), row.label);
    if (row.chosen.empty()) continue;
    const testing::ScopedRecordingClient analytics;
    menu[2].action();
    EXPECT_EQ(chosen, std::vector<std::string>{row.chosen});
    const auto events = analytics->eventsWithoutStamps();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "menu_bar_toggle_mascot_clicked");
    EXPECT_EQ(events[0].parameters.at("visible"), foundation::Json(row.visibleWhenChosen ? "false" : "true"));
  }
}

// The account and permission sections: the labels between the extension entries and the separator
// before Settings.
std::vector<std::string> accountMenuLabels(const std::vector<platform::StatusNotifierMenuEntry>& menu) {
  const auto labels = menuLabels(menu);
  const auto labelled = [](std::string_view text) {
    return [text](const std::string& label) { return label.starts_with(text); };
  };
  const auto first = std::ranges::find_if(labels, labelled("MCP Servers")) + 1;
  const auto settings = std::ranges::find_if(labels, labelled("Settings…"));
  std::vector<std::string> section(first, settings);
  section.pop_back();  // the separator before Settings
  return section;
}

CorvaneUserProfile menuProfile(std::string nickname) {
  return {.id = "u1", .email = "ada@example.com", .phone = "", .avatarURL = "", .registerType = "",
          .nickname = std::move(nickname)};
}

TEST_F(WayfernMenuBarMenuTest, TheAccountSectionOffersWhatTheAccountStateAllows) {
  using State = CorvaneAccountState;
  const CorvaneSignInAttemptID attempt{foundation::Uuid::random()};
  const auto unavailable = CorvaneAccountServiceFailure::accountDetailsUnavailable();
  struct Row {
    const char* name;
    State state;
    bool serviceAvailable;
    bool signInFailed;
    std::vector<std::string> labels;
  };
  const std::vector<Row> rows = {
      {"signed out", State::SignedOut{}, true, false, {"-", "Sign In…"}},
      {"refresh failed without an account", State::RefreshFailed{std::nullopt, unavailable}, true, false,
       {"-", "Sign In…"}},
      {"no account service", State::RefreshFailed{std::nullopt, unavailable}, false, false,
       {"-", "Sign In Unavailable (disabled)"}},
      {"nothing run yet", State::Idle{}, true, false, {"-", "Checking Account… (disabled)"}},
      {"refreshing without an account", State::Refreshing{std::nullopt}, true, false,
       {"-", "Checking Account… (disabled)"}},
      {"signing in after a failed sign-in", State::SigningIn{attempt, std::nullopt}, true, true,
       {"-", "Signing In… (disabled)", "Cancel Sign In", "Sign In Failed (disabled)"}},
      {"signing out with only the credential",
       State::SigningOut{CorvaneAuthenticatedAccount::credentialEstablished()}, true, false,
       {"-", "Sign In Unavailable (disabled)"}},
      {"refreshing a known user", State::Refreshing{CorvaneAuthenticatedAccount::identified(menuProfile("Ada"))},
       true, false, {"-", "Account: Ada"}},
      {"ready, a long name", State::Ready{CorvaneAccountSnapshot{menuProfile(std::string(31, 'n')), {}, {}}}, true,
       false, {"-", "Account: " + std::string(27, 'n') + "\u2026"}},
      {"ready, no nickname", State::Ready{CorvaneAccountSnapshot{menuProfile(""), {}, {}}}, true, false,
       {"-", "Account: ada@example.com"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WayfernMenuBarMenuState state{.presentationActionsSet = true, .launchState = Launch::ready, .recentThreads = {},
                                  .recentLoad = Load::ready,
                                  .account = WayfernMenuBarMenuState::Account{row.serviceAvailable, row.state,
                                                                              row.signInFailed}};
    EXPECT_EQ(accountMenuLabels(buildWayfernMenuBarMenu(state, recordingActions())), row.labels);
  }
}

// A name or a version inside a right-to-left label keeps its own order: set apart, "Ada (work)" never has
// its closing parenthesis carried to the far end, nor "2.1-beta" its parts reordered.
TEST_F(WayfernMenuBarMenuTest, UnderArabicAndHebrewTheAccountNameAndTheVersionAreSetApartInTheirLabels) {
  struct Row {
    WayfernLanguage language;
    std::string account;
    std::string update;
  };
  const Row rows[] = {
      {WayfernLanguage::hebrew, "חשבון: \u2068Ada (work)\u2069", "עדכון לגרסה \u20682.1-beta\u2069"},
      {WayfernLanguage::arabic, "الحساب: \u2068Ada (work)\u2069", "التحديث إلى الإصدار \u20682.1-beta\u2069"},
      {WayfernLanguage::english, "Account: Ada (work)", "Update to version 2.1-beta"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(localeIdentifier(row.language));
    WayfernMenuBarMenuState state{
        .presentationActionsSet = true, .launchState = Launch::ready, .recentThreads = {}, .recentLoad = Load::ready,
        .account = WayfernMenuBarMenuState::Account{
            true, CorvaneAccountState::Refreshing{CorvaneAuthenticatedAccount::identified(menuProfile("Ada (work)"))}, false},
        .language = row.language};
    state.offeredUpdate = WayfernAvailableUpdate{.version = "2.1-beta", .build = "210"};
    const auto labels = menuLabels(buildWayfernMenuBarMenu(state, recordingActions()));
    EXPECT_NE(std::ranges::find(labels, row.account), labels.end()) << row.account;
    EXPECT_NE(std::ranges::find(labels, row.update), labels.end()) << row.update;
  }
}

TEST_F(WayfernMenuBarMenuTest, TheAccountEntriesRunTheirActionsAndTheAccountPageWaitsForTheWindowActions) {
  const CorvaneSignInAttemptID attempt{foundation::Uuid::random()};
  WayfernMenuBarMenuState state{.presentationActionsSet = true, .launchState = Launch::ready, .recentThreads = {},
                                .recentLoad = Load::ready,
                                .account = WayfernMenuBarMenuState::Account{
                                    true, CorvaneAccountState::SigningIn{attempt, std::nullopt}, false}};
  auto menu = buildWayfernMenuBarMenu(state, recordingActions());
  const auto cancel = std::ranges::find(menu, std::string("Cancel Sign In"), &platform::StatusNotifierMenuEntry::label);
  ASSERT_NE(cancel, menu.end());
  cancel->action();

  state.account->state = CorvaneAccountState::SignedOut{};
  menu = buildWayfernMenuBarMenu(state, recordingActions());
  std::ranges::find(menu, std::string("Sign In…"), &platform::StatusNotifierMenuEntry::label)->action();

  state.account->state = CorvaneAccountState::Refreshing{CorvaneAuthenticatedAccount::identified(menuProfile("Ada"))};
  menu = buildWayfernMenuBarMenu(state, recordingActions());
  std::ranges::find(menu, std::string("Account: Ada"), &platform::StatusNotifierMenuEntry::label)->action();
  EXPECT_EQ(chosen, (std::vector<std::string>{"cancel " + attempt.rawValue.text(), "signIn", "openAccount"}));

  state.presentationActionsSet = false;
  EXPECT_EQ(accountMenuLabels(buildWayfernMenuBarMenu(state, recordingActions())),
            (std::vector<std::string>{"-", "Account: Ada (disabled)"}));
  // Without an account model the menu has no account section.
  state.account.reset();
  EXPECT_EQ(accountMenuLabels(buildWayfernMenuBarMenu(state, recordingActions())), std::vector<std::string>{});
}

// The permission section follows the account's only while a permission is missing: an entry for each
// missing one, enabled whatever the window actions, and the last request's failure.
TEST_F(WayfernMenuBarMenuTest, ThePermissionSectionAsksForEachMissingPermissionAndShowsTheLastFailure) {
  using Permissions = WayfernMenuBarMenuState::Permissions;
  struct Row {
    const char* name;
    Permissions permissions;
    std::vector<std::string> labels;
    std::vector<std::string> icons;
  };
  const Row rows[] = {
      {"both granted, a failure recorded", {true, true, true}, {}, {}},
      {"both granted", {true, true, false}, {}, {}},
      {"Accessibility missing", {false, true, false}, {"-", "Allow Accessibility…"},
       {"", "preferences-desktop-accessibility-symbolic"}},
      {"screen capture missing after a failed request", {true, false, true},
       {"-", "Allow Screen Capture…", "Permission Request Failed (disabled)"},
       {"", "camera-video-symbolic", "dialog-warning-symbolic"}},
      {"both missing", {false, false, false}, {"-", "Allow Accessibility…", "Allow Screen Capture…"},
       {"", "preferences-desktop-accessibility-symbolic", "camera-video-symbolic"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WayfernMenuBarMenuState state{.presentationActionsSet = false, .launchState = Launch::ready, .recentThreads = {},
                                  .recentLoad = Load::ready, .account = std::nullopt};
    state.permissions = row.permissions;
    const auto menu = buildWayfernMenuBarMenu(state, recordingActions());
    EXPECT_EQ(accountMenuLabels(menu), row.labels);
    std::vector<std::string> icons;
    const auto first = std::ranges::find(menu, std::string("MCP Servers"), &platform::StatusNotifierMenuEntry::label) + 1;
    for (auto entry = first; entry != menu.end() && entry->label != "Settings…"; ++entry) icons.push_back(entry->iconName);
    icons.pop_back();  // the separator before Settings
    EXPECT_EQ(icons, row.icons);
  }
  // Without the permission state there is no section.
  EXPECT_EQ(accountMenuLabels(buildWayfernMenuBarMenu({.presentationActionsSet = true, .launchState = Launch::ready,
                                                       .recentThreads = {}, .recentLoad = Load::ready,
                                                       .account = std::nullopt},
                                                      recordingActions())),
            std::vector<std::string>{});
}

// Each entry is reported as chosen, then as the permission event a person's request from this menu is,
// and then asks the application model.
TEST_F(WayfernMenuBarMenuTest, ThePermissionEntriesReportTheirChoiceAndTheRequestThenAsk) {
  WayfernMenuBarMenuState state{.presentationActionsSet = true, .launchState = Launch::ready, .recentThreads = {},
                                .recentLoad = Load::ready, .account = std::nullopt};
  state.permissions = WayfernMenuBarMenuState::Permissions{false, false, false};
  auto actions = recordingActions();
  actions.requestAccessibility = [this] { chosen.push_back("accessibility"); };
  actions.requestScreenCapture = [this] { chosen.push_back("screen capture"); };
  const auto menu = buildWayfernMenuBarMenu(state, actions);
  struct Row {
    const char* label;
    const char* clicked;
    const char* requestEvent;
    const char* permissionType;
    const char* request;
  };
  const Row rows[] = {
      {"Allow Accessibility…", "menu_bar_request_accessibility_clicked", "permission_guide_opened", "accessibility",
       "accessibility"},
      {"Allow Screen Capture…", "menu_bar_request_screen_capture_clicked", "permission_authorize_clicked",
       "screen_capture", "screen capture"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    chosen.clear();
    const testing::ScopedRecordingClient analytics;
    const auto entry = std::ranges::find(menu, std::string(row.label), &platform::StatusNotifierMenuEntry::label);
    ASSERT_NE(entry, menu.end());
    entry->action();
    EXPECT_EQ(chosen, std::vector<std::string>{row.request});
    const auto events = analytics->eventsWithoutStamps();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, row.clicked);
    EXPECT_EQ(events[0].parameters.at("surface"), foundation::Json("menu_bar"));
    EXPECT_EQ(events[1].name, row.requestEvent);
    EXPECT_EQ(events[1].parameters.at("permission_type"), foundation::Json(row.permissionType));
    EXPECT_EQ(events[1].parameters.at("surface"), foundation::Json("menu_bar"));
    EXPECT_EQ(events[1].parameters.at("entry_point"), foundation::Json("menu"));
  }
}

// While the extension settings failed, Plugins, Skills and MCP servers wear the warning and say why to a
// screen reader; otherwise their own icons and nothing more.
TEST_F(WayfernMenuBarMenuTest, TheExtensionEntriesWarnWhileTheExtensionSettingsFailed) {
  struct Row {
    bool failed;
    WayfernLanguage language;
    std::vector<std::string> icons;
    std::vector<std::string> descriptions;
  };
  const std::string warning = "dialog-warning-symbolic";
  const Row rows[] = {
      {false, WayfernLanguage::english,
       {"package-x-generic-symbolic", "accessories-dictionary-symbolic", "network-workgroup-symbolic"},
       {"", "", ""}},
      {true, WayfernLanguage::english, {warning, warning, warning},
       {"Plugins, the extension settings need attention", "Skills, the extension settings need attention",
        "MCP Servers, the extension settings need attention"}},
      {true, WayfernLanguage::hebrew, {warning, warning, warning},
       {"תוספים, הגדרות ההרחבות דורשות טיפול", "מיומנויות, הגדרות ההרחבות דורשות טיפול",
        "שרתי MCP, הגדרות ההרחבות דורשות טיפול"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.failed ? "failed, " : "fine, ") + std::string(localeIdentifier(row.language)));
    WayfernMenuBarMenuState state{.presentationActionsSet = true, .launchState = Launch::ready, .recentThreads = {},
                                  .recentLoad = Load::ready, .account = std::nullopt, .language = row.language};
    state.extensionSettingsFailed = row.failed;
    const auto menu = buildWayfernMenuBarMenu(state, recordingActions());
    std::vector<std::string> icons, descriptions;
    for (std::size_t index = 5; index < 8; ++index) {
      icons.push_back(menu[index].iconName);
      descriptions.push_back(menu[index].accessibleDescription);
    }
    EXPECT_EQ(icons, row.icons);
    EXPECT_EQ(descriptions, row.descriptions);
    menu[5].action();
  }
  EXPECT_EQ(chosen, (std::vector<std::string>(3, "openExtensions")));
}

}  // namespace
}  // namespace wayfern
