// Server requests end to end: the stand-in runtime sends approvals, questions and elicitations over
// the real pipes; the bus delivers them to the thread's consumers and writes the one answer back,
// which the stand-in records.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/cue_scenario.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using BrowserSetupFailure = AgentRuntimeBrowserConnectionSetupElicitationFailure;

const ThreadID kApprovalThread = ThreadID::initValidatingAppServerValue("thr_1").value();

// The stand-in's action sending one server request.
std::string serverRequestAction(std::string_view id, std::string_view method, std::string_view params) {
  return R"({"op": "request", "id": )" + std::string(id) + R"(, "method": ")" + std::string(method) +
         R"(", "params": )" + std::string(params) + "}";
}

// Sent last by a cue: once a channel of thr_1 sees it, everything sent before it has been handled.
const std::string kMarker = R"({"op": "notify", "method": "test/marker", "params": {"threadId": "thr_1"}})";

// A browser setup request of turn-1 as the browser program server writes it.
std::string browserSetupParams(std::string_view serverName = "corvane_talvo_browser",
                               std::string_view userInteraction = "true") {
  return R"({"serverName": ")" + std::string(serverName) + R"(", "mode": "form", "message": "Connect the browser",
    "requestedSchema": {"type": "object", "properties": {"preparationCompleted": {"type": "boolean"}},
                        "required": ["preparationCompleted"]},
    "threadId": "thr_1", "turnId": "turn-1",
    "_meta": {"corvane_talvo_interaction_kind": "browser_setup", "schema_version": 2,
              "setup_id": "0f8fad5b-d9cb-469f-a165-70867728950e",
              "operation_digest": ")" + std::string(64, 'a') + R"(",
              "connection_inventory_digest": ")" + std::string(64, 'b') + R"(",
              "target_scope": "source_chrome", "source_bundle_identifier": "com.google.Chrome",
              "source_native_window_id": 7, "user_interaction": )" + std::string(userInteraction) + R"(,
              "extension_installation": {"status": "installed", "profile": "Default", "version": "1.2", "reason": ""}}})";
}

class AgentRuntimeBusServerRequestsTest : public testing::RunningBusFixture {
 protected:
  // `cues`: for each request method, the stand-in's actions after answering it.
  void startWith(const std::vector<std::pair<std::string, std::vector<std::string>>>& cues) {
    compose(testing::cueScenario(cues));
    start();
    runtimeChannel_ = openChannel(AgentRuntimeDeliveryScope::runtime());
  }

  // Has the stand-in run the actions of `method`'s rule.
  void cue(AgentRuntimeMethod method) {
    ASSERT_TRUE(await(bus_->executeCommand(method, testing::json("{}"), runtimeChannel_->id(), std::nullopt, deadlineIn(30s),
                                           std::nullopt)));
  }

  // The next deliveries of the channel up to the marker, which is left out.
  std::vector<AgentRuntimeDelivery> deliveriesUntilMarker(const AgentRuntimeBus::Channel& channel) {
    std::vector<AgentRuntimeDelivery> found;
    for (;;) {
      auto next = nextDelivery(channel);
      if (!next || !*next) throw std::runtime_error("the channel ended before the marker");
      const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload());
      if (notification && notification->method == "test/marker") return found;
      found.push_back(std::move(**next));
    }
  }

  AgentRuntimeRoutingFailure nextRoutingFailure() {
    auto next = nextDelivery(runtimeChannel_);
    if (!next || !*next) throw std::runtime_error("the runtime channel ended");
    return std::get<AgentRuntimeDelivery::RoutingFailure>((*next)->payload()).failure;
  }

  static AgentRuntimeServerRequestIdentity requestIdentity(const AgentRuntimeDelivery& delivery) {
    return std::get<AgentRuntimeDelivery::ServerRequest>(delivery.payload()).identity;
  }

  AgentRuntimeBus::ServerRequestReplyResult resolve(const AgentRuntimeServerRequestIdentity& identity,
                                                    std::string_view decision, std::string digest = {}) {
    if (digest.empty()) digest = identity.operationDigest.rawValue();
    return await(bus_->resolveServerRequest(kApprovalThread, identity.requestID, identity.method, std::move(digest),
                                            VadedJSONObject{{"decision", decision}}, deadlineIn(10s)));
  }

  AgentRuntimeBus::Channel runtimeChannel_;
};

TEST_F(AgentRuntimeBusServerRequestsTest, AnApprovalIsDeliveredToItsThreadAndAnsweredOnce) {
  startWith({{"thread/read",
              {serverRequestAction("41", "item/commandExecution/requestApproval",
                                   R"({"threadId": "thr_1", "turnId": "turn-1", "itemId": "item-1", "command": "ls"})"),
               kMarker}}});
  const auto threadChannel = openChannel(AgentRuntimeDeliveryScope::thread(kApprovalThread));
  cue(AgentRuntimeMethod::threadRead);
  const auto delivered = deliveriesUntilMarker(threadChannel);
  ASSERT_EQ(delivered.size(), 1u);
  const auto identity = requestIdentity(delivered[0]);
  EXPECT_EQ(identity.requestID, VadedRequestID::integer(41));
  EXPECT_EQ(identity.method, AgentRuntimeServerRequestMethod::commandExecutionApproval);
  EXPECT_EQ(identity.scope.threadID(), kApprovalThread);
  EXPECT_EQ(identity.operationDigest.rawValue().size(), 64u);

  // An answer bound to other params, another method or another thread is refused; the request waits on.
  EXPECT_EQ(resolve(identity, "accept", std::string(64, '0')),
            std::unexpected(AgentRuntimeBusFailure::serverRequestIdentityMismatch(identity.requestID)));
  EXPECT_EQ(await(bus_->resolveServerRequest(kApprovalThread, identity.requestID, AgentRuntimeServerRequestMethod::fileChangeApproval,
                                             identity.operationDigest.rawValue(), testing::json("{}"), deadlineIn(10s))),
            std::unexpected(AgentRuntimeBusFailure::serverRequestIdentityMismatch(identity.requestID)));
  EXPECT_EQ(await(bus_->resolveServerRequest(ThreadID::initValidatingAppServerValue("thr_2").value(),
                                             identity.requestID, identity.method,
                                             identity.operationDigest.rawValue(), testing::json("{}"), deadlineIn(10s))),
            std::unexpected(AgentRuntimeBusFailure::serverRequestNotPending(identity.requestID)));
  // A deadline that has come is refused before anything is sent.
  EXPECT_EQ(await(bus_->resolveServerRequest(kApprovalThread, identity.requestID, identity.method,
                                             identity.operationDigest.rawValue(), testing::json("{}"), deadlineIn(0s))),
            std::unexpected(AgentRuntimeBusFailure::serverRequestReplyDeadlineExceeded(identity.method, false)));
  EXPECT_EQ(standInReceivedCount(R"("id":41)"), 0);

  EXPECT_TRUE(resolve(identity, "accept"));
  EXPECT_TRUE(standInReceived(R"({"id":41,"result":{"decision":"accept"}})"));
  EXPECT_EQ(resolve(identity, "decline"),
            std::unexpected(AgentRuntimeBusFailure::serverRequestNotPending(identity.requestID)));
  EXPECT_EQ(standInReceivedCount(R"("id":41)"), 1);
  EXPECT_TRUE(await(bus_->threadRouteSnapshot(kApprovalThread)).pendingServerRequests.empty());
}

// The window and a companion show one thread: the view that did not answer learns the answer's decision with
// the request's withdrawal, so both name the answer alike; an answer that decides nothing names none.
TEST_F(AgentRuntimeBusServerRequestsTest, EveryViewOfTheThreadLearnsWhatThePagesAnswerDecided) {
  struct Case {
    std::string id;
    std::string method;
    std::string result;
    std::optional<std::string> decision;
  };
  const std::vector<Case> cases{
      {"31", "item/commandExecution/requestApproval", R"({"decision": "accept"})", "accept"},
      {"32", "item/fileChange/requestApproval", R"({"decision": "acceptForSession"})", "acceptForSession"},
      {"33", "item/permissions/requestApproval", R"({"decision": "decline"})", "decline"},
      {"34", "mcpServer/elicitation/request", R"({"action": "decline"})", "decline"},
      {"35", "mcpServer/elicitation/request", R"({"action": "accept", "content": {"confirmation": true}})", "accept"},
      {"36", "item/tool/requestUserInput", R"({"answers": {"q": {"answers": ["yes"]}}})", std::nullopt},
      {"37", "item/commandExecution/requestApproval", R"({"decision": "maybe"})", std::nullopt},
      {"38", "mcpServer/elicitation/request", R"({"decision": "accept"})", std::nullopt},
  };
  const std::string approval = R"({"threadId": "thr_1", "turnId": "turn-1", "itemId": "item-1"})";
  const std::string form = R"({"threadId": "thr_1", "mode": "form", "serverName": "docs", "message": "Go on?",
    "requestedSchema": {"type": "object", "properties": {"confirmation": {"type": "boolean"}}}})";
  std::vector<std::string> actions;
  for (const auto& testCase : cases) {
    actions.push_back(serverRequestAction(testCase.id, testCase.method,
                                          testCase.method == "mcpServer/elicitation/request" ? form : approval));
  }
  actions.push_back(kMarker);
  startWith({{"thread/read", actions}});
  const auto window = openChannel(AgentRuntimeDeliveryScope::thread(kApprovalThread));
  const auto companion = openChannel(AgentRuntimeDeliveryScope::thread(kApprovalThread));
  cue(AgentRuntimeMethod::threadRead);
  const auto delivered = deliveriesUntilMarker(window);
  ASSERT_EQ(delivered.size(), cases.size());
  ASSERT_EQ(deliveriesUntilMarker(companion).size(), cases.size());
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto& testCase = cases[index];
    SCOPED_TRACE(testCase.id);
    const auto identity = requestIdentity(delivered[index]);
    ASSERT_TRUE(await(bus_->resolveServerRequest(kApprovalThread, identity.requestID, identity.method,
                                                 identity.operationDigest.rawValue(), testing::json(testCase.result),
                                                 deadlineIn(10s))));
    VadedJSONObject expected{{"threadId", "thr_1"}, {"requestId", toJSON(identity.requestID)}};
    if (testCase.decision) expected.insert_or_assign("corvaneTalvoDecision", *testCase.decision);
    for (const auto* channel : {&window, &companion}) {
      auto next = nextDelivery(*channel);
      ASSERT_TRUE(next && *next);
      const auto* notice = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload());
      ASSERT_NE(notice, nullptr);
      EXPECT_EQ(notice->method, "serverRequest/resolved");
      EXPECT_EQ(notice->params, VadedJSONValue(expected));
    }
  }
}

TEST_F(AgentRuntimeBusServerRequestsTest, InvalidRequestsAreAnsweredWithAnErrorAndNeverDelivered) {
  struct Case {
    std::string id;
    std::string method;
    std::string params;
    std::string reply;
    AgentRuntimeServerRequestIdentityFailure failure;
  };
  const std::vector<Case> cases{
      {"51", "item/commandExecution/requestApproval", R"({"threadId": "", "turnId": "u", "itemId": "i"})",
       R"({"error":{"code":-32602,"message":"Unsupported or invalid app-server request"},"id":51})",
       AgentRuntimeServerRequestIdentityFailure::invalidThreadIdentifier(
           AgentRuntimeServerRequestMethod::commandExecutionApproval, ThreadIDValidationFailure::emptyAppServerValue)},
      {"52", "item/fileChange/requestApproval", R"({"turnId": "u", "itemId": "i"})",
       R"({"error":{"code":-32602,"message":"Unsupported or invalid app-server request"},"id":52})",
       AgentRuntimeServerRequestIdentityFailure::missingIdentityField(AgentRuntimeServerRequestMethod::fileChangeApproval, "threadId")},
      {"\"s53\"", "item/tool/requestUserInput", R"(null)",
       R"({"error":{"code":-32602,"message":"Unsupported or invalid app-server request"},"id":"s53"})",
       AgentRuntimeServerRequestIdentityFailure::expectedParamsObject(AgentRuntimeServerRequestMethod::toolUserInput)},
      {"54", "item/unknown/requestApproval", R"({"threadId": "thr_1"})",
       R"({"error":{"code":-32601,"message":"Unsupported or invalid app-server request"},"id":54})",
       AgentRuntimeServerRequestIdentityFailure::unsupportedMethod("item/unknown/requestApproval")},
  };
  std::vector<std::string> actions;
  for (const auto& testCase : cases) actions.push_back(serverRequestAction(testCase.id, testCase.method, testCase.params));
  actions.push_back(kMarker);
  startWith({{"thread/read", actions}});
  const auto threadChannel = openChannel(AgentRuntimeDeliveryScope::thread(kApprovalThread));
  cue(AgentRuntimeMethod::threadRead);
  EXPECT_TRUE(deliveriesUntilMarker(threadChannel).empty());
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.method);
    const auto failure = nextRoutingFailure();
    EXPECT_EQ(failure.kind(), AgentRuntimeRoutingFailure::Case::invalidServerRequestIdentity);
    EXPECT_EQ(std::get<AgentRuntimeRoutingFailure::InvalidIdentity>(failure.payload()).failure, testCase.failure);
    EXPECT_TRUE(standInReceived(testCase.reply)) << testCase.reply;
  }
  EXPECT_TRUE(await(bus_->threadRouteSnapshot(kApprovalThread)).pendingServerRequests.empty());
}

TEST_F(AgentRuntimeBusServerRequestsTest, RequestsTheUserMustNeverSeeAreDeclinedOrCancelledOnArrival) {
  startWith({{"thread/read",
              {serverRequestAction("61", "mcpServer/elicitation/request",
                                   R"({"threadId": "thr_1", "mode": "url", "serverName": "docs", "url": "http://example.com/"})"),
               serverRequestAction("62", "mcpServer/elicitation/request", browserSetupParams("other")),
               serverRequestAction("63", "mcpServer/elicitation/request",
                                   R"({"threadId": "thr_1", "mode": "url", "serverName": "docs", "url": "https://example.com/"})"),
               kMarker}}});
  const auto threadChannel = openChannel(AgentRuntimeDeliveryScope::thread(kApprovalThread));
  cue(AgentRuntimeMethod::threadRead);
  const auto delivered = deliveriesUntilMarker(threadChannel);
  ASSERT_EQ(delivered.size(), 1u);
  const auto opened = requestIdentity(delivered[0]);
  EXPECT_EQ(opened.requestID, VadedRequestID::integer(63));
  EXPECT_TRUE(standInReceived(R"({"id":61,"result":{"_meta":null,"action":"decline","content":null}})"));
  EXPECT_TRUE(standInReceived(R"({"id":62,"result":{"_meta":null,"action":"cancel","content":null}})"));

  // The page looks the address up under the digest it was shown.
  EXPECT_EQ(await(bus_->mcpElicitationURL(kApprovalThread, opened.requestID, opened.operationDigest.rawValue())),
            (AgentRuntimeBus::McpElicitationURLResult{AgentRuntimeBus::McpElicitationURL{"docs", "https://example.com/"}}));
  EXPECT_EQ(await(bus_->mcpElicitationURL(kApprovalThread, opened.requestID, std::string(64, 'f'))),
            std::unexpected(AgentRuntimeMcpElicitationURLFailure{AgentRuntimeMcpElicitationURLFailure::Case::identityMismatch,
                                                                 opened.requestID}));
  EXPECT_EQ(await(bus_->mcpElicitationURL(kApprovalThread, VadedRequestID::integer(61), opened.operationDigest.rawValue())),
            std::unexpected(AgentRuntimeMcpElicitationURLFailure{
                AgentRuntimeMcpElicitationURLFailure::Case::requestNotPending, VadedRequestID::integer(61)}));
}

TEST_F(AgentRuntimeBusServerRequestsTest, TheRuntimeWithdrawsRequestsAndReusedIdsAreRefused) {
  const std::string approval = R"({"threadId": "thr_1", "turnId": "turn-1", "itemId": "item-1"})";
  startWith({{"thread/read",
              {serverRequestAction("71", "item/fileChange/requestApproval", approval),
               serverRequestAction("71", "item/permissions/requestApproval", approval),
               serverRequestAction("72", "item/tool/requestUserInput", approval),
               R"({"op": "notify", "method": "serverRequest/resolved", "params": {"threadId": "thr_2", "requestId": 72}})",
               R"({"op": "notify", "method": "serverRequest/resolved", "params": {"threadId": "thr_1", "requestId": 71}})",
               R"({"op": "notify", "method": "serverRequest/resolved", "params": {"threadId": "thr_1", "requestId": true}})",
               kMarker}}});
  // Nobody watches thr_1 yet: its requests wait on the thread's route.
  cue(AgentRuntimeMethod::threadRead);
  EXPECT_EQ(nextRoutingFailure(), AgentRuntimeRoutingFailure::duplicateServerRequestID(VadedRequestID::integer(71)));
  EXPECT_EQ(nextRoutingFailure(), AgentRuntimeRoutingFailure::serverRequestResolvedThreadMismatch(
                                      VadedRequestID::integer(72), kApprovalThread,
                                      ThreadID::initValidatingAppServerValue("thr_2").value()));
  EXPECT_EQ(nextRoutingFailure(), AgentRuntimeRoutingFailure::invalidServerRequestResolvedNotification());

  // A consumer that comes later gets what still waits: 72; 71 was withdrawn.
  const auto threadChannel = openChannel(AgentRuntimeDeliveryScope::thread(kApprovalThread));
  auto replayed = nextDelivery(threadChannel);
  ASSERT_TRUE(replayed && *replayed);
  const auto waiting = requestIdentity(**replayed);
  EXPECT_EQ(waiting.requestID, VadedRequestID::integer(72));
  EXPECT_EQ(resolve(waiting, "answered"), AgentRuntimeBus::ServerRequestReplyResult{});
  EXPECT_TRUE(standInReceived(R"({"id":72,"result":{"decision":"answered"}})"));
  EXPECT_EQ(standInReceivedCount(R"("id":71)"), 0);
}

TEST_F(AgentRuntimeBusServerRequestsTest, ABrowserSetupIsAnsweredOnlyByTheSetupThatClaimedIt) {
  startWith({{"thread/read",
              {R"({"op": "notify", "method": "turn/started", "params": {"threadId": "thr_1", "turn": {"id": "turn-1", "status": "inProgress"}}})",
               serverRequestAction("81", "mcpServer/elicitation/request", browserSetupParams()), kMarker}}});
  const auto threadChannel = openChannel(AgentRuntimeDeliveryScope::thread(kApprovalThread));
  cue(AgentRuntimeMethod::threadRead);
  auto delivered = deliveriesUntilMarker(threadChannel);
  std::erase_if(delivered, [](const auto& delivery) { return delivery.kind() != AgentRuntimeDelivery::Case::serverRequest; });
  ASSERT_EQ(delivered.size(), 1u);
  const auto identity = requestIdentity(delivered[0]);
  const auto digest = identity.operationDigest.rawValue();

  // The page cannot answer it, even with the right digest.
  EXPECT_EQ(resolve(identity, "accept"),
            std::unexpected(AgentRuntimeBusFailure::serverRequestIdentityMismatch(identity.requestID)));

  const auto claim = foundation::Uuid::random();
  auto elicitation = await(bus_->claimBrowserConnectionSetup(kApprovalThread, identity.requestID, digest, claim, true));
  ASSERT_TRUE(elicitation) << elicitation.error().plainText();
  EXPECT_TRUE(elicitation->automaticConnectionEligible);
  EXPECT_EQ(await(bus_->claimBrowserConnectionSetup(kApprovalThread, identity.requestID, digest, foundation::Uuid::random(), false)),
            std::unexpected(BrowserSetupFailure{BrowserSetupFailure::Case::alreadyClaimed, identity.requestID}));
  // Given back, it can be claimed again, but its one automatic attempt is used.
  await(bus_->clearServerRequestClaim(kApprovalThread, identity.requestID, claim));
  EXPECT_EQ(await(bus_->claimBrowserConnectionSetup(kApprovalThread, identity.requestID, digest, claim, true)),
            std::unexpected(BrowserSetupFailure{BrowserSetupFailure::Case::automaticConnectionUnavailable, identity.requestID}));
  ASSERT_TRUE(await(bus_->claimBrowserConnectionSetup(kApprovalThread, identity.requestID, digest, claim, false)));

  const auto install = [&](foundation::Uuid claimID) {
    return await(bus_->sendServerRequestReply(
        identity, testing::json(R"({"action": "accept", "content": {"preparationCompleted": true}})"), deadlineIn(10s),
        BrowserConnectionSetupReplyAuthorization{BrowserConnectionSetupReplyAuthorization::Install{*elicitation, claimID}}));
  };
  EXPECT_EQ(install(foundation::Uuid::random()),
            std::unexpected(AgentRuntimeBusFailure::serverRequestIdentityMismatch(identity.requestID)));
  EXPECT_TRUE(install(claim));
  EXPECT_TRUE(standInReceived(R"({"id":81,"result":{"action":"accept","content":{"preparationCompleted":true}}})"));
  EXPECT_EQ(await(bus_->browserConnectionSetupElicitation(kApprovalThread, identity.requestID, digest, false)),
            std::unexpected(BrowserSetupFailure{BrowserSetupFailure::Case::requestNotPending, identity.requestID}));
}

TEST_F(AgentRuntimeBusServerRequestsTest, AnUnattendedSetupIsCancelledWithinItsWindow) {
  startWith({{"thread/read",
              {serverRequestAction("91", "mcpServer/elicitation/request", browserSetupParams("corvane_talvo_browser", "false")),
               serverRequestAction("92", "mcpServer/elicitation/request", browserSetupParams("corvane_talvo_browser", "false")),
               kMarker}}});
  const auto threadChannel = openChannel(AgentRuntimeDeliveryScope::thread(kApprovalThread));
  cue(AgentRuntimeMethod::threadRead);
  const auto delivered = deliveriesUntilMarker(threadChannel);
  ASSERT_EQ(delivered.size(), 2u);
  const auto first = requestIdentity(delivered[0]);
  const auto second = requestIdentity(delivered[1]);
  auto elicitation =
      await(bus_->browserConnectionSetupElicitation(kApprovalThread, first.requestID, first.operationDigest.rawValue(), false));
  ASSERT_TRUE(elicitation && elicitation->replyDeadline);

  // A cancel naming another deadline is not this request's.
  auto altered = *elicitation;
  altered.replyDeadline = *altered.replyDeadline + 1s;
  EXPECT_EQ(await(bus_->cancelBrowserConnectionSetup(kApprovalThread, first.requestID, first.operationDigest.rawValue(), altered,
                                                     deadlineIn(1h))),
            std::unexpected(AgentRuntimeBusFailure::serverRequestIdentityMismatch(first.requestID)));
  EXPECT_TRUE(await(bus_->cancelBrowserConnectionSetup(kApprovalThread, first.requestID, first.operationDigest.rawValue(),
                                                       *elicitation, deadlineIn(1h))));
  EXPECT_TRUE(standInReceived(R"({"id":91,"result":{"_meta":null,"action":"cancel","content":null}})"));

  // 120 seconds after its arrival the second one can no longer be read, nor cancelled by the setup.
  clock_.advance(120s);
  EXPECT_EQ(await(bus_->browserConnectionSetupElicitation(kApprovalThread, second.requestID, second.operationDigest.rawValue(), false)),
            std::unexpected(BrowserSetupFailure{BrowserSetupFailure::Case::replyDeadlineExceeded, second.requestID}));
  EXPECT_EQ(standInReceivedCount(R"("id":92)"), 0);
}

}  // namespace
}  // namespace wayfern
