// The composed agent runtime in one run, as the application composes it with a relay: the real
// responses relay program among the package's helpers, the stand-in runtime as the package's
// app-server, over real pipes and loopback sockets. Start, one conversation, stop; and what the
// composition hands the bus from the account, the runtime home and the user's settings: the sign-in
// with the account's credential, the turns' recorded attributes, the prewarm gated by the personal
// instructions, the VodiDUD route restored at each launch.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/runtime_composition/testing/composition_fixture.hpp"
#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"
#include "app/shared_values/agent_browser_turn_source.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/file_user_defaults.hpp"
#include "platform/in_memory_user_defaults.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Availability = AgentRuntimeWorkAvailability::Case;
using ChannelFailure = AgentRuntimeDeliveryChannelFailure::Case;
using Evidence = AgentRuntimeConversationListChangeEvidence;

VadedJSONValue json(std::string_view text) { return foundation::readJson(text).value(); }

// Whether something accepts connections on the loopback port.
bool accepts(int port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return connected;
}

// The runtime's requests of one method, as the stand-in received them.
std::vector<VadedJSONValue> requestsOf(const std::string& received, std::string_view method) {
  std::vector<VadedJSONValue> params;
  std::istringstream lines(received);
  for (std::string line; std::getline(lines, line);) {
    auto message = foundation::readJson(line);
    if (message && message->findString("method") && *message->findString("method") == method) {
      params.push_back(*message->find("params"));
    }
  }
  return params;
}

class ComposedRuntimeAcceptanceTest : public testing::CompositionFixture {
 protected:
  ComposedRuntimeAcceptanceTest() {
    const auto helper = resourceRoot().parent_path() / "Helpers" / "corvane-talvo-responses-relay";
    std::filesystem::create_directories(helper.parent_path());
    std::filesystem::copy_file(foundation::testing::buildPath("RESPONSES_RELAY_PROGRAM_PATH"), helper);
    package_.listHelper(helper, "Contents/Helpers/corvane-talvo-responses-relay", "ai.corvane.talvo.responses-relay");
    // The version probe runs with the application's environment: the stand-in finds its folder by it.
    ::setenv("VADED_HOME", home().c_str(), 1);
  }

  std::string received() const { return testing::readTestFile(standInFile("received.jsonl")); }

  // Composes and starts the bus with the account signed in; waits until the runtime holds the credential.
  void startSignedIn(AgentRuntimeCompositionInputs inputs, std::string_view scenario) {
    inputs.accessTokenProvider = broker_;
    auto composed = composeAgentRuntime(std::move(inputs));
    bus_ = composed.service.bus();
    ASSERT_TRUE(bus_) << composed.service.failure()->plainText();
    testing::writeTestFile(standInFile("scenario.json"), scenario);
    ASSERT_TRUE(await(broker_->acceptCredential({kAccessToken, std::nullopt, std::nullopt, std::nullopt})));
    const auto identity = await(bus_->start([]() -> boost::asio::awaitable<void> { co_return; }));
    ASSERT_TRUE(identity) << identity.error().plainText();
    ASSERT_TRUE(credentialSynchronized()) << "the runtime was never signed in";
  }

  AgentRuntimeCompositionInputs relayInputs() {
    auto inputs = this->inputs();
    inputs.serviceBaseURL = CT_MODEL_ROUTER_BASE_URL;
    inputs.relayServiceName = "corvane-talvo";
    return inputs;
  }

  // Stops and forgets the bus, so the next one composes over the same folders.
  void stopBus() {
    ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
    bus_.reset();
  }

  static constexpr const char* kAccessToken = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1c2VyIn0.c2lnbmF0dXJl";
  platform::SimulatedKeychain keychain_;
  std::shared_ptr<MacOSCorvaneCredentialBroker> broker_ = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(), std::make_shared<MacOSCorvaneCredentialStore>(std::make_shared<platform::SimulatedKeychain>(), "composed"),
      nullptr);
};

TEST_F(ComposedRuntimeAcceptanceTest, StartsWithItsRelayHoldsAConversationAndStopsEverything) {
  auto inputs = this->inputs();
  // The relay serves only the maker's model router under the application's service name.
  inputs.serviceBaseURL = CT_MODEL_ROUTER_BASE_URL;
  inputs.relayServiceName = "corvane-talvo";
  auto composed = composeAgentRuntime(std::move(inputs));
  bus_ = composed.service.bus();
  ASSERT_TRUE(bus_) << composed.service.failure()->plainText();
  testing::writeTestFile(standInFile("scenario.json"), R"({"rules": [
    {"on": "request", "method": "thread/start", "do": [
      {"op": "respond", "merge": {"thread": {"id": "thr_1"}}},
      {"op": "notify", "method": "thread/started", "params": {"thread": {"id": "thr_1", "preview": "", "cwd": "/home/u",
        "updatedAt": 1700000000, "status": {"type": "idle"}, "ephemeral": false, "source": "appServer"}}}]},
    {"on": "request", "method": "turn/start", "do": [
      {"op": "respond"},
      {"op": "notify", "method": "turn/started", "params": {"threadId": "thr_1", "turn": {"id": "turn_1", "status": "inProgress"}}},
      {"op": "notify", "method": "item/agentMessage/delta", "params": {"threadId": "thr_1", "delta": "Hel"}},
      {"op": "notify", "method": "item/agentMessage/delta", "params": {"threadId": "thr_1", "delta": "lo"}},
      {"op": "notify", "method": "turn/completed", "params": {"threadId": "thr_1", "turn": {"id": "turn_1", "status": "completed"}}}]}
  ]})");

  // Compose and start: observers see starting, then available.
  auto updates = await(bus_->workAvailabilityUpdates());
  EXPECT_EQ(await(updates->next())->kind(), Availability::unavailable);
  auto conversationList = std::make_shared<AgentRuntimeBus::ConversationListChangeStream>(
      foundation::StreamBuffering::newest(64));
  await(bus_->conversationListChanges(conversationList, foundation::Uuid::random()));
  auto starting = launch(updates->next());
  const auto identity = await(bus_->start([]() -> boost::asio::awaitable<void> { co_return; }));
  ASSERT_TRUE(identity) << identity.error().plainText();
  EXPECT_EQ(starting.get()->kind(), Availability::starting);
  EXPECT_EQ(await(updates->next())->kind(), Availability::available);

  // The relay runs and answers on the loopback port the runtime was given as its model provider.
  const auto launch = testing::readTestFile(standInFile("launch.json"));
  std::smatch relayAddress;
  ASSERT_TRUE(std::regex_search(launch, relayAddress, std::regex(R"(model_providers\.corvane\.base_url=\\"http://127\.0\.0\.1:(\d+))")))
      << launch;
  const int relayPort = std::stoi(relayAddress[1].str());
  EXPECT_TRUE(accepts(relayPort)) << "the relay does not answer on port " << relayPort;
  // The version probe, then the handshake.
  EXPECT_TRUE(std::filesystem::exists(standInFile("version-launch.json")));
  const auto handshake = received();
  EXPECT_LT(handshake.find(R"("method":"initialize")"), handshake.find(R"({"method":"initialized"})"));
  const auto generation = await(bus_->runtimeGeneration());
  ASSERT_TRUE(generation);
  EXPECT_EQ(await(conversationList->next()), Evidence::generationAvailable(*generation));

  // One conversation: the thread start carries the host-owned tools, the instructions with the four
  // required skills and the model-service header.
  const auto responses = await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::runtime())).value();
  const auto receipt = await(bus_->startThread(json(R"({"cwd": "/home/u"})"), responses->id(), deadlineIn(30s)));
  ASSERT_TRUE(receipt) << receipt.error().diagnosticCode();
  const auto threadStarts = requestsOf(received(), "thread/start");
  ASSERT_EQ(threadStarts.size(), 1u);
  const auto& threadStart = threadStarts[0];
  ASSERT_TRUE(threadStart.find("dynamicTools") && threadStart.find("dynamicTools")->ifArray());
  EXPECT_FALSE(threadStart.find("dynamicTools")->ifArray()->empty());
  const std::string* instructionsText = threadStart.findString("developerInstructions");
  const std::string instructions = instructionsText ? *instructionsText : "";
  int requiredSkills = 0;
  for (auto at = instructions.find("# Required skill:"); at != std::string::npos;
       at = instructions.find("# Required skill:", at + 1)) {
    ++requiredSkills;
  }
  EXPECT_EQ(requiredSkills, 4) << instructions;
  EXPECT_TRUE(threadStart.find("config") && threadStart.find("config")->find(modelServiceHeaderConfigKey));
  const auto started = await(conversationList->next());
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->kind(), Evidence::Case::started);

  // The turn start carries the thread, the submission time last and the source window; the
  // notifications reach the thread's channel in the runtime's order.
  const auto thread = receipt->threadID;
  const auto threadChannel = await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(thread))).value();
  const auto turn = await(bus_->startTurn(thread, json(R"({"input": [{"type": "text", "text": "hi"}], "clientUserMessageId": "c-1"})"),
                                          AgentRuntimeSourceWindowArgument::window({42, "Editor", "org.example.editor"}),
                                          std::nullopt, threadChannel->id(), deadlineIn(30s)));
  ASSERT_TRUE(turn) << turn.error().diagnosticCode();
  const auto turnStarts = requestsOf(received(), "turn/start");
  ASSERT_EQ(turnStarts.size(), 1u);
  ASSERT_TRUE(turnStarts[0].findString("threadId"));
  EXPECT_EQ(*turnStarts[0].findString("threadId"), "thr_1");
  const auto& input = *turnStarts[0].find("input")->ifArray();
  ASSERT_FALSE(input.empty());
  EXPECT_TRUE(isMessageSubmissionTimeItem(input.back()));
  EXPECT_TRUE(turnStarts[0].find("additionalContext") &&
              turnStarts[0].find("additionalContext")->find("corvane_talvo_source_window"));
  std::vector<std::string> methods;
  while (methods.size() < 4) {
    auto batch = await(threadChannel->receive(64)).value().value();
    for (const auto& item : batch) {
      if (const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&item.payload())) {
        methods.push_back(notification->method);
      }
    }
  }
  EXPECT_EQ(methods, (std::vector<std::string>{"turn/started", "item/agentMessage/delta", "item/agentMessage/delta",
                                               "turn/completed"}));

  // Stop: every channel ends, the runtime and its relay with them.
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  EXPECT_EQ(await(updates->next())->kind(), Availability::unavailable);
  for (const auto& channel : {threadChannel, responses}) {
    EXPECT_EQ(await(channel->next()).error().kind(), ChannelFailure::runtimeStopped);
  }
  EXPECT_NE(::kill(identity->processIdentifier, 0), 0) << "the runtime process still runs";
  EXPECT_FALSE(accepts(relayPort)) << "the relay still answers after the stop";
  EXPECT_TRUE(reports_->reports().empty());
}

// The relay is proven before each launch, as the runtime is: another program at its place is refused,
// and the runtime is not launched without its relay.
TEST_F(ComposedRuntimeAcceptanceTest, ARelayProgramTheManifestDoesNotListIsNeverRun) {
  std::ofstream(resourceRoot().parent_path() / "Helpers" / "corvane-talvo-responses-relay", std::ios::app) << '\n';
  auto composed = composeAgentRuntime(relayInputs());
  bus_ = composed.service.bus();
  ASSERT_TRUE(bus_) << composed.service.failure()->plainText();
  const auto identity = await(bus_->start([]() -> boost::asio::awaitable<void> { co_return; }));
  ASSERT_FALSE(identity) << "the runtime started with a relay nobody proved";
  const std::string failure = identity.error().plainText();
  EXPECT_NE(failure.find("Contents/Helpers/corvane-talvo-responses-relay"), std::string::npos) << failure;
  EXPECT_NE(failure.find("validation-status="), std::string::npos) << failure;
  EXPECT_FALSE(std::filesystem::exists(standInFile("launch.json"))) << "the runtime was launched";
}

// A browser program asks which window a running turn came from: the turn-source relay answers with
// the companion source the turn was submitted from, once the runtime's answer and the turn's first
// user message have confirmed it.
TEST_F(ComposedRuntimeAcceptanceTest, TheTurnSourceRelayAnswersWithTheWindowARunningTurnCameFrom) {
  auto composed = composeAgentRuntime(inputs());
  bus_ = composed.service.bus();
  ASSERT_TRUE(bus_) << composed.service.failure()->plainText();
  testing::writeTestFile(standInFile("scenario.json"), R"({"rules": [
    {"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge": {"thread": {"id": "thr_2"}}}]},
    {"on": "request", "method": "turn/start", "do": [
      {"op": "respond", "merge": {"turn": {"id": "turn_2", "status": "inProgress", "items": []}}},
      {"op": "notify", "method": "turn/started", "params": {"threadId": "thr_2", "turn": {"id": "turn_2", "status": "inProgress"}}},
      {"op": "notify", "method": "item/started", "params": {"threadId": "thr_2", "turnId": "turn_2",
        "item": {"type": "userMessage", "id": "i1", "clientId": "c-2"}}}]}
  ]})");
  const auto identity = await(bus_->start([]() -> boost::asio::awaitable<void> { co_return; }));
  ASSERT_TRUE(identity) << identity.error().plainText();
  // The resolver the browser programs reach is the process configuration's, attached to the composed bus.
  const auto relay = bus_->supervisor()->sidecar().configuration().fields().browserTurnSourceResolver;
  ASSERT_TRUE(relay);

  const auto responses = await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::runtime())).value();
  const auto receipt = await(bus_->startThread(json(R"({"cwd": "/home/u"})"), responses->id(), deadlineIn(30s)));
  ASSERT_TRUE(receipt) << receipt.error().diagnosticCode();
  const auto threadChannel =
      await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(receipt->threadID))).value();
  const AgentCompanionSubmissionSource source{
      .activationID = CompanionActivationID{*foundation::Uuid::parse("6B29FC40-CA47-1067-B31D-00DD010662DA")},
      .windowIdentity = WindowIdentity{.windowID = 812, .processID = 4410},
      .applicationDisplayName = "Notes",
      .bundleIdentifier = "org.example.notes",
  };
  const auto turn = await(bus_->startTurn(
      receipt->threadID, json(R"({"input": [{"type": "text", "text": "hi"}], "clientUserMessageId": "c-2"})"),
      AgentRuntimeSourceWindowArgument::notGiven(),
      AgentSubmissionProvenanceIntent{"bridge-1", AgentSubmissionAttemptKind::directTurn,
                                      AgentSubmissionSourceSnapshot::companion(source),
                                      AgentSubmissionProvenanceIntentDisposition::eligible()},
      threadChannel->id(), deadlineIn(30s)));
  ASSERT_TRUE(turn) << turn.error().diagnosticCode();

  const auto generation = await(bus_->runtimeGeneration()).value();
  // The user-message item reaches the bus on the runtime's own time.
  auto answer = await(relay->resolveTurnSource(generation, "thr_2", "turn_2"));
  (void)foundation::testing::eventually([&] {
    answer = await(relay->resolveTurnSource(generation, "thr_2", "turn_2"));
    return answer.availableSource() != nullptr;
  });
  ASSERT_TRUE(answer.availableSource()) << *answer.unavailableReason();
  EXPECT_EQ(*answer.availableSource(), AgentBrowserTurnSource::fromCompanionSource(source).value());
  // Another turn of the thread is not running: no answer for it.
  EXPECT_EQ(await(relay->resolveTurnSource(generation, "thr_2", "turn_9")),
            AgentBrowserTurnSourceResolution::unavailable("turnNotActive"));
}

TEST_F(ComposedRuntimeAcceptanceTest, TheRuntimeIsSignedInWithTheAccountsCredentialAndItsTurnsAttributesAreKept) {
  const auto defaultsDirectory = data_.path() / "config";
  auto defaults = platform::FileUserDefaults::open(defaultsDirectory, "ai.corvane.talvo").value();
  auto inputs = relayInputs();
  const auto store = std::make_shared<CorvaneTalvoTurnTelemetryStore>(*defaults, &blocking_);
  inputs.turnTelemetryStore = store;
  startSignedIn(std::move(inputs), R"({"rules": [
    {"on": "request", "method": "thread/start", "do": [
      {"op": "respond", "merge": {"thread": {"id": "thr_3"}}},
      {"op": "notify", "method": "thread/started", "params": {"thread": {"id": "thr_3", "preview": "", "cwd": "/home/u",
        "updatedAt": 1700000000, "status": {"type": "idle"}, "ephemeral": false, "source": "appServer"}}}]},
    {"on": "request", "method": "turn/start", "do": [
      {"op": "respond"},
      {"op": "notify", "method": "turn/started", "params": {"threadId": "thr_3", "turn": {"id": "turn_3", "status": "inProgress"}}}]}
  ]})");

  // The version probe, the handshake, then the sign-in with the account's token, which the relay took
  // over its control channel.
  EXPECT_TRUE(std::filesystem::exists(standInFile("version-launch.json")));
  const auto traffic = received();
  EXPECT_LT(traffic.find(R"({"method":"initialized"})"), traffic.find(R"("method":"account/login/start")"));
  const auto logins = requestsOf(traffic, "account/login/start");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(*logins[0].findString("type"), "apiKey");
  EXPECT_EQ(*logins[0].findString("apiKey"), kAccessToken);

  const auto responses = await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::runtime())).value();
  const auto receipt = await(bus_->startThread(json(R"({"cwd": "/home/u"})"), responses->id(), deadlineIn(30s)));
  ASSERT_TRUE(receipt) << receipt.error().diagnosticCode();
  const auto channel = await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(receipt->threadID))).value();
  const auto turn = await(bus_->startTurn(receipt->threadID, json(R"({"input": [{"type": "text", "text": "hi"}], "clientUserMessageId": "c-3"})"),
                                          AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, channel->id(), deadlineIn(30s)));
  ASSERT_TRUE(turn) << turn.error().diagnosticCode();
  bool started = false;
  while (!started) {
    // Bounded: a turn notification that never comes fails the test rather than hanging it.
    auto pending = launch(channel->receive(64));
    auto batch = collect(pending);
    ASSERT_TRUE(batch && *batch) << "the channel ended";
    for (const auto& item : **batch) {
      const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&item.payload());
      started = started || (notification && notification->method == "turn/started");
    }
  }
  // The turn's attributes are in the user defaults: a store over the file opened afresh reads them.
  store->waitUntilWritten();
  const auto reopened = platform::FileUserDefaults::open(defaultsDirectory, "ai.corvane.talvo").value();
  const auto attributes = CorvaneTalvoTurnTelemetryStore(*reopened).attributes("turn_3");
  ASSERT_TRUE(attributes.contains("thread_id"));
  EXPECT_EQ(attributes.at("thread_id"), "thr_3");
  EXPECT_EQ(attributes.at("model_service"), "corvane");
  EXPECT_TRUE(reports_->reports().empty());
  // The bus records until it stops, and the store writes into the defaults until its writes end.
  await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  store->waitUntilWritten();
}

TEST_F(ComposedRuntimeAcceptanceTest, AThreadIsPrewarmedOnlyWhileTheRuntimeHomeHoldsPersonalInstructions) {
  const struct {
    const char* name;
    bool written;
    bool overridden;
    bool prewarmed;
  } cases[] = {// The first launch: the composition alone put the built-in instructions into the fresh home.
               {"a fresh home", false, false, true},
               {"AGENTS.md", true, false, true},
               {"AGENTS.md beside AGENTS.override.md", true, true, false}};
  for (const auto& example : cases) {
    std::filesystem::remove_all(home());
    if (example.written) {
      std::filesystem::create_directories(home());
      testing::writeTestFile(home() / "AGENTS.md", "Answer briefly.");
    }
    if (example.overridden) testing::writeTestFile(home() / "AGENTS.override.md", "");
    startSignedIn(inputs(), R"({"rules": [
      {"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge": {"thread": {"id": "thr_p"}}}]}]})");
    const int startsBefore = standInReceivedCount(R"("method":"thread/start")");
    ASSERT_TRUE(await(bus_->prewarmThread(json(R"({"cwd": "/home/u"})"), foundation::Uuid::random()))) << example.name;
    if (example.prewarmed) {
      const auto thread = ThreadID::initValidatingAppServerValue("thr_p").value();
      // The stand-in runtime answers the start.
      const auto route = routeOnce(thread, [](const auto& state) { return state.adoptionLeaseCount != 0; });
      EXPECT_EQ(route.adoptionLeaseCount, 1) << example.name;
    } else {
      // Without personal instructions the prewarm returns before it sends anything.
      EXPECT_EQ(standInReceivedCount(R"("method":"thread/start")"), startsBefore) << example.name;
    }
    stopBus();
    std::filesystem::remove(home() / "AGENTS.override.md");
  }
}

TEST_F(ComposedRuntimeAcceptanceTest, TheVodiDUDRouteIsRestoredThroughTheRelayAtLaunchBeforeAThreadStarts) {
  platform::InMemoryUserDefaults vodidudDefaults;
  platform::SimulatedKeychain vodidudKeychain;
  const struct {
    const char* name;
    bool withRelay;
    bool withSettings;
    bool threadStarts;
  } cases[] = {{"settings readable: the maker's route is selected", true, true, true},
               {"no settings: no route, no new thread", true, false, false},
               // No route could ever be restored without a relay: the service is left out, the maker's pinned.
               {"no relay: no VodiDUD service", false, false, true}};
  for (const auto& example : cases) {
    auto inputs = example.withRelay ? relayInputs() : this->inputs();
    // Emplaced: the dependencies hold references, so they are built in place, never assigned.
    inputs.vodidudModelService.emplace(VodiDUDModelServiceDependencies{
        .settings = example.withSettings
                        ? std::optional(makeSettingsAccess(locations_, io_.get_executor(), io_.get_executor(),
                                                           std::make_shared<ConversationHistoryDeletedThreads>()))
                        : std::nullopt,
        .login = MacOSVodiDUDLoginProcess::create(io_.get_executor(), systemClock_, {},
                                                  [](std::string) -> boost::asio::awaitable<bool> { co_return false; }),
        .credentials = MacOSVodiDUDCredentialStore(vodidudKeychain),
        .blocking = blocking_,
        .userDefaults = vodidudDefaults,
        .clock = systemClock_,
        .wallClockSeconds = [] { return 1.7e9; },
        .reportFailure = {}});
    startSignedIn(std::move(inputs), R"({"rules": [
      {"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge": {"thread": {"id": "thr_v"}}}]}]})");
    const auto responses = await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::runtime())).value();
    const auto receipt = await(bus_->startThread(json(R"({"cwd": "/home/u"})"), responses->id(), deadlineIn(30s)));
    ASSERT_EQ(receipt.has_value(), example.threadStarts) << example.name;
    if (example.threadStarts) {
      const auto starts = requestsOf(received(), "thread/start");
      ASSERT_FALSE(starts.empty());
      EXPECT_EQ(*starts.back().find("config")->findString(std::string(modelServiceHeaderConfigKey)), "corvane");
    } else {
      EXPECT_EQ(receipt.error().kind(), AgentRuntimeBusFailure::Case::invalidPayload) << receipt.error().diagnosticCode();
    }
    stopBus();
  }
}

}  // namespace
}  // namespace wayfern
