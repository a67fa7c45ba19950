// The office tools handle's runs as the agent's "load_workspace_dependencies" tool reports them: launch,
// request, cancel and termination, with the installer and the registration scripted by the test (neither
// crosses a process boundary here; the registration's own tests run against the stand-in runtime). The
// tool reaches the handle through the real extensions backend, whose bus child is the stand-in runtime.
#include "app/agent_tools/office_tools/tool/office_tools_dynamic_tool_dispatcher.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <thread>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/agent_tools/office_tools/tool/workspace_dependencies_status.hpp"
#include "app/agent_tools/office_tools/vocabulary/office_tools_release_settings.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using PhaseCase = OfficeToolsInstallationPhase::Case;
using Handle = OfficeToolsInstallationHandle;

const MacOSOfficeToolsInstallation kInstallation{"/data/OfficeTools/0.2.1/linux-x86_64/office-tools-0.2.1-linux-x86_64",
                                                 "/data/OfficeTools/0.2.1/linux-x86_64/plugin-0.2.1-app.10"};

// One awaited step the test settles: an installer run or a registration.
template <class T>
struct PendingStep {
  std::shared_ptr<foundation::SharedOutcome<T>> outcome;
  void settle(T value) const { outcome->resolve(std::move(value)); }
};

class OfficeToolsHandleTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  // The office tools over a backend of their own, offered to it and connected to the tool as the
  // application composes them.
  std::shared_ptr<Handle> makeOfficeTools(Handle::MakeInstaller makeInstaller) {
    if (!handle_) startWith(R"({"extensions": {}})");
    auto handle = std::make_shared<Handle>(Handle::Dependencies{
        .mainExecutor = main_.get_executor(),
        .makeInstaller = std::move(makeInstaller),
        .registerPlugin =
            [this](MacOSOfficeToolsInstallation installation, std::shared_ptr<AgentExtensionSettingsHandle>)
            -> boost::asio::awaitable<std::expected<void, OfficeToolsInstallationFailure>> {
          registered_.push_back(installation);
          auto step = std::make_shared<foundation::SharedOutcome<std::expected<void, OfficeToolsInstallationFailure>>>();
          registrations_.push_back({step});
          co_return co_await step->wait();
        },
        .reportFailure = [this](const OfficeToolsInstallationFailure& failure) { reported_.push_back(failure.detailText()); }});
    dispatcher_.connect(handle_);
    handle_->offerOfficeTools(handle);
    return handle;
  }
  // An installer whose runs the test settles; each run's progress sink is kept.
  std::shared_ptr<Handle> scriptedHandle() {
    return makeOfficeTools([this]() -> std::expected<Handle::Installer, std::string> {
      return [this](Handle::ProgressSink progress) -> boost::asio::awaitable<Handle::InstallResult> {
        auto step = std::make_shared<foundation::SharedOutcome<Handle::InstallResult>>();
        runs_.push_back({step});
        sinks_.push_back(std::move(progress));
        co_return co_await step->wait();
      };
    });
  }

  // The tool's answer: the decoded JSON text and the success flag.
  std::pair<VadedJSONValue, bool> ask(std::string_view arguments = "{}", std::optional<std::string> toolNamespace = {}) {
    auto answer = futureOfCall(arguments, std::move(toolNamespace));
    EXPECT_TRUE(answer.has_value()) << "the tool answers its own calls";
    if (!answer) return {};
    return {foundation::readJson(answer->contentItems.at(0).value()).value(), answer->success};
  }
  AgentRuntimeDynamicToolOutcome futureOfCall(std::string_view arguments, std::optional<std::string> toolNamespace) {
    AgentRuntimeDynamicToolCall call{.identity = {VadedRequestID::integer(1), testing::kGeneration,
                                                  testing::thread("thr_1"), testing::turn("turn_1"), "call_1"},
                                     .toolNamespace = std::move(toolNamespace),
                                     .tool = "load_workspace_dependencies",
                                     .arguments = foundation::readJson(arguments).value(),
                                     .visionServiceSelection = std::nullopt};
    auto future = foundation::testing::futureOfAwaitable(main_.get_executor(), dispatcher_.handle(std::move(call)));
    settle();
    return future.get();
  }
  void settle() {
    main_.restart();
    main_.poll();
  }
  static std::string stageOf(const VadedJSONValue& answer) {
    const auto* progress = answer.find("progress");
    return progress && progress->findString("stage") ? *progress->findString("stage") : "";
  }

  OfficeToolsDynamicToolDispatcher dispatcher_;
  std::vector<PendingStep<Handle::InstallResult>> runs_;
  std::vector<Handle::ProgressSink> sinks_;
  std::vector<PendingStep<std::expected<void, OfficeToolsInstallationFailure>>> registrations_;
  std::vector<MacOSOfficeToolsInstallation> registered_;
  std::vector<std::string> reported_;
};

TEST_F(OfficeToolsHandleTest, WithoutTheExtensionsBackendOrItsOfficeToolsTheChannelIsUnavailable) {
  const std::pair unavailable{json(R"({"error": "officePluginChannelUnavailable", "decisionRequired": true})"), false};
  EXPECT_EQ(ask(), unavailable) << "before the composition connects the tool";

  startWith(R"({"extensions": {}})");
  dispatcher_.connect(handle_);
  EXPECT_EQ(ask(), unavailable) << "a backend that was offered no office tools";

  const auto officeTools = scriptedHandle();
  ASSERT_EQ(*ask().first.findString("error"), "officeToolsInstallationNotConfirmed");
  handle_.reset();
  EXPECT_EQ(ask(), unavailable) << "the backend is gone while the office tools are still held";
}

TEST_F(OfficeToolsHandleTest, ToolAnswersOnlyItsOwnCallsAndOnlyWithEmptyArguments) {
  EXPECT_EQ(futureOfCall("{}", "corvane_talvo_watch").error(), AgentRuntimeDynamicToolDispatchFailure::unavailable);

  const auto handle = scriptedHandle();
  for (const auto* arguments : {R"({"x": 1})", "[]", "null"}) {
    EXPECT_EQ(ask(arguments).first, foundation::readJson(R"({"error": "invalidArguments", "decisionRequired": true})").value())
        << arguments;
  }
  const auto [before, success] = ask();
  EXPECT_FALSE(success);
  EXPECT_EQ(*before.findString("error"), "officeToolsInstallationNotConfirmed") << "nothing ran in this launch";
  EXPECT_EQ(*before.findString("status"), "unavailable");
}

TEST_F(OfficeToolsHandleTest, LaunchRunsOnceReportsNewestProgressThenRegistersAndAnswersReady) {
  const auto handle = scriptedHandle();
  handle->agentRuntimeStarted(nullptr);
  handle->agentRuntimeStarted(nullptr);  // a restart of the runtime in the same launch
  handle->startInstallation(nullptr, "settings");  // while a run is in progress
  settle();
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_TRUE(handle->startupAttempted());
  const auto [started, startedSuccess] = ask();
  EXPECT_FALSE(startedSuccess);
  const auto expectedTotal = officeToolsReleaseSettings().value().archiveSize;
  EXPECT_EQ(*started.find("progress"), (VadedJSONValue(VadedJSONObject{
                                           {"stage", "downloading"}, {"receivedBytes", 0}, {"totalBytes", expectedTotal}})));
  EXPECT_TRUE(started.find("decisionRequired")->ifBool() && *started.find("decisionRequired")->ifBool());

  // Progress from another thread: only the newest reaches the phase.
  std::thread([&] {
    sinks_[0](MacOSOfficeToolsProgress::downloading(10));
    sinks_[0](MacOSOfficeToolsProgress::of(MacOSOfficeToolsProgress::Case::extracting));
    sinks_[0](MacOSOfficeToolsProgress::of(MacOSOfficeToolsProgress::Case::verifying));
  }).join();
  settle();
  EXPECT_EQ(stageOf(ask().first), "verifying");

  runs_[0].settle(kInstallation);
  settle();
  EXPECT_EQ(handle->phase().kind, PhaseCase::registering);
  sinks_[0](MacOSOfficeToolsProgress::downloading(99));  // late: changes nothing
  settle();
  EXPECT_EQ(stageOf(ask().first), "registering");
  ASSERT_EQ(registered_, std::vector{kInstallation});

  registrations_[0].settle({});
  settle();
  EXPECT_EQ(handle->phase().kind, PhaseCase::installed);
  EXPECT_FALSE(handle->hasTask());
  EXPECT_FALSE(handle->operationID());
  const auto [ready, readySuccess] = ask();
  EXPECT_TRUE(readySuccess);
  EXPECT_EQ(*ready.findString("status"), "available");
  EXPECT_EQ(*ready.findString("launcher"), kInstallation.pluginRoot.string() + "/bin/office-tools");
  EXPECT_TRUE(reported_.empty());
}

TEST_F(OfficeToolsHandleTest, CancellingTheDownloadEndsCancelledAndReportsNothing) {
  const auto handle = scriptedHandle();
  handle->startInstallation(nullptr, "settings");
  settle();
  handle->cancel();
  settle();
  EXPECT_EQ(handle->phase().kind, PhaseCase::cancelled);
  EXPECT_FALSE(handle->hasTask());
  EXPECT_FALSE(handle->operationID());
  EXPECT_TRUE(reported_.empty());
  EXPECT_EQ(*ask().first.findString("error"), "officeToolsInstallationCancelled");

  // A new run from the settings page begins a complete preparation.
  handle->startInstallation(nullptr, "settings");
  settle();
  EXPECT_EQ(runs_.size(), 2u);
  runs_[1].settle(std::unexpected(MacOSOfficeToolsFailure::cancelled()));
  settle();
  EXPECT_EQ(handle->phase().kind, PhaseCase::cancelled) << "the installer's own cancellation";
  EXPECT_TRUE(reported_.empty());
}

TEST_F(OfficeToolsHandleTest, ARegistrationWhoseRequestWasCancelledEndsCancelledAndReportsNothing) {
  const auto handle = scriptedHandle();
  handle->startInstallation(nullptr, "settings");
  settle();
  runs_[0].settle(kInstallation);
  settle();
  ASSERT_EQ(handle->phase().kind, PhaseCase::registering);
  registrations_[0].settle(std::unexpected(OfficeToolsInstallationFailure::plugin(AgentExtensionSettingsFailure::runtime(
      AgentRuntimeBusFailure::localWaitCancelled(AgentRuntimeMethod::pluginInstall, true)))));
  settle();
  EXPECT_EQ(handle->phase().kind, PhaseCase::cancelled);
  EXPECT_FALSE(handle->hasTask());
  EXPECT_TRUE(reported_.empty());

  // Any other failure of the bus is the run's failure.
  handle->startInstallation(nullptr, "settings");
  settle();
  runs_[1].settle(kInstallation);
  settle();
  registrations_[1].settle(std::unexpected(OfficeToolsInstallationFailure::plugin(
      AgentExtensionSettingsFailure::runtime(AgentRuntimeBusFailure::runtimeUnavailable()))));
  settle();
  EXPECT_EQ(handle->phase().kind, PhaseCase::failed);
  EXPECT_EQ(reported_.size(), 1u);
}

TEST_F(OfficeToolsHandleTest, StopWaitsForTheRegistrationAndGivesItsFailureAndNothingStartsAfterwards) {
  const auto handle = scriptedHandle();
  handle->startInstallation(nullptr, "startup");
  settle();
  runs_[0].settle(kInstallation);
  settle();
  auto stopped = foundation::testing::futureOfAwaitable(main_.get_executor(), handle->stop());
  settle();
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "a registration is not cancelled";
  EXPECT_EQ(ask().first, foundation::readJson(R"({"error": "applicationTerminating", "decisionRequired": true})").value());
  registrations_[0].settle(std::unexpected(OfficeToolsInstallationFailure::registrationUnconfirmed({"x"})));
  settle();
  const auto failure = stopped.get();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), OfficeToolsInstallationFailure::Case::registrationUnconfirmed);
  EXPECT_EQ(reported_.size(), 1u);
  EXPECT_EQ(handle->installation(), kInstallation) << "kept after a later failure";

  handle->startInstallation(nullptr, "settings");
  handle->agentRuntimeStarted(nullptr);
  settle();
  EXPECT_EQ(runs_.size(), 1u);
  ASSERT_EQ(handle->phase().kind, PhaseCase::failed);
  EXPECT_EQ(handle->phase().failure->detailText(), OfficeToolsInstallationFailure::preparation("applicationTerminating").detailText());
  auto again = foundation::testing::futureOfAwaitable(main_.get_executor(), handle->stop());
  settle();
  EXPECT_FALSE(again.get()) << "no task: nothing to wait for";
}

TEST_F(OfficeToolsHandleTest, StoppingWhilePreparingCancelsTheRun) {
  const auto handle = scriptedHandle();
  handle->agentRuntimeStarted(nullptr);
  auto stopped = foundation::testing::futureOfAwaitable(main_.get_executor(), handle->stop());
  settle();
  EXPECT_FALSE(stopped.get());
  EXPECT_EQ(handle->phase().kind, PhaseCase::cancelled);
}

TEST_F(OfficeToolsHandleTest, AnInstallerThatCannotBeMadeFailsThePreparationWithItsReason) {
  const auto handle = makeOfficeTools([]() -> std::expected<Handle::Installer, std::string> {
    return std::unexpected(std::string("no data home: XDG_DATA_HOME"));
  });
  handle->agentRuntimeStarted(nullptr);
  settle();
  ASSERT_EQ(handle->phase().kind, PhaseCase::failed);
  EXPECT_EQ(reported_.size(), 1u);
  const auto [answer, success] = ask();
  EXPECT_FALSE(success);
  EXPECT_EQ(*answer.findString("status"), "failed");
  EXPECT_EQ(*answer.find("error"), handle->phase().failure->jsonValue());
  EXPECT_EQ(handle->phase().failure->kind(), OfficeToolsInstallationFailure::Case::preparation);
  EXPECT_NE(handle->phase().failure->detailText().find("no data home: XDG_DATA_HOME"), std::string::npos);
}

TEST(WorkspaceDependenciesStatusTest, TheReadyObjectNamesEveryPathAndWhichSkillsAreEnabled) {
  boost::asio::io_context io;
  Handle handle({.mainExecutor = io.get_executor(), .makeInstaller = {}, .registerPlugin = {}, .reportFailure = {}});
  const auto& plugin = kInstallation.pluginRoot;
  const auto dependencies = kInstallation.runtimeRoot / "runtime/dependencies";
  const std::vector<AgentExtensionSkill> skills = {
      {.name = "office-tools:documents", .description = "", .path = "/s/d", .scope = {}, .enabled = true},
      {.name = "office-tools:spreadsheets", .description = "", .path = "/s/s", .scope = {}, .enabled = false},
  };
  // The ready object needs an installed run; one whose registration succeeds at once.
  auto ready = std::make_shared<Handle>(Handle::Dependencies{
      .mainExecutor = io.get_executor(),
      .makeInstaller = []() -> std::expected<Handle::Installer, std::string> {
        return [](Handle::ProgressSink) -> boost::asio::awaitable<Handle::InstallResult> { co_return kInstallation; };
      },
      .registerPlugin = [](MacOSOfficeToolsInstallation, std::shared_ptr<AgentExtensionSettingsHandle>)
          -> boost::asio::awaitable<std::expected<void, OfficeToolsInstallationFailure>> {
        co_return std::expected<void, OfficeToolsInstallationFailure>();
      },
      .reportFailure = {}});
  ready->startInstallation(nullptr, "settings");
  io.run();
  const auto answer = workspaceDependenciesStatus(*ready, skills);
  EXPECT_TRUE(answer.success);
  const auto entry = [&](std::string_view name, bool enabled) {
    return VadedJSONValue(VadedJSONObject{{"name", name}, {"enabled", enabled},
                                          {"path", (plugin / "skills" / name / "SKILL.md").string()}});
  };
  EXPECT_EQ(answer.value, (VadedJSONValue(VadedJSONObject{
      {"status", "available"}, {"version", "0.2.1"}, {"runtimeRoot", kInstallation.runtimeRoot.string()},
      {"launcher", (plugin / "bin/office-tools").string()}, {"pluginVersion", "0.2.1-app.10"},
      {"fontConfiguration", (plugin / "fontconfig/fonts.conf").string()},
      {"nodeExecutable", (dependencies / "node/bin/node").string()},
      {"nodeModulesPath", (dependencies / "node/node_modules").string()},
      {"pythonExecutable", (dependencies / "python/bin/python3").string()},
      {"binOverridePath", (dependencies / "bin/override").string()},
      {"skills", VadedJSONArray{entry("documents", true), entry("spreadsheets", false), entry("presentations", false)}},
      {"nextStep", "Read the matching enabled Skill, resolve bundled paths with the launcher, then explicitly choose the "
                   "document operation. Prepare a private task workspace with the launcher before importing Node "
                   "modules. Do not write into the shared runtime or plugin."},
      {"decisionRequired", false}})));
  EXPECT_FALSE(workspaceDependenciesStatus(handle, skills).success) << "before any run";
}

}  // namespace
}  // namespace wayfern
