// The app-server process with the owned browser's real services, against the stand-in runtime, over a copy
// of the staged package: what the runtime is launched with, what exists on disk and which processes run
// while it runs, and that nothing is left after its stop.
#include "app/browser_integration/owned_runtime/services/owned_browser_runtime_services.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/infrastructure/supervision/agent_runtime_supervisor.hpp"
#include "app/agent_runtime/process/lifecycle/companion_preparation_diagnosis.hpp"
#include "app/agent_runtime/process/testing/app_server_process_fixture.hpp"
#include "app/browser_integration/owned_runtime/artifacts/testing/staged_owned_runtime_package.hpp"
#include "app/shared_values/agent_browser_turn_source_resolving.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/sanitizer_environment.hpp"
#include "platform/system_log.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using foundation::testing::readTestFile;
using StateCase = VadedAppServerLifecycleState::Case;

constexpr VadedAppServerArchitecture kArchitecture = kThisProgramArchitecture == ExecutableArchitecture::arm64
                                                         ? VadedAppServerArchitecture::arm64
                                                         : VadedAppServerArchitecture::x86_64;
constexpr std::string_view kServerKey = "mcp_servers.corvane_talvo_browser.";
const std::vector<std::string> kOwnedBrowserVariables{
    "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE",  "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION",
    "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET", "CORVANE_TALVO_BROWSER_TURN_SOURCE_HOST_NONCE",
    "CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET",       "CORVANE_TALVO_LIFECYCLE_NONCE",
    "CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE",          "CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET"};

class DiscardedLog final : public platform::SystemLog {
 public:
  void writeEscapedLine(const std::string&) override {}
};

class NoActiveTurns final : public AgentBrowserTurnSourceResolving {
 public:
  boost::asio::awaitable<AgentBrowserTurnSourceResolution> resolveTurnSource(AgentRuntimeGeneration, std::string,
                                                                             std::string) override {
    co_return AgentBrowserTurnSourceResolution::unavailable("turnNotActive");
  }
};

// Which steps of a real generation fail as scripted: the start after it has made everything, or the
// broker's first shut-down. Every step still runs on the real services.
struct GenerationScript {
  std::atomic<int> failingStarts = 0;
  std::atomic<bool> failFirstBrokerShutDown = false;
  std::atomic<int> starts = 0;
  // Holds every preflight until the test lets it go; a cancelled one is counted.
  std::shared_ptr<foundation::OneShot<bool>> preflightEntered = std::make_shared<foundation::OneShot<bool>>();
  std::atomic<int> preflightsCancelled = 0;
  // How the registered processes' closure is reported, in place of what the real one found.
  std::optional<OwnedBrowserProcessesClosure> closure;
  // Whether the preflight is the held one above or the provider's own.
  bool heldPreflight = true;
  // The application's browser service environment, and the environment the held preflight was given
  // (written before it says it has entered).
  std::optional<std::string> serviceEnvironment;
  std::map<std::string, std::string> preflightEnvironment;
};

class ScriptedGeneration final : public OwnedBrowserGeneration {
 public:
  ScriptedGeneration(std::shared_ptr<OwnedBrowserGeneration> real, std::shared_ptr<GenerationScript> script)
      : real_(std::move(real)), script_(std::move(script)) {}

  boost::asio::awaitable<std::expected<OwnedBrowserLaunchValues, std::string>> start() override {
    auto values = co_await real_->start();
    ++script_->starts;
    if (script_->failingStarts.fetch_sub(1) > 0) co_return std::unexpected(std::string("scriptedStartFailure"));
    co_return values;
  }
  std::optional<foundation::Uuid> generation() const override { return real_->generation(); }
  boost::asio::awaitable<std::expected<void, std::string>> trustStopHook(MacOSVadedAppServerClient& client,
                                                                         fs::path home) override {
    return real_->trustStopHook(client, std::move(home));
  }
  boost::asio::awaitable<void> stopBrokerRecovery() override { return real_->stopBrokerRecovery(); }
  bool hasProcessLifecycle() const override { return real_->hasProcessLifecycle(); }
  boost::asio::awaitable<OwnedBrowserProcessesClosure> closeRegisteredProcesses() override {
    auto closure = co_await real_->closeRegisteredProcesses();
    if (script_->closure) closure = *script_->closure;
    co_return closure;
  }
  boost::asio::awaitable<void> endWarmup() override { return real_->endWarmup(); }
  boost::asio::awaitable<std::expected<void, std::string>> shutDownBroker() override {
    if (script_->failFirstBrokerShutDown.exchange(false)) {
      co_return std::unexpected(std::string("scriptedBrokerFailure"));
    }
    co_return co_await real_->shutDownBroker();
  }
  boost::asio::awaitable<void> stopTurnSource() override { return real_->stopTurnSource(); }
  boost::asio::awaitable<void> stopProcessLifecycle() override { return real_->stopProcessLifecycle(); }
  void releaseProcessLifecycle() override { real_->releaseProcessLifecycle(); }
  void removeGenerationDirectory() override { real_->removeGenerationDirectory(); }
  bool hasTurnSource() const override { return real_->hasTurnSource(); }
  std::optional<foundation::Uuid> beginPreparation(const AgentBrowserTurnSource& source) override {
    return real_->beginPreparation(source);
  }
  void completePreparation(const AgentBrowserTurnSource& source, const foundation::Uuid& id,
                           std::string payload) override {
    real_->completePreparation(source, id, std::move(payload));
  }
  void discardPreparation(const AgentBrowserTurnSource& source, const foundation::Uuid& id) override {
    real_->discardPreparation(source, id);
  }
  void discardPreparations(const std::string& activationID) override { real_->discardPreparations(activationID); }
  boost::asio::awaitable<VadedJSONValue> prepareCompanionSource(AgentBrowserTurnSource source, foundation::Uuid id,
                                                                VadedJSONValue answer) override {
    return real_->prepareCompanionSource(std::move(source), id, std::move(answer));
  }
  OwnedBrowserCompanionChildSteps companionChildSteps() override { return real_->companionChildSteps(); }

 private:
  const std::shared_ptr<OwnedBrowserGeneration> real_;
  const std::shared_ptr<GenerationScript> script_;
};

class ScriptedServices final : public OwnedBrowserServices {
 public:
  ScriptedServices(std::shared_ptr<OwnedBrowserServices> real, std::shared_ptr<GenerationScript> script)
      : real_(std::move(real)), script_(std::move(script)) {}
  boost::asio::awaitable<OwnedBrowserArtifactVerification> verifyArtifacts(fs::path root) override {
    return real_->verifyArtifacts(std::move(root));
  }
  std::shared_ptr<OwnedBrowserGeneration> makeGeneration(
      std::shared_ptr<const OwnedBrowserVerifiedArtifacts> artifacts,
      std::shared_ptr<AgentBrowserTurnSourceResolving> resolver) override {
    return std::make_shared<ScriptedGeneration>(real_->makeGeneration(std::move(artifacts), std::move(resolver)),
                                                script_);
  }

 private:
  const std::shared_ptr<OwnedBrowserServices> real_;
  const std::shared_ptr<GenerationScript> script_;
};

// The processes of this user whose executable lies under `root`.
std::vector<pid_t> processesRunningFrom(const fs::path& root) {
  std::vector<pid_t> found;
  const auto canonicalRoot = fs::weakly_canonical(root).string() + "/";
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const auto executable = fs::read_symlink(entry.path() / "exe", error).string();
    if (!error && executable.starts_with(canonicalRoot)) found.push_back(std::stoi(name));
  }
  return found;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

unsigned permissionBitsOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

class OwnedBrowserRuntimeServicesTest : public testing::AppServerProcessFixture {
 protected:
  OwnedBrowserRuntimeServicesTest() {
    fs::create_directories(runtimeDirectory());
    fs::permissions(runtimeDirectory(), fs::perms::owner_all, fs::perm_options::replace);
  }

  fs::path runtimeDirectory() const { return directory_.path() / "run"; }
  fs::path generationsRoot() const { return runtimeDirectory() / "corvane-talvo"; }
  std::vector<fs::path> generationDirectories() const {
    std::vector<fs::path> found;
    if (!fs::exists(generationsRoot())) return found;
    for (const auto& entry : fs::directory_iterator(generationsRoot())) {
      if (entry.path().filename().string().starts_with("lc.")) found.push_back(entry.path());
    }
    return found;
  }

  std::shared_ptr<OwnedBrowserServices> realServices() {
    auto checks = staged_.checks(packagedOwnedBrowserRuntimePins());
    checks.locations =
        platform::ApplicationLocations(platform::Environment::of({{"HOME", directory_.path().string()},
                                                                  {"XDG_DATA_HOME", staged_.dataHome().string()},
                                                                  {"XDG_RUNTIME_DIR", runtimeDirectory().string()}}));
    return makeOwnedBrowserRuntimeServices(
        {.executor = io_.get_executor(),
         .clock = &systemClock_,
         .blocking = servicesBlocking_,
         .log = &brokerLog_,
         .architecture = kArchitecture,
         .checks = std::move(checks),
         .teamIdentifier = "TESTTEAM01",
         .userHome = directory_.path().string(),
         .sessionEnvironment = platform::Environment::of(sessionVariables()),
         .retainedWindowMetadataReader = std::nullopt,
         .chromeWindowMapping = nullptr,
         .preflight = script_->heldPreflight ? heldPreflight() : CompanionConnectionPreflight{}});
  }

  std::map<std::string, std::string, std::less<>> sessionVariables() const {
    std::map<std::string, std::string, std::less<>> variables{
        {"HOME", directory_.path().string()}, {"DISPLAY", ":42"}, {"XDG_RUNTIME_DIR", directory_.path().string()}};
    if (script_->serviceEnvironment) {
      variables.emplace("CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT", *script_->serviceEnvironment);
    }
    return variables;
  }

  CompanionConnectionPreflight heldPreflight() const {
    return [script = script_](fs::path, std::string, std::map<std::string, std::string> environment, std::string,
                              std::chrono::milliseconds) -> boost::asio::awaitable<VadedJSONValue> {
      script->preflightEnvironment = std::move(environment);
      script->preflightEntered->resume(true);
      foundation::OneShot<bool> never;
      try {
        co_await never.wait();  // until cancelled
      } catch (...) {
        ++script->preflightsCancelled;
        throw;
      }
      co_return companionPreparationDiagnosis("unreachable");
    };
  }

  void createWithOwnedBrowser(bool withResolver = true) {
    auto configuration = fields();
    configuration.ownedBrowserResourceRootURL = staged_.resources();
    if (withResolver) configuration.browserTurnSourceResolver = std::make_shared<NoActiveTurns>();
    create(std::move(configuration), systemClock_, std::make_shared<ScriptedServices>(realServices(), script_));
  }

  foundation::Json launchRecord() const {
    return foundation::readJson(readTestFile(standInFile("launch.json"))).value();
  }
  std::vector<std::string> launchArguments() const {
    const auto record = launchRecord();
    std::vector<std::string> arguments;
    for (const auto& argument : *record.find("argv")->ifArray()) arguments.push_back(*argument.ifString());
    return arguments;
  }
  std::map<std::string, std::string> launchEnvironment() const {
    const auto record = launchRecord();
    std::map<std::string, std::string> environment;
    for (const auto& [name, value] : *record.find("environment")->ifObject()) {
      environment.emplace(name, *value.ifString());
    }
    return environment;
  }
  // The owned browser's overrides, each checked to follow its "-c".
  std::vector<std::string> ownedBrowserOverrides() const {
    const auto arguments = launchArguments();
    std::vector<std::string> overrides;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
      const auto& argument = arguments[index];
      if (!argument.starts_with(kServerKey) && !argument.starts_with("hooks.Stop=")) continue;
      EXPECT_EQ(arguments[index - 1], "-c") << argument;
      overrides.push_back(argument);
    }
    return overrides;
  }
  std::vector<pid_t> packageProcesses() const {
    auto running = processesRunningFrom(staged_.package());
    for (const auto process : processesRunningFrom(staged_.dataHome())) running.push_back(process);
    return running;
  }

  AgentCompanionSubmissionSource companionSource(std::uint32_t windowID = 4242) const {
    return {.activationID = CompanionActivationID{foundation::Uuid::random()},
            .windowIdentity = {.windowID = windowID, .processID = static_cast<std::int32_t>(::getpid())},
            .applicationDisplayName = "Chromium",
            .bundleIdentifier = "chromium"};
  }

  testing::StagedOwnedRuntimePackage staged_;
  DiscardedLog brokerLog_;
  std::shared_ptr<foundation::BlockingExecutor> servicesBlocking_ = std::make_shared<foundation::BlockingExecutor>();
  std::shared_ptr<GenerationScript> script_ = std::make_shared<GenerationScript>();
};

std::size_t ownedBrowserOverrideCount() { return 30 + platform::withSanitizerEnvironment({}).size(); }

TEST_F(OwnedBrowserRuntimeServicesTest, LaunchesWithTheOwnedBrowserAndLeavesNothingOfItAfterTheStop) {
  createWithOwnedBrowser();
  const auto identity = await(process_->start({}));
  ASSERT_TRUE(identity);
  log_->waitFor(StateCase::ready);

  // The 30 overrides in their order: the pinned Node, the entry script, ..., the Stop hook, the variables
  // (and a sanitized build's settings after them).
  const auto overrides = ownedBrowserOverrides();
  ASSERT_EQ(overrides.size(), ownedBrowserOverrideCount());
  const auto nodeFolder = fs::canonical(staged_.resources()) / "BrowserRuntime/Node";
  EXPECT_TRUE(overrides[0].starts_with(std::string(kServerKey) + "command=\"" + nodeFolder.string())) << overrides[0];
  EXPECT_TRUE(overrides[1].starts_with(std::string(kServerKey) + "args=[")) << overrides[1];
  EXPECT_NE(overrides[1].find("owned-mcp-main.mjs"), std::string::npos) << overrides[1];
  EXPECT_TRUE(overrides[8].starts_with("hooks.Stop=")) << overrides[8];
  EXPECT_TRUE(overrides[9].starts_with(std::string(kServerKey) + "env.BROWSER_USE_AVAILABLE_BACKENDS="))
      << overrides[9];

  // The eight variables, and what they name on disk.
  const auto environment = launchEnvironment();
  for (const auto& name : kOwnedBrowserVariables) {
    ASSERT_TRUE(environment.contains(name)) << name;
    EXPECT_FALSE(environment.at(name).empty()) << name;
  }
  // The person's session reaches the runtime, which passes it to the tool server by name.
  EXPECT_EQ(environment.at("DISPLAY"), ":42");
  EXPECT_EQ(environment.at("XDG_RUNTIME_DIR"), directory_.path().string());
  EXPECT_FALSE(environment.contains("XAUTHORITY")) << "a variable the session lacks stays unset";
  // The runtime's generation, which the turn source checks, is the owned browser's.
  EXPECT_EQ(identity->instanceID.lowercaseText(), environment.at("CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION"));
  const fs::path brokerSocket = environment.at("CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET");
  const fs::path generation = brokerSocket.parent_path();
  EXPECT_EQ(generationDirectories(), std::vector{generation});
  EXPECT_EQ(permissionBitsOf(generation), 0700u);
  EXPECT_TRUE(fs::is_directory(generation / "sessions"));
  EXPECT_TRUE(fs::is_directory(generation / "groups"));
  EXPECT_TRUE(eventually([&] { return fs::is_socket(brokerSocket); }));
  EXPECT_EQ(permissionBitsOf(brokerSocket), 0600u);
  const fs::path guardSocket = environment.at("CORVANE_TALVO_PROCESS_LIFECYCLE_SOCKET");
  EXPECT_EQ(guardSocket.filename(), "guard.sock");
  EXPECT_TRUE(guardSocket.parent_path().filename().string().starts_with("BrowserProcessLifecycle."));
  EXPECT_EQ(guardSocket.parent_path().parent_path(), generation);
  EXPECT_TRUE(fs::is_socket(guardSocket));
  EXPECT_EQ(permissionBitsOf(guardSocket), 0600u);
  EXPECT_TRUE(fs::is_socket(environment.at("CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET")));
  // One broker child: the provider's prepared copy.
  EXPECT_TRUE(eventually([&] { return processesRunningFrom(staged_.dataHome()).size() == 1; }));

  ASSERT_TRUE(await(process_->stop()));
  EXPECT_TRUE(generationDirectories().empty());
  EXPECT_FALSE(fs::exists(brokerSocket));
  EXPECT_TRUE(eventually([&] { return packageProcesses().empty(); }, kWaitLimit));
}

TEST_F(OwnedBrowserRuntimeServicesTest, TheRuntimeLaunchesWithoutTheOwnedBrowserWhenItCannotBePrepared) {
  const auto changeOwnedScript = [this] {
    std::fstream script(staged_.resources() / "BrowserRuntime/Owned/Execution/owned-mcp-main.mjs",
                        std::ios::in | std::ios::out | std::ios::binary);
    const char first = static_cast<char>(script.get());
    script.seekp(0);
    script.put(first == ' ' ? '\t' : ' ');
  };
  struct Case {
    const char* name;
    bool withResolver;
    std::function<void()> before;
  };
  // In this order: the second case's change stays.
  const Case cases[] = {
      {"no turn-source resolver: both attempts fail their precondition", false, [] {}},
      {"one byte of a listed Owned file changed: the artifacts do not check out", true, changeOwnedScript},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    createWithOwnedBrowser(c.withResolver);
    ASSERT_TRUE(await(process_->start({})));
    log_->waitFor(StateCase::ready);
    EXPECT_TRUE(ownedBrowserOverrides().empty());
    for (const auto& [name, value] : launchEnvironment()) EXPECT_FALSE(name.starts_with("CORVANE_TALVO_")) << name;
    EXPECT_EQ(script_->starts, 0);
    EXPECT_TRUE(generationDirectories().empty());
    ASSERT_TRUE(await(process_->stop()));
    process_.reset();
  }
}

TEST_F(OwnedBrowserRuntimeServicesTest, AFailedPreparationIsRetriedOnceAfterACleanStop) {
  struct Case {
    const char* name;
    int failingStarts;
    bool brokerShutDownFails;
    bool ownedBrowserLaunched;
    std::optional<VadedAppServerFailure> startFailure;
  };
  const Case cases[] = {
      {"the second attempt succeeds", 1, false, true, std::nullopt},
      {"both attempts fail: the runtime goes on without it", 2, false, false, std::nullopt},
      {"the stop after the failure is unclean: the start fails", 1, true, false,
       VadedAppServerFailure::ownedBrowserRuntimeFailed("scriptedStartFailure")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script_->starts = 0;
    script_->failingStarts = c.failingStarts;
    script_->failFirstBrokerShutDown = c.brokerShutDownFails;
    fs::remove(standInFile("launch.json"));
    createWithOwnedBrowser();
    const auto started = await(process_->start({}));
    if (c.startFailure) {
      ASSERT_FALSE(started);
      EXPECT_EQ(started.error(), *c.startFailure);
      EXPECT_EQ(script_->starts, 1);
      EXPECT_FALSE(fs::exists(standInFile("launch.json")));
    } else {
      ASSERT_TRUE(started) << started.error().plainText();
      EXPECT_EQ(script_->starts, 2);
      EXPECT_EQ(ownedBrowserOverrides().size(), c.ownedBrowserLaunched ? ownedBrowserOverrideCount() : 0u);
      // The failed attempt's generation was removed; only the launched one remains.
      EXPECT_EQ(generationDirectories().size(), c.ownedBrowserLaunched ? 1u : 0u);
      ASSERT_TRUE(await(process_->stop()));
    }
    // The start's clean-up stopped what the unclean stop had left.
    EXPECT_TRUE(generationDirectories().empty());
    EXPECT_TRUE(eventually([&] { return packageProcesses().empty(); }, kWaitLimit));
    process_.reset();
  }
}

TEST_F(OwnedBrowserRuntimeServicesTest, BrowserProcessesNotKnownToHaveEndedKeepTheGenerationDirectory) {
  struct Case {
    const char* name;
    OwnedBrowserProcessesClosure closure;
    std::optional<VadedAppServerFailure> stopFailure;
  };
  const Case cases[] = {
      {"ended, a receipt lost: the stop succeeds",
       {.descendantsEnded = true, .receiptLostAfterExit = true, .reason = "processLifecycleClosure.timedOut"},
       std::nullopt},
      {"not known to have ended: the stop fails with the closure's reason",
       {.descendantsEnded = false, .receiptLostAfterExit = false, .reason = "processLifecycleClosure.timedOut"},
       VadedAppServerFailure::ownedBrowserRuntimeFailed("processLifecycleClosure.timedOut")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script_->closure = c.closure;
    createWithOwnedBrowser();
    ASSERT_TRUE(await(process_->start({})));
    log_->waitFor(StateCase::ready);
    const auto generation = generationDirectories();
    ASSERT_EQ(generation.size(), 1u);
    const auto stopped = await(process_->stop());
    if (c.stopFailure) {
      ASSERT_FALSE(stopped);
      EXPECT_EQ(stopped.error(), *c.stopFailure);
    } else {
      EXPECT_TRUE(stopped);
    }
    EXPECT_EQ(generationDirectories(), generation);
    // The broker ended all the same.
    EXPECT_TRUE(eventually([&] { return processesRunningFrom(staged_.dataHome()).empty(); }, kWaitLimit));
    process_.reset();
    fs::remove_all(generation.front());
  }
}

TEST_F(OwnedBrowserRuntimeServicesTest, CompanionPreparationsAnswerDiagnosesAndEndWithTheStop) {
  createWithOwnedBrowser();
  // Before any start there is no owned browser to prepare.
  EXPECT_EQ(await(process_->prepareCompanionBrowser(companionSource())),
            companionPreparationDiagnosis("browserRuntimeNotPrepared"));
  ASSERT_TRUE(await(process_->start({})));
  log_->waitFor(StateCase::ready);
  // A source that names no window is refused by the turn-source service.
  EXPECT_EQ(await(process_->prepareCompanionBrowser(companionSource(0))),
            companionPreparationDiagnosis("browserSourceNotPrepared"));

  // A preparation held in its preflight: the stop cancels it, waits for it, and it ends interrupted.
  auto preparing = launch(process_->prepareCompanionBrowser(companionSource()));
  ASSERT_TRUE(launch(script_->preflightEntered->wait()).get());
  ASSERT_TRUE(await(process_->stop()));
  EXPECT_EQ(script_->preflightsCancelled, 1);
  ASSERT_EQ(preparing.wait_for(kWaitLimit), std::future_status::ready);
  EXPECT_EQ(preparing.get(), companionPreparationDiagnosis("companionPreparationInterrupted"));
  EXPECT_EQ(await(process_->prepareCompanionBrowser(companionSource())),
            companionPreparationDiagnosis("browserRuntimeNotPrepared"));
}

// The provider's preflight judges the source window as the tool server does: on the person's display,
// and a development application's chromium is the testing browser for both.
TEST_F(OwnedBrowserRuntimeServicesTest, ThePreflightRunsOnTheDisplayWithTheServiceEnvironment) {
  script_->serviceEnvironment = "development";
  createWithOwnedBrowser();
  ASSERT_TRUE(await(process_->start({})));
  log_->waitFor(StateCase::ready);
  auto preparing = launch(process_->prepareCompanionBrowser(companionSource()));
  ASSERT_TRUE(launch(script_->preflightEntered->wait()).get());
  const auto& environment = script_->preflightEnvironment;
  const auto valueOf = [&](const std::string& name) {
    const auto found = environment.find(name);
    return found == environment.end() ? std::string("(unset)") : found->second;
  };
  EXPECT_EQ(valueOf("CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT"), "development");
  EXPECT_EQ(valueOf("DISPLAY"), ":42");
  // The generation's own entries stay.
  EXPECT_TRUE(environment.contains("CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET"));
  EXPECT_TRUE(environment.contains("CORVANE_TALVO_BROWSER_TURN_SOURCE_SOCKET"));
  ASSERT_TRUE(await(process_->stop()));
  ASSERT_EQ(preparing.wait_for(kWaitLimit), std::future_status::ready);
}

TEST_F(OwnedBrowserRuntimeServicesTest, APreparationRunsTheProvidersPreflightOverTheObservedWindow) {
  script_->heldPreflight = false;
  createWithOwnedBrowser();
  ASSERT_TRUE(await(process_->start({})));
  log_->waitFor(StateCase::ready);

  // No desktop is at hand: the evidence says the window's metadata is unavailable, and the provider's
  // preflight, run over it with the generation's environment, does not report the connection ready.
  const auto answer = await(process_->prepareCompanionBrowser(companionSource()));
  const auto text = foundation::writeJson(answer).value();
  ASSERT_NE(answer.findString("status"), nullptr) << text;
  EXPECT_NE(*answer.findString("status"), "ready") << text;
  EXPECT_NE(*answer.findString("reason"), "companionPreflightInputInvalid") << text;
  EXPECT_EQ(script_->starts, 1);
  ASSERT_TRUE(await(process_->stop()));
  EXPECT_TRUE(eventually([&] { return packageProcesses().empty(); }, kWaitLimit));
}

TEST_F(OwnedBrowserRuntimeServicesTest, CancellingAnActivationOrGivingUpCancelsThatPreparationOnly) {
  createWithOwnedBrowser();
  ASSERT_TRUE(await(process_->start({})));
  log_->waitFor(StateCase::ready);
  const auto source = companionSource();
  auto preparing = launch(process_->prepareCompanionBrowser(source));
  ASSERT_TRUE(launch(script_->preflightEntered->wait()).get());
  await(process_->cancelCompanionPreparations(companionSource().activationID));  // another activation
  EXPECT_EQ(preparing.wait_for(200ms), std::future_status::timeout);
  await(process_->cancelCompanionPreparations(source.activationID));
  ASSERT_EQ(preparing.wait_for(kWaitLimit), std::future_status::ready);
  EXPECT_EQ(script_->preflightsCancelled, 1);

  // A caller that gives up cancels its child too; its preparation ends interrupted.
  script_->preflightEntered = std::make_shared<foundation::OneShot<bool>>();
  boost::asio::cancellation_signal giveUp;
  auto abandoned = launch(process_->prepareCompanionBrowser(companionSource()), giveUp.slot());
  ASSERT_TRUE(launch(script_->preflightEntered->wait()).get());
  boost::asio::post(io_, [&] { giveUp.emit(boost::asio::cancellation_type::terminal); });
  ASSERT_EQ(abandoned.wait_for(kWaitLimit), std::future_status::ready);
  EXPECT_EQ(abandoned.get(), companionPreparationDiagnosis("companionPreparationInterrupted"));
  EXPECT_EQ(script_->preflightsCancelled, 2);
  // Its pending preparation was discarded, so the cancelled answer finds nothing to complete.
  const auto answer = preparing.get();
  EXPECT_EQ(*answer.findString("status"), "needsDiagnosis");
  EXPECT_EQ(*answer.findString("reason"), "companionPreparationInterrupted");
  ASSERT_TRUE(await(process_->stop()));
}

TEST_F(OwnedBrowserRuntimeServicesTest, AStoppedCompanionsPreparationIsCancelledThroughTheBus) {
  // As the application runs it: the companion's preparation and its cancellation both go through the bus.
  createWithOwnedBrowser();
  const auto bus = AgentRuntimeBus::create(io_.get_executor(),
                                           {.supervisor = std::make_shared<AgentRuntimeSupervisor>(process_, nullptr),
                                            .clock = &systemClock_,
                                            .developerInstructions = "Work carefully.",
                                            .reportError = [](AgentRuntimeErrorReport) {}});
  ASSERT_TRUE(await(bus->start([]() -> boost::asio::awaitable<void> { co_return; })));
  const auto source = companionSource();
  auto preparing = launch(bus->observeAppServerLifecycle(source));
  ASSERT_TRUE(launch(script_->preflightEntered->wait()).get());
  await(bus->cancelCompanionBrowserPreparations(companionSource().activationID));  // another companion
  EXPECT_EQ(preparing.wait_for(200ms), std::future_status::timeout);
  await(bus->cancelCompanionBrowserPreparations(source.activationID));
  ASSERT_EQ(preparing.wait_for(kWaitLimit), std::future_status::ready);
  EXPECT_EQ(script_->preflightsCancelled, 1);
  const auto answer = preparing.get();
  EXPECT_EQ(*answer.findString("reason"), "companionPreparationInterrupted") << foundation::writeJson(answer).value();
  ASSERT_TRUE(await(bus->stop(AgentRuntimeWorkAvailability::unavailable())));
}

}  // namespace
}  // namespace wayfern
