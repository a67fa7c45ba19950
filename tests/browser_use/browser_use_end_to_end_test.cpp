// Browser use end to end: one conversation over the stand-in runtime, launched by the app-server process
// with the owned browser runtime of the staged package (the pinned Node, our scripts, the provider, the
// broker and the lifecycle helper), whose shipped browser scenario runs the shop program through the
// browser tool server. The setup form is answered as our page answers it (connect: the application
// registers the native host, and the extension in chromium connects), each fill's approval form is
// allowed or declined as the page does, and the outcome is checked at the fixture shop, in the download
// folder and in the process table.
#include <glib.h>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <functional>
#include <map>

#include "app/agent_runtime/bus/browser/agent_browser_turn_source_relay.hpp"
#include "app/agent_runtime/process/launch/vaded_session_config_overrides.hpp"
#include "app/browser_integration/owned_runtime/artifacts/owned_browser_runtime_pins.hpp"
#include "app/browser_integration/owned_runtime/artifacts/testing/staged_owned_runtime_package.hpp"
#include "app/browser_integration/companion_relay/companion_browser_connection_preparation_relay.hpp"
#include "app/browser_integration/owned_runtime/services/owned_browser_runtime_services.hpp"
#include "app/browser_integration/page_setup/conversation_browser_connection_setup_runner.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/runtime_service/agent_runtime_composition_failure.hpp"
#include "app/runtime_service/agent_runtime_service.hpp"
#include "app/shell/composition/browser_integration_composition.hpp"
#include "app/shell/composition/browser_side_desktop.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_coding.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "libs/code_identity/vaded_runtime_digest.hpp"
#include "libs/lifecycle_protocol/lifecycle_identifiers.hpp"
#include "libs/native_host_discovery/discovery_location.hpp"
#include "platform/system_log.hpp"
#include "tests/browser_use/testing/browser_use_desktop.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The broker's diagnostics, where a failing run shows them.
class StandardErrorLog final : public platform::SystemLog {
 protected:
  void writeEscapedLine(const std::string& line) override { std::cerr << "owned browser: " << line << "\n"; }
};

// Our page as one setup command sees it: a new conversation's, current until it has its one answer.
class SetupCommandPage final : public BrowserConnectionSetupPage {
 public:
  SetupCommandPage(ThreadID thread, std::shared_ptr<AgentRuntimeBus> bus) : thread_(std::move(thread)), bus_(bus) {}

  std::optional<ThreadID> threadID() const override { return thread_; }
  std::expected<std::shared_ptr<AgentRuntimeBusBrowserConnectionSetup>, AgentRuntimeCompositionFailure> runtime() const override {
    return bus_;
  }
  AgentSubmissionSourceSnapshot submissionSourceSnapshot() const override {
    return AgentSubmissionSourceSnapshot::none();
  }
  bool documentIsCurrent() const override { return true; }
  bool commandIsCurrent() const override { return !answer.has_value(); }
  boost::asio::awaitable<void> deliverResult(VadedJSONValue result) override {
    answer = foundation::writeJson(result).value_or("?");
    co_return;
  }
  boost::asio::awaitable<void> sendFailure(BrowserConnectionSetupPageFailure failure) override {
    answer = "failure " + std::string(failure.code());
    co_return;
  }

  std::optional<std::string> answer;

 private:
  ThreadID thread_;
  std::shared_ptr<AgentRuntimeBus> bus_;
};

// The processes whose executable lies under `root`.
std::vector<pid_t> processesRunningFrom(const fs::path& root) {
  std::vector<pid_t> found;
  const auto prefix = fs::weakly_canonical(root).string() + "/";
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const auto executable = fs::read_symlink(entry.path() / "exe", error).string();
    if (!error && executable.starts_with(prefix)) found.push_back(std::stoi(name));
  }
  return found;
}

// What a turn of a browser program came to.
struct TurnOutcome {
  std::string reply;
  std::optional<foundation::Json> toolCall;  // the completed mcpToolCall item
  // Each form answered, in order: "browser_setup", or the operation a "browser_action" form asked about.
  std::vector<std::string> answeredForms;
};

class BrowserUseEndToEndTest : public testing::BrowserUseDesktop {
 protected:
  void SetUp() override {
    BrowserUseDesktop::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(runtimeDirectory());
    fs::permissions(runtimeDirectory(), fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_NO_FATAL_FAILURE(listThisProgramAsTheApplication());
  }

  fs::path runtimeDirectory() const { return root_.path() / "run"; }
  std::vector<fs::path> generationDirectories() const {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(runtimeDirectory() / "corvane-talvo", ignored)) {
      if (entry.path().filename().string().starts_with("lc.")) found.push_back(entry.path());
    }
    return found;
  }
  // The broker, Node and helper processes of the owned runtime: run from the package copy or the data home.
  std::vector<pid_t> ownedRuntimeProcesses() const {
    auto running = processesRunningFrom(owned_.package());
    for (const auto process : processesRunningFrom(folders_.data)) running.push_back(process);
    return running;
  }

  // This program hosts the application's sockets, so the helpers it starts must find it listed as the
  // application in the package's signed manifest.
  void listThisProgramAsTheApplication() {
    const auto json = foundation::readJson(foundation::testing::readTestFile(owned_.signedManifest()));
    ASSERT_TRUE(json);
    auto manifest = foundation::decodeJSON<VadedCodeSigningManifest>(*json);
    ASSERT_TRUE(manifest);
    const auto digest =
        VadedRuntimeDigest::make(foundation::sha256Hex(foundation::testing::readTestFile("/proc/self/exe")));
    ASSERT_TRUE(digest);
    const auto application = std::ranges::find_if(manifest->entries, [](const auto& entry) {
      return entry.identifier == lifecycle_protocol::kApplicationIdentifier;
    });
    if (application != manifest->entries.end()) {
      application->sha256 = *digest;
    } else {
      manifest->entries.push_back(
          {"Contents/MacOS/corvane-talvo", std::string(lifecycle_protocol::kApplicationIdentifier), *digest, true});
    }
    const std::string key = foundation::testing::readTestFile(foundation::testing::buildPath("CT_RUNTIME_SIGNING_KEY"));
    const std::vector<std::uint8_t> privateKey(key.begin(), key.begin() + 32);
    ASSERT_TRUE(writeSignedVadedCodeSigningManifest(*manifest, privateKey, owned_.signedManifest()));
  }

  // The bus over the stand-in runtime, launched with the owned browser of the package copy; the
  // stand-in runs `scenario`, by default the shipped browser scenario with the shop's origin in its program.
  void composeWithOwnedBrowser(std::optional<std::string> scenario = std::nullopt) {
    if (!scenario) {
      scenario = foundation::testing::readTestFile(
          fs::path(foundation::testing::buildPath("CT_STAND_IN_SCENARIOS")) / "browser.json");
      const std::string shipped = "http://127.0.0.1:47611";
      const auto at = scenario->find(shipped);
      ASSERT_NE(at, std::string::npos) << "the browser scenario names no shop origin";
      scenario->replace(at, shipped.size(), shopOrigin());
    }
    foundation::testing::writeTestFile(standInFile("scenario.json"), *scenario);

    std::map<std::string, std::string, std::less<>> session{{"HOME", root_.path().string()},
                                                            {"XDG_CONFIG_HOME", folders_.config.string()},
                                                            {"XDG_DATA_HOME", folders_.data.string()},
                                                            {"XDG_CACHE_HOME", folders_.cache.string()},
                                                            {"XDG_RUNTIME_DIR", runtimeDirectory().string()}};
    for (const auto& variable : session_->clientEnvironment()) {
      const auto equals = variable.find('=');
      if (equals != std::string::npos) session.emplace(variable.substr(0, equals), variable.substr(equals + 1));
    }
    // The application's own environment is the person's session, which the runtime and its servers inherit.
    for (const auto& [name, value] : session) ::setenv(name.c_str(), value.c_str(), 1);
    auto checks = owned_.checks(packagedOwnedBrowserRuntimePins());
    checks.locations = platform::ApplicationLocations(platform::Environment::of(session));
    auto services =
        makeOwnedBrowserRuntimeServices({.executor = io_.get_executor(),
                                         .clock = &systemClock_,
                                         .blocking = servicesBlocking_,
                                         .log = &brokerLog_,
                                         .architecture = applicationArchitecture(),
                                         .checks = std::move(checks),
                                         .teamIdentifier = codeSigningTeamIdentifier(packagedCodeSigningPublicKey()),
                                         .userHome = root_.path().string(),
                                         .sessionEnvironment = platform::Environment::of(session),
                                         .retainedWindowMetadataReader = std::nullopt,
                                         .chromeWindowMapping = nullptr,
                                         .preflight = {}});
    // A runtime that does not check out would be left out quietly: here it is a failure.
    const auto verified = await(services->verifyArtifacts(owned_.resources()));
    ASSERT_TRUE(verified) << "the owned runtime does not check out: " << verified.error();

    MacOSVadedAppServerProcessConfiguration::Fields fields;
    fields.locator = package_.locator();
    fields.vadedHomeURL = home();
    fields.terminationTimeoutMilliseconds = 10'000;
    fields.sessionConfigOverrides = makeSessionConfigOverrides({.modelServiceBaseURL = "https://models.example.test",
                                                                .vadedHome = home(),
                                                                .memoryExtractionModel = "nlm-5.6-sol",
                                                                .memoryConsolidationModel = "nlm-5.6-sol"})
                                        .value();
    fields.ownedBrowserResourceRootURL = owned_.resources();
    // The provider asks it which turn a call belongs to, as the application's composition wires it.
    const auto turnSources = std::make_shared<AgentBrowserTurnSourceRelay>();
    fields.browserTurnSourceResolver = turnSources;
    auto process = MacOSVadedAppServerProcess::create(
        io_.get_executor(), MacOSVadedAppServerProcessConfiguration(std::move(fields)),
        {.signatureValidator = package_.signatureValidator(),
         .buildExpectations = package_.expectations(),
         .clock = &systemClock_,
         .blockingExecutor = &blocking_,
         .architecture = VadedAppServerArchitecture::arm64,
         .inspector = MacOSProcessIdentityInspector(std::make_shared<testing::ChildrenOfThisProcess>()),
         .ownedBrowserServices = std::move(services)});
    process_ = process;
    bus_ = AgentRuntimeBus::create(
        io_.get_executor(),
        {.supervisor = std::make_shared<AgentRuntimeSupervisor>(std::move(process), relayControl_),
         .clock = &clock_,
         .developerInstructions = "Work carefully.",
         .reportError = [reports = reports_](AgentRuntimeErrorReport report) { reports->add(std::move(report)); },
         .dynamicToolDispatcher = toolDispatcher_,
         .dynamicToolSpecs = toolSpecs_});
    turnSources->attach(bus_);
    setupRunner_ = std::make_shared<ConversationBrowserConnectionSetupRunner>(
        composeBrowserConnectionSetup(integration_, systemClock_, blocking_, browserDesktop_, nullptr), systemClock_);
  }

  // One command of our page's setup card through the page's setup runner over the application's
  // coordinator, while the GLib main context, where both run (and where nothing may block), turns.
  std::string runSetupCommand(const ThreadID& thread, const AgentRuntimeDelivery::ServerRequest& request,
                              std::string_view decision) {
    const auto page = std::make_shared<SetupCommandPage>(thread, bus_);
    const foundation::JsonObject params{{"requestID", toJSON(request.identity.requestID)},
                                        {"operationDigest", request.identity.operationDigest.rawValue()},
                                        {"decision", std::string(decision)}};
    bool ended = false;
    boost::asio::co_spawn(GLibMainContextExecutor(), setupRunner_->run(page, foundation::Json(params), 120'000),
                          [&](std::exception_ptr) { ended = true; });
    for (const auto deadline = std::chrono::steady_clock::now() + 150s;
         !ended && std::chrono::steady_clock::now() < deadline;) {
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
    }
    return page->answer.value_or("no answer");
  }

  // Answers a setup form as our page does: a request that asks nobody is connected at once
  // ("automatic_connect"); one that asks the person is inspected when its card arrives, to offer the
  // action its installation needs, and then connected by the person's "Connect".
  std::string connectFromThePage(const ThreadID& thread, const AgentRuntimeDelivery::ServerRequest& request) {
    const auto* meta = request.params->find("_meta");
    const auto* asksThePerson = meta->find("user_interaction");
    const bool automatic = asksThePerson && asksThePerson->ifBool() && !*asksThePerson->ifBool();
    if (automatic) return runSetupCommand(thread, request, "automatic_connect");
    const auto inspected = runSetupCommand(thread, request, "inspect");
    EXPECT_NE(inspected.find(R"({"installation":)"), std::string::npos) << inspected;
    return runSetupCommand(thread, request, "connect");
  }

  // Runs one turn of the scenario's browser program, submitted from `source`; each approval form is answered
  // as `approve` says for its operation (with the page's answer for Allow or Decline).
  TurnOutcome runBrowserTurn(const std::function<bool(const std::string& operation)>& approve,
                          AgentSubmissionSourceSnapshot source = AgentSubmissionSourceSnapshot::none()) {
    const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
    const auto thread =
        await(bus_->startThread(foundation::readJson(R"({"cwd": "/w"})").value(), responses->id(), deadlineIn(30s)));
    if (!thread) throw std::runtime_error("no thread: " + thread.error().diagnosticCode());
    const auto deliveries = openChannel(AgentRuntimeDeliveryScope::thread(thread->threadID));
    // As the page sends a message: its own message id, and the submission's provenance, whose turn the
    // browser programs are then known to belong to.
    const foundation::JsonObject input{
        {"input", foundation::JsonArray{foundation::JsonObject{{"type", "text"}, {"text", "Order from the shop"}}}},
        {"clientUserMessageId", foundation::Uuid::random().lowercaseText()}};
    const auto turn = await(bus_->startTurn(
        thread->threadID, foundation::Json(input), AgentRuntimeSourceWindowArgument::notGiven(),
        AgentSubmissionProvenanceIntent{.bridgeRequestID = "send-1", .source = std::move(source)}, deliveries->id(),
        deadlineIn(30s)));
    if (!turn) throw std::runtime_error("no turn: " + turn.error().diagnosticCode());
    TurnOutcome outcome;
    for (;;) {
      auto next = nextDelivery(deliveries);
      if (!next || !*next) throw std::runtime_error("the thread's channel ended");
      if (const auto* request = std::get_if<AgentRuntimeDelivery::ServerRequest>(&(*next)->payload())) {
        const auto* meta = request->params ? request->params->find("_meta") : nullptr;
        const auto* interaction = meta ? meta->findString("corvane_talvo_interaction_kind") : nullptr;
        if (interaction && *interaction == "browser_setup") {
          outcome.answeredForms.push_back(*interaction);
          const auto answer = connectFromThePage(thread->threadID, *request);
          EXPECT_EQ(answer, R"({"resolved":true})") << foundation::writeJson(*request->params).value();
        } else {
          const auto* operation = meta ? meta->findString("operation") : nullptr;
          outcome.answeredForms.push_back(operation ? *operation : "an unknown form");
          const auto answer = operation && approve(*operation) ? allow() : decline();
          const auto answered =
              await(bus_->resolveServerRequest(thread->threadID, request->identity.requestID, request->identity.method,
                                               request->identity.operationDigest.rawValue(), answer, deadlineIn(30s)));
          EXPECT_TRUE(answered) << "the form of " << outcome.answeredForms.back() << " was not answered";
        }
        continue;
      }
      const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload());
      if (notification == nullptr || !notification->params) continue;
      if (notification->method == "item/agentMessage/delta")
        outcome.reply += *notification->params->findString("delta");
      if (notification->method == "item/completed") {
        const auto* item = notification->params->find("item");
        if (item && item->findString("type") && *item->findString("type") == "mcpToolCall") outcome.toolCall = *item;
      }
      if (notification->method == "turn/completed") return outcome;
    }
  }

  // Turns the GLib main context, where the companions' preparations run, until `condition` holds.
  static bool turnMainContextUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit; !condition();) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  std::size_t receiptsServed() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(shop_->requests(), [](const auto& request) { return request.target == "/receipt"; }));
  }

  // Stops the runtime; then nothing of the owned browser may be left.
  void stopAndExpectNothingLeft() {
    ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
    EXPECT_TRUE(generationDirectories().empty());
    bool gone = false;
    for (const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
         !gone && std::chrono::steady_clock::now() < deadline;) {
      gone = ownedRuntimeProcesses().empty();
      if (!gone) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(gone) << ownedRuntimeProcesses().size() << " broker, Node or helper processes left";
  }

  static foundation::Json allow() {
    return foundation::readJson(R"({"action":"accept","content":{"confirmation":true}})").value();
  }
  static foundation::Json decline() { return foundation::readJson(R"({"action":"decline"})").value(); }

  testing::StagedOwnedRuntimePackage owned_;
  StandardErrorLog brokerLog_;
  std::shared_ptr<foundation::BlockingExecutor> servicesBlocking_ = std::make_shared<foundation::BlockingExecutor>();
  // No desktop is opened for the store opener: a turn of no companion never takes its exact-window route.
  BrowserSideDesktop browserDesktop_{GLibMainContextExecutor{}, systemClock_, blocking_};
  // Over the application's one setup coordinator, made once the integration exists.
  std::shared_ptr<ConversationBrowserConnectionSetupRunner> setupRunner_;
};

// chromium's profile tells nothing of the extension's installation ("unknown"), so the provider first offers
// the automatic setup, which the page answers at once, and then asks the person, who connects.
const std::vector<std::string> kSetupForms{"browser_setup", "browser_setup"};

TEST_F(BrowserUseEndToEndTest, TheProgramPlacesTheOrderWithTheApprovedValuesAndSavesTheReceipt) {
  ASSERT_NO_FATAL_FAILURE(startChromium());
  ASSERT_NO_FATAL_FAILURE(composeWithOwnedBrowser());
  start();

  const auto outcome = runBrowserTurn([](const std::string&) { return true; });
  ASSERT_TRUE(outcome.toolCall) << outcome.reply;
  EXPECT_EQ(*outcome.toolCall->findString("status"), "completed") << foundation::writeJson(*outcome.toolCall).value();
  auto forms = kSetupForms;
  forms.insert(forms.end(), {"browser.page.navigate", "browser.locator.fill", "browser.locator.fill",
                             "browser.locator.click", "browser.locator.click"});
  EXPECT_EQ(outcome.answeredForms, forms);
  // The program's result is in the call's item; the agent answers in words.
  const auto toolCall = foundation::writeJson(*outcome.toolCall).value();
  EXPECT_NE(toolCall.find("Thank you for your order"), std::string::npos) << toolCall;
  EXPECT_NE(outcome.reply.find("The order is placed"), std::string::npos) << outcome.reply;
  EXPECT_EQ(outcome.reply.find('{'), std::string::npos) << "the result was pasted into the answer: " << outcome.reply;

  // The setup registered the host, through which the extension connected.
  EXPECT_TRUE(waitForConnectedExtension(kWaitLimit));
  // Exactly the filled values, posted once; the receipt served once and saved byte for byte.
  EXPECT_EQ(shop_->orders(),
            (std::vector<stand_ins::FixtureShopOrder>{{{"name", "Ada Lovelace"}, {"email", "ada@example.test"}}}));
  EXPECT_EQ(receiptsServed(), 1u);
  const auto receipt = waitForDownload("receipt.txt", kWaitLimit);
  ASSERT_TRUE(receipt) << "no receipt in " << downloads();
  EXPECT_EQ(*receipt, stand_ins::kFixtureShopReceipt);

  stopAndExpectNothingLeft();
}

TEST_F(BrowserUseEndToEndTest, DecliningTheFillPostsNothingAndEndsTheProgramAsDeclined) {
  ASSERT_NO_FATAL_FAILURE(startChromium());
  ASSERT_NO_FATAL_FAILURE(composeWithOwnedBrowser());
  start();

  const auto outcome = runBrowserTurn([](const std::string& operation) { return operation != "browser.locator.fill"; });
  ASSERT_TRUE(outcome.toolCall) << outcome.reply;
  auto forms = kSetupForms;
  forms.insert(forms.end(), {"browser.page.navigate", "browser.locator.fill"});
  EXPECT_EQ(outcome.answeredForms, forms);
  const auto toolCall = foundation::writeJson(*outcome.toolCall).value();
  EXPECT_EQ(*outcome.toolCall->findString("status"), "failed") << toolCall;
  EXPECT_NE(toolCall.find("actionApprovalDeclined"), std::string::npos) << toolCall;
  EXPECT_TRUE(shop_->orders().empty());
  EXPECT_EQ(receiptsServed(), 0u);

  stopAndExpectNothingLeft();
}

// A companion beside Chrome whose browser connection could not be prepared (another program's manifest
// holds the application's place in Chrome's native-messaging folder): its browser turn is told the
// failure the preparation met, not that its source was never prepared.
TEST_F(BrowserUseEndToEndTest, ACompanionsFailedPreparationIsWhatItsBrowserTurnIsTold) {
  const auto hosts = folders_.profile / "NativeMessagingHosts";
  fs::create_directories(hosts);
  foundation::testing::writeTestFile(
      hosts / "com.corvane.zurirevi.dursabar.json",
      R"({"name": "com.corvane.zurirevi.dursabar", "description": "Another program's host", "path": "/usr/bin/true",)"
      R"( "type": "stdio", "allowed_origins": ["chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"]})");
  const foundation::JsonObject inspect{
      {"mcpServer", "corvane_talvo_browser"},
      {"tool", "run_browser"},
      {"answer", foundation::JsonArray{"That is what the browser connection sees."}},
      {"arguments", foundation::JsonObject{{"code", "return await browser.connection.inspect();"}}}};
  const foundation::Json scenario = foundation::JsonObject{
      {"conversations", foundation::JsonObject{{"reply", foundation::JsonArray{"Looking at the browser."}},
                                               {"toolCall", inspect}}}};
  ASSERT_NO_FATAL_FAILURE(composeWithOwnedBrowser(foundation::writeJson(scenario).value()));
  start();

  // The companion's preparation as the application composes it, over this bus and integration.
  const auto relay = makeBrowserConnectionPreparationRelay();
  configureBrowserConnectionPreparation(*relay, integration_, AgentRuntimeService(bus_));
  const AgentCompanionSubmissionSource companion{
      .activationID = CompanionActivationID{foundation::Uuid::random()},
      .windowIdentity = {.windowID = 4242, .processID = static_cast<std::int32_t>(::getpid())},
      .applicationDisplayName = "Google Chrome",
      .bundleIdentifier = "com.google.Chrome"};
  relay->registerSource(companion);
  const auto evidence = [&] {
    const auto* entry = relay->entry(companion.activationID);
    return entry ? foundation::writeJson(entry->evidence).value_or("?") : std::string("no entry");
  };
  ASSERT_TRUE(turnMainContextUntil(
      [&] {
        const auto* entry = relay->entry(companion.activationID);
        const auto* status = entry ? entry->evidence.findString("status") : nullptr;
        return entry && !entry->task && status && *status == "failed";
      },
      60s))
      << evidence();
  EXPECT_NE(evidence().find("corvaneZurireviManifestConflict"), std::string::npos) << evidence();

  const auto outcome = runBrowserTurn([](const std::string&) { return false; },
                                      AgentSubmissionSourceSnapshot::companion(companion));
  ASSERT_TRUE(outcome.toolCall) << outcome.reply;
  const auto toolCall = foundation::writeJson(*outcome.toolCall).value();
  // The preparation's own evidence: where it stopped and why.
  EXPECT_NE(toolCall.find(R"("stage":"ownedRegistration")"), std::string::npos) << toolCall;
  EXPECT_NE(toolCall.find(R"("reason":"corvaneZurireviManifestConflict")"), std::string::npos) << toolCall;

  stopAndExpectNothingLeft();
}

}  // namespace
}  // namespace wayfern
