// The composition root over the package the build staged: the stand-in runtime is its agent runtime,
// started and stopped through the application model over real pipes.
#include "app/shell/composition/application_composition.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/agent_tools/office_tools/assembly/testing/office_tools_stand_in_package.hpp"
#include "app/agent_tools/office_tools/download/office_tools_download_route.hpp"
#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/agent_tools/office_tools/tool/workspace_dependencies_status.hpp"
#include "app/browser_integration/companion_relay/companion_browser_connection_preparation_relay.hpp"
#include "app/conversation/desktop_services/display_tests/main_context_run.hpp"
#include "app/conversation/history_catalog/services/conversation_history_catalog.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/home_settings/launch_at_login/autostart_desktop_entry.hpp"
#include "app/feedback_telemetry/updates/macos_application_updater.hpp"
#include "app/shell/composition/testing/composition_test_inputs.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/file_user_defaults.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/download_host/download_host.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using foundation::testing::TemporaryDirectory;
using Launch = AgentRuntimeLaunchState::Case;

class ApplicationCompositionTest : public ::testing::Test {
 protected:
  std::unique_ptr<ApplicationComposition> compose(const std::filesystem::path& package, bool withServiceAddress) {
    return std::make_unique<ApplicationComposition>(testing::scratchCompositionInputs(package, home_.path(), withServiceAddress));
  }

  static std::optional<std::string> reasonOf(const ApplicationComposition& composition, std::string_view name) {
    for (const auto& service : composition.services()) {
      if (service.name == name) return service.unavailableReason.value_or("available");
    }
    return std::nullopt;
  }

  static CorvaneModelCatalogState catalogStateAfterLoad(ApplicationComposition& composition) {
    return foundation::testing::readUntil(
        [&] { return composition.run(composition.appModel()->corvaneModelCatalogState()).get(); },
        [](const auto& state) { return !std::holds_alternative<CorvaneModelCatalogState::Idle>(state.value); },
        "the model catalog never loaded");
  }

  static CorvaneAccountState accountStateAfterRefresh(ApplicationComposition& composition) {
    using Case = CorvaneAccountState::Case;
    return foundation::testing::readUntil(
        [&] { return composition.run(composition.appModel()->corvaneAccountState()).get(); },
        [](const auto& state) { return state.kind() != Case::idle && state.kind() != Case::refreshing; },
        "the account never left refreshing");
  }

  TemporaryDirectory home_;
};

TEST_F(ApplicationCompositionTest, ThePackagedRuntimeIsComposedAndTheModelStartsAndStopsIt) {
  auto composition = compose(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), true);
  EXPECT_EQ(reasonOf(*composition, "agentRuntime"), "available");
  EXPECT_EQ(reasonOf(*composition, "settings"), "available");
  EXPECT_EQ(reasonOf(*composition, "corvaneAccounts"), "available");
  EXPECT_EQ(reasonOf(*composition, "corvaneModelCatalog"), "available");
  EXPECT_EQ(reasonOf(*composition, "turnCostSnapshots"), "disabled");
  EXPECT_EQ(reasonOf(*composition, "agentExtensionSettings"), "available");
  ASSERT_TRUE(composition->appModel()->agentExtensionSettings());
  EXPECT_EQ(composition->appModel()->agentExtensionSettings()->skillsWorkspaceURL(), composition->vadedHomeURL());
  EXPECT_EQ(reasonOf(*composition, "officeToolsInstallation"), "available");
  ASSERT_TRUE(composition->officeTools());
  // The settings pages reach the one office tools installation through the extension settings.
  EXPECT_EQ(composition->appModel()->agentExtensionSettings()->officeTools(), composition->officeTools());
  EXPECT_EQ(reasonOf(*composition, "corvaneZurireviBrowserIntegration"), "available");
  ASSERT_TRUE(composition->appModel()->corvaneZurireviBrowserIntegration());
  // The companions' preparation runs over the same handle.
  EXPECT_EQ(reasonOf(*composition, "browserConnectionPreparationRelay"), "available");
  ASSERT_TRUE(composition->browserConnectionPreparation());
  const auto& preparation = composition->browserConnectionPreparation()->configuration();
  ASSERT_TRUE(preparation.has_value()) << "the relay was left unconfigured";
  EXPECT_EQ(preparation->integration, composition->appModel()->corvaneZurireviBrowserIntegration());
  EXPECT_EQ(reasonOf(*composition, "analyticsAndCrashReporting"), "available");
  // The package's own appearance manifest and figures: the mascot starts on the default, and the home
  // window offers seven distinct appearances.
  EXPECT_EQ(reasonOf(*composition, "mascotAppearance"), "available");
  const auto& mascotAppearance = composition->appModel()->mascotAppearance();
  ASSERT_TRUE(mascotAppearance && mascotAppearance->application());
  const auto& preference = *mascotAppearance->application()->preference;
  EXPECT_EQ(preference.homeAppearanceList().ids().size(), HomeMascotAppearanceList::kCount);
  EXPECT_EQ(preference.selection().id.rawValue(), "fox");
  EXPECT_EQ(reasonOf(*composition, "mascotVisibility"), "available");
  // Composed over the desktop once the application has launched.
  EXPECT_EQ(reasonOf(*composition, "mascotPresentation"), "available");
  EXPECT_EQ(reasonOf(*composition, "companionApplication"), "available");
  EXPECT_FALSE(composition->companionApplication().service()) << "the companions were composed before the launch";
  EXPECT_EQ(composition->vadedHomeURL(), home_.path() / "data" / "Corvane Talvo" / "AgentRuntime" / "VadedHome");

  composition->run(composition->appModel()->start()).get();
  const auto ready = testing::settledLaunchState(*composition);
  ASSERT_EQ(ready.kind(), Launch::ready) << ready.plainText();
  EXPECT_TRUE(std::holds_alternative<CorvaneModelCatalogState::Ready>(catalogStateAfterLoad(*composition).value));
  // The first refresh finds no credential in the keychain: nobody is signed in, and no request was made.
  EXPECT_EQ(accountStateAfterRefresh(*composition), CorvaneAccountState(CorvaneAccountState::SignedOut{}));
  EXPECT_EQ(composition->run(composition->appModel()->stopAgentRuntime()).get(), std::nullopt);
  EXPECT_EQ(composition->run(composition->appModel()->agentRuntimeLaunchState()).get().kind(), Launch::stopped);
  EXPECT_NE(::kill(ready.identity()->processIdentifier, 0), 0) << "the runtime process still runs";
}

// A runtime that ends on its own is one non-fatal report of the bus, which reaches the crash-report
// client through the application's error-reporting queue.
TEST_F(ApplicationCompositionTest, ARuntimeThatEndsOnItsOwnIsReportedToTheCrashReportClient) {
  const testing::ScopedRecordingClient client;
  auto composition = compose(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), true);
  composition->run(composition->appModel()->start()).get();
  const auto ready = testing::settledLaunchState(*composition);
  ASSERT_EQ(ready.kind(), Launch::ready) << ready.plainText();
  ASSERT_EQ(::kill(ready.identity()->processIdentifier, SIGKILL), 0);

  const auto reported = [&] {
    for (const auto& model : client->callsOf<platform::NonFatalExceptionModel>()) {
      if (model.name.find("runtime_transport") != std::string::npos) return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!reported() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(reported()) << "the end of the runtime's event stream never reached the crash-report client";
  EXPECT_EQ(composition->run(composition->appModel()->stopAgentRuntime()).get(), std::nullopt);
}

// The windows read the permissions from the model: the state the permissions' reading and requests
// change, announced there. The services of the main context the model holds go with the composition.
TEST_F(ApplicationCompositionTest, TheModelHoldsThePermissionStateAndItsMainContextServicesEndWithTheComposition) {
  using Authorization = SystemPermissionAuthorization;
  auto composition = compose(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), true);
  auto& model = *composition->appModel();  // not held: the composition lets it go
  ASSERT_TRUE(model.systemPermissions());
  auto& permissions = *model.systemPermissions();
  EXPECT_EQ(&permissions, &composition->permissions().model()) << "the model shows a copy";
  int notices = 0;
  const auto token = permissions.addPermissionObserver([&] { ++notices; });
  for (const SystemPermissionSnapshot snapshot : {SystemPermissionSnapshot{Authorization::granted, Authorization::granted},
                                                  SystemPermissionSnapshot{Authorization::granted, Authorization::notGranted},
                                                  SystemPermissionSnapshot{Authorization::notGranted, Authorization::granted}}) {
    composition->permissions().model().refreshSystemPermissionSnapshot(snapshot);
    EXPECT_EQ(permissions.permissionState().snapshot, snapshot);
  }
  EXPECT_EQ(notices, 3);
  permissions.removePermissionObserver(token);
  // The settings pages read the settings and the account's web addresses there too.
  EXPECT_EQ(model.settings().compositionFailure(), nullptr);
  EXPECT_TRUE(model.corvaneAccountWebConfiguration().has_value());

  const std::weak_ptr companions = model.companionApplication();
  const std::weak_ptr extensions = model.agentExtensionSettings();
  const std::weak_ptr memory = model.agentMemorySettings();
  const std::weak_ptr browser = model.corvaneZurireviBrowserIntegration();
  ASSERT_FALSE(companions.expired() || extensions.expired() || memory.expired() || browser.expired())
      << "the model holds none of them";
  composition.reset();
  EXPECT_TRUE(companions.expired()) << "the companions outlived the composition";
  EXPECT_TRUE(extensions.expired()) << "the extension settings outlived the composition";
  EXPECT_TRUE(memory.expired()) << "the memory settings outlived the composition";
  EXPECT_TRUE(browser.expired()) << "the browser integration outlived the composition";
}

boost::asio::awaitable<bool> refreshedMemorySettings(std::shared_ptr<AgentMemorySettingsHandle> handle) {
  co_await handle->refresh();
  co_await handle->instructions().reload(true);
  co_return true;
}

// It runs the GLib default context, where the home model of a composition made before in the same process
// left work for a context that has ended: ctest runs each test in a process of its own.
TEST_F(ApplicationCompositionTest, TheMemorySettingsAndInstructionsReadTheRuntimeAndItsHomeOnTheMainContext) {
  auto composition = compose(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), true);
  EXPECT_EQ(reasonOf(*composition, "agentMemorySettings"), "available");
  const auto home = *composition->vadedHomeURL();
  foundation::testing::writeTestFile(home / "stand-in" / "scenario.json", R"({"configuration": {}})");
  composition->run(composition->appModel()->start()).get();
  const auto launched = testing::settledLaunchState(*composition);
  ASSERT_EQ(launched.kind(), Launch::ready) << launched.plainText();

  const auto handle = composition->appModel()->agentMemorySettings();
  ASSERT_EQ(testing::runOnMainContext(refreshedMemorySettings(handle)), true);
  EXPECT_EQ(handle->phase(), AgentMemorySettingsPhase::ready());
  // The start trusted the owned browser's Stop hook in the user's configuration: its second version.
  EXPECT_EQ(handle->snapshot(), (AgentMemorySettingsSnapshot{true, true, (home / "config.toml").string(), "stand-in-v2"}));
  EXPECT_EQ(handle->instructions().saved(), std::string(defaultGlobalInstructions()));
  EXPECT_EQ(foundation::testing::readTestFile(home / "AGENTS.md"), defaultGlobalInstructions());
  EXPECT_EQ(composition->run(composition->appModel()->stopAgentRuntime()).get(), std::nullopt);
}

// Sets the variables for its lifetime (the office tools read the process's own environment).
class ScopedVariables {
 public:
  explicit ScopedVariables(std::vector<std::pair<std::string, std::string>> variables)
      : variables_(std::move(variables)) {
    for (const auto& [name, value] : variables_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedVariables() {
    for (const auto& [name, value] : variables_) ::unsetenv(name.c_str());
  }
  ScopedVariables(const ScopedVariables&) = delete;
  ScopedVariables& operator=(const ScopedVariables&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> variables_;
};

// The preparation as `./dev run` makes it: a test build's release settings file, read while composing,
// and the build's download origin routed to the download host stand-in serving the build's package. Started
// from the settings page on the main context, where no file may be read, it installs, registers the plugin
// with the stand-in runtime, and the agent's tool then reads the tools as available.
TEST_F(ApplicationCompositionTest, TheOfficeToolsAreInstalledFromTheRoutedOriginAndTheToolReadsThemAvailable) {
  const auto package = office_tools_testing::buildsStandInPackage();
  stand_ins::DownloadHost host;
  const std::string& url = officeToolsArchiveURL();
  const std::size_t name = std::string_view("https://").size();
  const std::size_t path = url.find('/', name);
  host.publish(url.substr(path), foundation::testing::readTestFile(package.archive), "\"built\"");
  const ScopedVariables variables(
      {{std::string(kOfficeToolsTestReleaseSettingsVariable),
        (package.archive.parent_path() / "release-settings.json").string()},
       {std::string(kOfficeToolsTestConnectToVariable), host.connectTo(url.substr(name, path - name))},
       {std::string(kOfficeToolsTestCertificateAuthorityVariable), stand_ins::testCaCertificate()}});
  auto composition = compose(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), true);
  const auto home = *composition->vadedHomeURL();
  foundation::testing::writeTestFile(home / "stand-in" / "scenario.json", R"({"extensions": {"skills": []}})");
  composition->run(composition->appModel()->start()).get();
  const auto launched = testing::settledLaunchState(*composition);
  ASSERT_EQ(launched.kind(), Launch::ready) << launched.plainText();

  const auto officeTools = composition->officeTools();
  const auto extensions = composition->appModel()->agentExtensionSettings();
  ASSERT_EQ(testing::runOnMainContext([](auto tools, auto settings) -> boost::asio::awaitable<bool> {
              tools->startInstallation(settings, "settings");
              co_return true;
            }(officeTools, extensions)),
            true);
  // The run goes on from the main context: it is turned until the run has ended.
  for (const auto giveUp = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
       officeTools->hasTask() && std::chrono::steady_clock::now() < giveUp;) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(officeTools->hasTask());
  ASSERT_EQ(officeTools->phase().kind, OfficeToolsInstallationPhase::Case::installed)
      << (officeTools->phase().failure ? officeTools->phase().failure->detailText() : "");
  EXPECT_EQ(host.requests().size(), 1u);
  const auto answer = workspaceDependenciesStatus(*officeTools, extensions->skills());
  EXPECT_TRUE(answer.success);
  EXPECT_EQ(*answer.value.findString("status"), "available");
  EXPECT_EQ(composition->run(composition->appModel()->stopAgentRuntime()).get(), std::nullopt);
}

// Disabled: about one run in twenty-five crashes after this test body, while the composition's
// destructor joins its context thread (a strand's ready queue is corrupt; the runtime's stop cancels the
// event pump during a call on another strand). Run it with --gtest_also_run_disabled_tests while looking
// for the cause.
TEST_F(ApplicationCompositionTest, TheHistoryCatalogListsTheRuntimesThreadsWithTheirApplications) {
  auto composition = compose(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), true);
  EXPECT_EQ(reasonOf(*composition, "conversationHistory"), "available");
  EXPECT_EQ(reasonOf(*composition, "conversationHistoryListChanges"), "available");
  const auto workspace = home_.path() / "data" / "Corvane Talvo" / "AgentWorkspaces" / "com.example.Editor" / "w1";
  std::filesystem::create_directories(workspace);
  // The stand-in runtime answers the history's one "thread/list" with one thread in that workspace.
  foundation::testing::writeTestFile(
      *composition->vadedHomeURL() / "stand-in" / "scenario.json",
      R"({"rules": [{"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "result": )"
      R"({"data": [{"id": "t1", "cwd": ")" + workspace.string() +
          R"(", "preview": "p", "recencyAt": 100, "status": {"type": "idle"}}], "nextCursor": null}}]}]})");

  composition->run(composition->appModel()->start()).get();
  const auto launched = testing::settledLaunchState(*composition);
  ASSERT_EQ(launched.kind(), Launch::ready) << launched.plainText();
  const auto page = composition->run(composition->appModel()->conversationHistory()->load(
                                         {ConversationHistoryScope::all(), std::nullopt, false}, 50, false))
                        .get();
  ASSERT_TRUE(page.has_value()) << foundation::caseName(page.error().kind());
  ASSERT_EQ(page->threads.size(), 1u);
  EXPECT_EQ(page->threads[0].id.rawValue(), "t1");
  ASSERT_NE(page->threads[0].targetApplicationResolution.application(), nullptr);
  EXPECT_EQ(page->threads[0].targetApplicationResolution.application()->rawValue(), "com.example.Editor");
  EXPECT_FALSE(page->hasMore);
  EXPECT_EQ(composition->run(composition->appModel()->stopAgentRuntime()).get(), std::nullopt);
}

TEST_F(ApplicationCompositionTest, TheRuntimeIsComposedFromTheAccountsDependenciesWithOrWithoutAnAddressReplacingTheirs) {
  for (const bool withServiceAddress : {false, true}) {
    auto composition = compose(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), withServiceAddress);
    EXPECT_EQ(reasonOf(*composition, "corvaneAccounts"), "available") << withServiceAddress;
    EXPECT_EQ(reasonOf(*composition, "agentRuntime"), "available") << withServiceAddress;
  }
}

TEST_F(ApplicationCompositionTest, WhatCannotBeComposedIsUnavailableWithItsReasonAndTheLaunchGoesOn) {
  TemporaryDirectory emptyPackage;
  TemporaryDirectory unversionedPackage;
  const platform::ApplicationPackage unversioned(unversionedPackage.path());
  foundation::testing::writeTestFile(unversioned.informationDictionaryFile(), R"({"WayfernCorvaneEnvironment": "production"})");
  std::filesystem::create_directories(unversioned.resourcesDirectory());
  const struct {
    std::filesystem::path package;
    std::string catalogReason;
    std::string accountReason;
    std::string runtimeReason;
  } cases[] = {
      // No version: the environment is known, so the catalog composes; the account and the runtime it
      // would give its dependencies do not.
      {unversionedPackage.path(), "available", "applicationVersionInvalid", "corvaneAccount(failure: applicationVersionInvalid)"},
      // No information dictionary: no service environment, so neither account, catalog nor runtime.
      {emptyPackage.path(), "environmentUnavailable", "environmentConfigurationMissing", "corvaneAccount(failure: environmentConfigurationMissing)"},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.package.string());
    // The model-service address of the environment replaces the account's, never stands in for it.
    auto composition = compose(example.package, true);
    EXPECT_EQ(reasonOf(*composition, "agentRuntime"), example.runtimeReason);
    EXPECT_EQ(reasonOf(*composition, "corvaneModelCatalog"), example.catalogReason);
    EXPECT_EQ(reasonOf(*composition, "corvaneAccounts"), example.accountReason);
    // Without a runtime the companions' preparations are told so, and leave nothing to undo or record.
    EXPECT_EQ(reasonOf(*composition, "browserConnectionPreparationRelay"), "available");
    const auto& preparation = composition->browserConnectionPreparation()->configuration();
    ASSERT_TRUE(preparation.has_value()) << "the relay was left unconfigured";
    const AgentCompanionSubmissionSource chrome{CompanionActivationID{foundation::Uuid::random()},
                                                WindowIdentity{77, 4242}, "Google Chrome", "com.google.Chrome"};
    EXPECT_EQ(composition->run(preparation->preflight(chrome)).get(),
              VadedJSONValue(VadedJSONObject{
                  {"status", "needsDiagnosis"}, {"reason", "agentRuntimeUnavailable"}, {"decisionRequired", true}}));
    composition->run(preparation->invalidate(chrome)).get();
    composition->run(preparation->recordFailure(chrome, VadedJSONValue(VadedJSONObject{{"status", "failed"}}))).get();
    // Neither package carries the mascot's manifest.
    EXPECT_EQ(reasonOf(*composition, "mascotAppearance"), "resourceMissing(MascotAppearances)");
    EXPECT_EQ(composition->vadedHomeURL(), std::nullopt);
    composition->run(composition->appModel()->start()).get();
    EXPECT_EQ(composition->run(composition->appModel()->phase()).get(), AppPhase::ready);
    EXPECT_EQ(testing::settledLaunchState(*composition).kind(), Launch::unavailable);
    // The history is composed all the same; its queries say why there is nothing to list.
    const auto page = composition->run(composition->appModel()->conversationHistory()->load(
                                           {ConversationHistoryScope::all(), std::nullopt, false}, 50, false))
                          .get();
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().kind(), ConversationHistoryCatalogFailure::Case::runtimeUnavailable);
    EXPECT_EQ(composition->run(composition->appModel()->stopAgentRuntime()).get(), std::nullopt);
  }
}

boost::asio::awaitable<WayfernUpdatePhase> updatePhaseOf(std::shared_ptr<WayfernUpdateModel> updates) {
  co_return updates->phase();
}

// The first launch registers the package's program in the autostart folder; the updater says it cannot
// update. Both on the model's main context, over the files of the test's own XDG folders.
TEST_F(ApplicationCompositionTest, TheFirstLaunchRegistersLaunchAtLoginAndTheUpdaterSaysItCannotUpdate) {
  TemporaryDirectory packageRoot;
  const platform::ApplicationPackage package(packageRoot.path());
  const auto program = package.executablesDirectory() / "corvane-talvo";
  foundation::testing::writeTestFile(program, "#!/bin/sh\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  foundation::testing::writeTestFile(home_.path() / "share" / "applications" / "ai.corvane.talvo.desktop",
                                     "[Desktop Entry]\nType=Application\nName=Corvane Talvo\nExec=corvane-talvo %U\n");
  auto composition = compose(packageRoot.path(), true);
  EXPECT_EQ(reasonOf(*composition, "launchAtLogin"), "available");
  EXPECT_EQ(reasonOf(*composition, "updates"), "available");
  composition->run(composition->appModel()->start()).get();

  const auto entry = home_.path() / "config" / "autostart" / "ai.corvane.talvo.desktop";
  ASSERT_TRUE(foundation::testing::eventually([&] { return std::filesystem::exists(entry); })) << entry;
  const auto keys = desktopEntryKeys(foundation::testing::readTestFile(entry));
  ASSERT_TRUE(keys);
  EXPECT_EQ(programOfExecValue(keys->at("Exec")), program.string());
  const auto defaults = platform::FileUserDefaults::open(home_.path() / "config" / "corvane-talvo", "ai.corvane.talvo");
  ASSERT_TRUE(defaults);
  EXPECT_EQ((*defaults)->boolean("launchAtLogin.initialRegistrationAttempted"), true);

  const auto updates = composition->appModel()->updates();
  ASSERT_TRUE(updates);
  (void)foundation::testing::eventually([&] {
    return !std::holds_alternative<WayfernUpdatePhase::idle>(composition->run(updatePhaseOf(updates)).get().value);
  });
  EXPECT_EQ(composition->run(updatePhaseOf(updates)).get(),
            (WayfernUpdatePhase{WayfernUpdatePhase::failed{
                {WayfernUpdateFailure::configuration{std::string(kInvalidUpdateConfiguration)}}}}));
  EXPECT_EQ(composition->run(composition->appModel()->stopAgentRuntime()).get(), std::nullopt);
}

}  // namespace
}  // namespace wayfern
