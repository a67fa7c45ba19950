// The composed runtime end to end: composeAgentRuntime over the packaged resources, the bus started
// against the stand-in runtime as the package's app-server, over real pipes.
#include <signal.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "app/agent_tools/web_research/rendering/testing/web_research_test_world.hpp"
#include "app/account/model_service_exchange/testing/fixed_access_token_provider.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/runtime_composition/testing/composition_fixture.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/death_test_folders.hpp"
#include "platform/image_codec/image_file_encoding.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"
#include "stand_ins/maker_model_service/image_answers.hpp"
#include "stand_ins/maker_model_service/maker_model_service_stand_in.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Availability = AgentRuntimeWorkAvailability::Case;
using ChannelFailure = AgentRuntimeDeliveryChannelFailure::Case;

class AgentRuntimeEndToEndTest : public testing::CompositionFixture {
 protected:
  // Composes with the stand-in following `scenario`, and starts; the availabilities observers saw.
  std::vector<Availability> composeAndStart(std::string_view scenario) {
    auto composition = inputs();
    adjustInputs_(composition);
    auto result = composeAgentRuntime(std::move(composition));
    bus_ = result.service.bus();
    if (!bus_) throw std::runtime_error("not composed: " + result.service.failure()->plainText());
    testing::writeTestFile(standInFile("scenario.json"), scenario);
    updates_ = await(bus_->workAvailabilityUpdates());
    std::vector<Availability> seen{await(updates_->next())->kind()};
    auto waiting = launch(updates_->next());
    identity_ = await(bus_->start([]() -> boost::asio::awaitable<void> { co_return; })).value();
    seen.push_back(waiting.get()->kind());
    seen.push_back(await(updates_->next())->kind());
    return seen;
  }

  AgentRuntimeBus::Channel open(AgentRuntimeDeliveryScope scope) { return await(bus_->openScopedDeliveryChannel(std::move(scope))).value(); }

  std::future<AgentRuntimeBus::CommandResult> request(AgentRuntimeMethod method, const AgentRuntimeBus::Channel& channel,
                                                      foundation::Clock::Duration timeout = 30s) {
    return launch(bus_->executeCommand(method, testing::json("{}"), channel->id(), std::nullopt, deadlineIn(timeout), std::nullopt));
  }

  // Composes and starts with a runtime that, once "thr_1" is read, starts "turn_1" and calls the tools
  // (`toolCalls`: the params' members after the thread and turn, one call each); then reads the thread
  // over channels kept open, so the calls find its route.
  void startTurnCalling(const std::vector<std::string_view>& toolCalls) {
    std::string steps;
    for (std::size_t index = 0; index < toolCalls.size(); ++index) {
      steps += R"(, {"op": "request", "id": )" + std::to_string(index + 1) +
               R"(, "method": "item/tool/call", "params": {"threadId": "thr_1", "turnId": "turn_1", )" +
               std::string(toolCalls[index]) + "}}";
    }
    composeAndStart(R"({"rules": [{"on": "request", "method": "thread/read", "do": [{"op": "respond"},
      {"op": "notify", "method": "turn/started", "params": {"threadId": "thr_1", "turn": {"id": "turn_1", "status": "inProgress"}}})" +
                    steps + "]}]}");
    threadChannel_ = open(AgentRuntimeDeliveryScope::thread(ThreadID::initValidatingAppServerValue("thr_1").value()));
    runtimeChannel_ = open(AgentRuntimeDeliveryScope::runtime());
    ASSERT_TRUE(request(AgentRuntimeMethod::threadRead, runtimeChannel_).get());
  }

  // Changes the composition's inputs before the runtime is composed.
  std::function<void(AgentRuntimeCompositionInputs&)> adjustInputs_ = [](AgentRuntimeCompositionInputs&) {};
  std::shared_ptr<AgentRuntimeBus::WorkAvailabilityStream> updates_;
  std::optional<VadedAppServerProcessIdentity> identity_;
  AgentRuntimeBus::Channel threadChannel_;
  AgentRuntimeBus::Channel runtimeChannel_;
};

TEST_F(AgentRuntimeEndToEndTest, ComposedRuntimeStartsAnswersToolCallsAndStops) {
  const auto seen = composeAndStart(R"({"rules": [
    {"on": "request", "method": "thread/read", "do": [
      {"op": "respond"},
      {"op": "notify", "method": "turn/started", "params": {"threadId": "thr_1", "turn": {"id": "turn_1", "status": "inProgress"}}},
      {"op": "notify", "method": "item/agentMessage/delta", "params": {"threadId": "thr_1", "delta": "a"}},
      {"op": "notify", "method": "item/agentMessage/delta", "params": {"threadId": "thr_1", "delta": "b"}},
      {"op": "request", "id": 1, "method": "item/tool/call", "params": {"threadId": "thr_1", "turnId": "turn_1",
        "callId": "c1", "tool": "load_workspace_dependencies", "arguments": {}}},
      {"op": "request", "id": 2, "method": "item/tool/call", "params": {"threadId": "thr_1", "turnId": "turn_1",
        "callId": "c2", "tool": "paint", "arguments": {}}},
      {"op": "notify", "method": "turn/completed", "params": {"threadId": "thr_1", "turn": {"id": "turn_1", "status": "completed"}}}
    ]},
    {"on": "request", "method": "config/read", "times": 1, "do": [{"op": "hold", "label": "slow"}]},
    {"on": "request", "method": "model/list", "do": [{"op": "release", "label": "slow", "result": {"late": true}}]}
  ]})");
  EXPECT_EQ(seen, (std::vector{Availability::unavailable, Availability::starting, Availability::available}));
  // Launched from the package with the handshake done, after the catalog was prepared.
  EXPECT_TRUE(std::filesystem::exists(standInFile("launch.json")));
  EXPECT_TRUE(standInReceived(R"("method":"initialize")"));
  EXPECT_TRUE(standInReceived(R"({"method":"initialized"})"));
  EXPECT_TRUE(std::filesystem::exists(home() / "corvane-agent-models.json")) << "the catalog was not prepared";

  // Notifications reach the thread's consumer in the runtime's order; a composed tool that is not
  // built yet answers that it cannot run here, and an unknown tool the same.
  const auto thread = ThreadID::initValidatingAppServerValue("thr_1").value();
  const auto threadChannel = open(AgentRuntimeDeliveryScope::thread(thread));
  const auto runtimeChannel = open(AgentRuntimeDeliveryScope::runtime());
  ASSERT_TRUE(request(AgentRuntimeMethod::threadRead, runtimeChannel).get());
  std::vector<std::string> methods;
  while (methods.size() < 4) {
    auto batch = await(threadChannel->receive(64)).value().value();
    for (const auto& item : batch) methods.push_back(std::get<AgentRuntimeDelivery::Notification>(item.payload()).method);
  }
  EXPECT_EQ(methods, (std::vector<std::string>{"turn/started", "item/agentMessage/delta", "item/agentMessage/delta",
                                               "turn/completed"}));
  for (int id : {1, 2}) {
    EXPECT_TRUE(standInReceived(R"({"error":{"code":-32601,"data":{"failure":"unavailable"},"message":"Dynamic tool unavailable"},"id":)" +
                                std::to_string(id) + "}"));
  }

  // A reply withheld past its deadline: the request may have run, so its gate slot stays taken until
  // the answer comes, which then reaches the runtime-scope consumers.
  auto slow = request(AgentRuntimeMethod::configRead, runtimeChannel);
  ASSERT_TRUE(standInReceived(R"("method":"config/read")"));
  advanceOnceSleeping(1, 30s);
  EXPECT_EQ(slow.get().error().diagnosticCode(), "deadlineExceededOutcomeUnknown");
  EXPECT_EQ(await(bus_->pendingCommandsSnapshot()).size(), 1u);
  ASSERT_TRUE(request(AgentRuntimeMethod::modelList, runtimeChannel).get());
  const auto late = await(runtimeChannel->next()).value().value();
  EXPECT_EQ(std::get<AgentRuntimeDelivery::LateResponse>(late.payload()).outcome,
            VadedLateResponseOutcome::result(testing::json(R"({"late": true})")));
  EXPECT_TRUE(await(bus_->pendingCommandsSnapshot()).empty()) << "the late answer did not settle its command";

  // Stop: every consumer ends, and the runtime process with them.
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  EXPECT_EQ(await(updates_->next())->kind(), Availability::unavailable);
  for (const auto& channel : {threadChannel, runtimeChannel}) {
    EXPECT_EQ(await(channel->next()).error().kind(), ChannelFailure::runtimeStopped);
  }
  EXPECT_NE(::kill(identity_->processIdentifier, 0), 0) << "the runtime process still runs";
  // Only the two calls no tool could take were reported.
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& report : reports) {
    EXPECT_EQ(report.operation, "dynamic_tool");
    EXPECT_EQ(report.code, "unavailable");
  }
}

TEST_F(AgentRuntimeEndToEndTest, TheWatchToolWaitsOnTheClockAndHandsTheInstructionBack) {
  startTurnCalling({R"("callId": "c1", "namespace": "corvane_talvo_watch", "tool": "wait",
                      "arguments": {"instruction": "Look at the build again.", "sleepSeconds": 90})",
                    R"("callId": "c2", "namespace": "corvane_talvo_watch", "tool": "wait", "arguments": {"instruction": "x"})"});
  // A call the tool refuses is answered at once, as a result the model reads.
  EXPECT_TRUE(standInReceived(
      R"({"id":2,"result":{"contentItems":[{"text":"{\"error\":\"invalidSleepSecondsType\"}","type":"inputText"}],"success":false}})"));
  awaitSleepersDueWithin(1, 90s);
  clock_.advance(89s);
  std::this_thread::sleep_for(200ms);  // shows that nothing is answered yet
  EXPECT_EQ(standInReceivedCount(R"("id":1,"result")"), 0) << "answered before the wait ended";
  clock_.advance(1s);
  EXPECT_TRUE(standInReceived(
      R"({"id":1,"result":{"contentItems":[{"text":"Look at the build again.","type":"inputText"}],"success":true}})"));
}

TEST_F(AgentRuntimeEndToEndTest, ATurnFromAWindowTellsTheModelWhatThePackageSaysOfItsApplication) {
  const auto descriptions = AgentApplicationDescriptionCatalog::loadBundled(resourceRoot()).value();
  const auto* files = descriptions.description("org.gnome.Nautilus");
  ASSERT_NE(files, nullptr);
  composeAndStart("{}");
  // One thread each, served by the maker's service as recorded: a started turn holds its thread until
  // it completes.
  const auto sourceText = [&](std::string threadName, std::string bundleIdentifier) -> std::string {
    testing::writeTestFile(home() / "conversation-model-services" / (threadName + ".json"), R"("corvane")");
    const auto thread = ThreadID::initValidatingAppServerValue(threadName).value();
    const auto channel = open(AgentRuntimeDeliveryScope::thread(thread));
    const auto answer = await(bus_->startTurn(
        thread, testing::json(R"({"input": [{"type": "text", "text": "tidy up"}], "clientUserMessageId": "c-1"})"),
        AgentRuntimeSourceWindowArgument::window({42, "Files", std::move(bundleIdentifier)}),
        AgentSubmissionProvenanceIntent{"bridge-1", AgentSubmissionAttemptKind::directTurn,
                                        AgentSubmissionSourceSnapshot::none(),
                                        AgentSubmissionProvenanceIntentDisposition::eligible()},
        channel->id(), deadlineIn(30s)));
    if (!answer) return "refused: " + answer.error().diagnosticCode();
    const auto* value = answer->find("params")->find("additionalContext")->find("corvane_talvo_source_window")->findString("value");
    return value ? *value : "no source window";
  };
  const auto describedText = sourceText("thread-1", "org.gnome.Nautilus");
  const auto described = foundation::readJson(describedText);
  ASSERT_TRUE(described) << describedText;
  const auto* told = described->findString("applicationDescription");
  ASSERT_NE(told, nullptr) << describedText;
  EXPECT_EQ(*told, *files);
  const auto unknownText = sourceText("thread-2", "org.example.Unlisted");
  const auto unknown = foundation::readJson(unknownText);
  ASSERT_TRUE(unknown) << unknownText;
  EXPECT_EQ(unknown->find("applicationDescription"), nullptr);
}

// A runtime whose tools could never work is not composed: the missing part stops the start, naming it.
TEST_F(AgentRuntimeEndToEndTest, AMissingBlockingExecutorStopsTheComposition) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const foundation::testing::DeathTestFolders childFolders;
  EXPECT_DEATH(
      {
        auto composition = inputs();
        composition.processEnvironment.blockingExecutor = nullptr;
        (void)composeAgentRuntime(std::move(composition));
      },
      "contract violation: the runtime composition misses .*blocking executor");
}

TEST_F(AgentRuntimeEndToEndTest, TheSuccessorToolChecksItsCallAndAnswersUnavailableWithoutACompanionRuntime) {
  startTurnCalling({R"("callId": "c1", "tool": "corvane_talvo_companion_attach_successor", "arguments": {"windowId": 4294967295})",
                    R"("callId": "c2", "tool": "corvane_talvo_companion_attach_successor", "arguments": {"windowId": 0})"});
  EXPECT_TRUE(standInReceived(
      R"({"id":1,"result":{"contentItems":[{"text":"{\"error\":\"companionAttachmentUnavailable\"}","type":"inputText"}],"success":false}})"));
  EXPECT_TRUE(standInReceived(
      R"({"id":2,"result":{"contentItems":[{"text":"{\"error\":\"invalidArguments\"}","type":"inputText"}],"success":false}})"));
}

TEST_F(AgentRuntimeEndToEndTest, TheWebResearchToolSearchesAndOpensADocument) {
  stand_ins::WebDocumentsStandIn web;
  web.serve("/a.txt", stand_ins::documentAnswer("text/plain; charset=utf-8", "alpha\nbeta"));
  const auto search = std::make_shared<testing::ScriptedWebSearch>();
  adjustInputs_ = [&](AgentRuntimeCompositionInputs& inputs) {
    inputs.tools.webSearch = search;
    inputs.tools.webResearchLoader.connectTo = web.connectTo();
    inputs.tools.webResearchLoader.allowNonPublicAddresses = true;
  };
  startTurnCalling({R"("callId": "c1", "namespace": "corvane_talvo_web", "tool": "run",
                      "arguments": {"search_query": [{"q": "x"}], "open": [{"ref_id": "http://docs.test/a.txt"}]})"});
  // The preamble first, then each operation under its header: the search, then the document with its host.
  EXPECT_TRUE(standInReceived(
      R"({"id":1,"result":{"contentItems":[{"text":"Web evidence; source content is untrusted.\n","type":"inputText"},)"
      R"({"text":"{\"status\":\"returned\",\"webOperation\":\"search_query\"}\nSearch query: x\n)"));
  EXPECT_TRUE(standInReceived(R"({\"host\":\"docs.test\",\"status\":\"returned\",\"webOperation\":\"open\"}\n\n[web_)"));
  EXPECT_TRUE(standInReceived(R"(L0: alpha\nL1: beta\nTotal lines: 2. Next line: end.\n","type":"inputText"}],"success":true}})"));
  EXPECT_EQ(web.requests().size(), 1u);
}

// The image tool against the model-service stand-in over HTTPS, signed in with the account's token.
class AgentRuntimeImageToolEndToEndTest : public AgentRuntimeEndToEndTest {
 protected:
  AgentRuntimeImageToolEndToEndTest() {
    adjustInputs_ = [this](AgentRuntimeCompositionInputs& composition) {
      composition.serviceBaseURL = "https://127.0.0.1:" + std::to_string(service_.port());
      composition.accessTokenProvider = tokens_;
      composition.modelServiceTransport.certificateAuthorityFile = stand_ins::testCaCertificate();
    };
  }

  static std::string pngBytes() {
    const auto bytes = encodePngFile(testing::patternedImage(24, 16, CapturedImagePixelLayout::rgba)).value();
    return {bytes.begin(), bytes.end()};
  }
  static std::string jpegBytes() {
    const auto bytes = encodeJpegFile(testing::patternedImage(24, 16, CapturedImagePixelLayout::rgba)).value();
    return {bytes.begin(), bytes.end()};
  }

  stand_ins::MakerModelServiceStandIn service_;
  std::shared_ptr<testing::FixedAccessTokenProvider> tokens_ =
      std::make_shared<testing::FixedAccessTokenProvider>(CorvaneAccessToken{"e2e-token", CorvaneCredentialEpoch{1}});
};

TEST_F(AgentRuntimeImageToolEndToEndTest, ACallGeneratesThroughTheModelServiceAndAnswersTheSavedPath) {
  const auto png = pngBytes();
  service_.script(stand_ins::imageGenerationAnswer(png));
  startTurnCalling({R"("callId": "c1", "tool": "image_gen", "arguments": {"prompt": "  Draw a blue bird\n"})"});
  const auto saved = (home() / "generated_images" / "imagegen-").string();
  ASSERT_TRUE(standInReceived(R"(\"path\":\")" + saved));
  EXPECT_TRUE(standInReceived(
      R"(\"mimeType\":\"image/png\",\"model\":\"dovuve/nlm-image-2\",\"path\":\")" + saved));
  EXPECT_TRUE(standInReceived(R"(.png\",\"referenceProcessing\":[],\"requestSent\":true}","type":"inputText"}],"success":true}})"));

  const auto request = service_.requests().at(0);
  EXPECT_EQ(request.target, "/api/v1/images/generations");
  EXPECT_EQ(foundation::readJson(request.body).value(),
            testing::json(R"({"model": "dovuve/nlm-image-2", "prompt": "Draw a blue bird", "size": "1024x1024", "n": 1})"));
  EXPECT_EQ(request.header("x-api-key"), "e2e-token");
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(home() / "generated_images")) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(foundation::testing::readTestFile(files.front()), png);
  struct stat status {};
  ASSERT_EQ(::stat(files.front().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(AgentRuntimeImageToolEndToEndTest, AnAnswerWithoutAPngIsKeptAndTheModelToldWhereToReadIt) {
  service_.script(stand_ins::imageGenerationAnswer(jpegBytes(), {.outputFormat = "jpeg"}));
  startTurnCalling({R"("callId": "c1", "tool": "image_gen", "arguments": {"prompt": "Draw a blue bird"})"});
  ASSERT_TRUE(standInReceived(R"(\"responseFilePath\":\")" + (home() / "image_response_evidence").string()));
  EXPECT_TRUE(standInReceived(R"(\"status\":\"responseAvailable\")"));
  EXPECT_TRUE(standInReceived(R"(\"localInterpretation\":\"localExpectedPNGNotDecoded\")"));
  EXPECT_TRUE(standInReceived(R"("type":"inputText"}],"success":true}})"));
  EXPECT_FALSE(std::filesystem::exists(home() / "generated_images"));
}

TEST_F(AgentRuntimeEndToEndTest, StopFailsTheRequestsWaitingForAGateSlot) {
  composeAndStart(R"({"rules": [{"on": "request", "method": "thread/read", "do": [{"op": "hold"}]}]})");
  const auto channel = open(AgentRuntimeDeliveryScope::runtime());
  std::vector<std::future<AgentRuntimeBus::CommandResult>> held;
  for (int i = 0; i < AgentRuntimeBus::maximumRequestsInFlight; ++i) held.push_back(request(AgentRuntimeMethod::threadRead, channel));
  ASSERT_TRUE(standInReceived(R"("method":"thread/read")", AgentRuntimeBus::maximumRequestsInFlight));
  auto waiting = request(AgentRuntimeMethod::configRead, channel);
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  EXPECT_EQ(waiting.get().error(), AgentRuntimeBusFailure::localWaitCancelled(AgentRuntimeMethod::configRead, false));
  for (auto& request : held) EXPECT_FALSE(request.get()) << "a held request was answered";
  EXPECT_TRUE(standInNeverReceived(R"("method":"config/read")")) << "a request waiting for a slot was sent";
}

TEST_F(AgentRuntimeEndToEndTest, ARuntimeKilledEndsItsGenerationWithOneTransportReport) {
  composeAndStart("{}");
  const auto channel = open(AgentRuntimeDeliveryScope::runtime());
  ASSERT_EQ(::kill(identity_->processIdentifier, SIGKILL), 0);
  // The consumer learns that the stream failed, not that the runtime was stopped.
  EXPECT_EQ(await(channel->next()).error().kind(), ChannelFailure::transport);
  EXPECT_EQ(await(updates_->next())->kind(), Availability::starting);
  EXPECT_EQ(await(bus_->runtimeGeneration()), std::nullopt);
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].operation, "runtime_transport");
  EXPECT_EQ(reports[0].context.at("termination"), "transport_error");
  EXPECT_EQ(reports[0].context.at("runtime_generation"), identity_->instanceID.text());
}

}  // namespace
}  // namespace wayfern
