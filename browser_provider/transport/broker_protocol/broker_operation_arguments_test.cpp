#include "browser_provider/transport/broker_protocol/broker_operation_arguments.hpp"

#include <gtest/gtest.h>

#include <set>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using namespace std::chrono_literals;
using Failure = BrowserProgramFailure;

// What one client holds on the request's target; the broker's record is another process's state, not
// a boundary the decoder crosses, so a plain set stands in for it.
class BrokerClientHoldingSets final : public BrokerClientHoldings {
 public:
  std::set<std::int64_t> leasedTabs{5, 7};
  std::set<std::string, std::less<>> debuggerSubscriptions{"d1"};
  std::set<std::string, std::less<>> downloadSubscriptions{"w1"};
  bool holdsDebuggerLease(std::int64_t tabID) const override { return leasedTabs.contains(tabID); }
  bool ownsDebuggerSubscription(std::string_view id) const override { return debuggerSubscriptions.contains(id); }
  bool ownsDownloadSubscription(std::string_view id) const override { return downloadSubscriptions.contains(id); }
};

Failure brokerViolation(std::string_view text) { return Failure::workerProtocolViolation(std::string(text)); }
Failure notHeldByClient(std::string_view method, std::string_view evidence) {
  return Failure::zurireviResponseInvalid(std::string(method), std::string(evidence));
}

TEST(BrokerWireOperations, EveryOperationHasOneNameThatNamesItBack) {
  std::set<std::string_view> names;
  for (const auto operation : allBrokerOperations()) {
    names.insert(brokerOperationName(operation));
    EXPECT_EQ(brokerOperationFromName(brokerOperationName(operation)), operation);
  }
  EXPECT_EQ(names.size(), allBrokerOperations().size());
  EXPECT_EQ(brokerOperationFromName("Connections.list"), std::nullopt);
  EXPECT_EQ(resolveBrokerOperation("debugger.lease.steal"),
            std::unexpected(Failure::browserMethodUnavailable("debugger.lease.steal")));
}

TEST(BrokerWireOperations, TheTargetIsTestedAsTheOperationNameWantsBeforeTheNameIsLookedAt) {
  const std::string target = R"({"browserInstanceId":"b","connectionId":"c"})";
  const BrowserConnectionBrokerTarget named{"b", "c"};
  struct Case {
    std::string operation;
    std::optional<std::string> target;
    std::string arguments;
    std::expected<std::optional<BrowserConnectionBrokerTarget>, Failure> expected;
  } const cases[] = {
      {"connections.list", std::nullopt, R"({"any":[1]})", std::nullopt},
      {"connections.list", "7", "{}", std::nullopt},
      {"connection.record", target, "{}", named},
      {"connection.record", R"({"browserInstanceId":"b","connectionId":"c","x":1})", "{}",
       std::unexpected(Failure::invalidArguments())},
      {"connection.record", std::nullopt, "{}", std::unexpected(Failure::invalidArguments())},
      {"connection.record", R"(["b","c"])", "{}", std::unexpected(Failure::invalidArguments())},
      {"connection.record", target, R"({"x":1})", std::unexpected(Failure::invalidArguments())},
      {"connection.record", R"({"browserInstanceId":"","connectionId":"c"})", "{}",
       std::unexpected(brokerViolation("broker target invalid"))},
      {"connection.revalidate", std::nullopt, R"({"x":1})", std::unexpected(Failure::invalidArguments())},
      {"connection.revalidate", R"({"browserInstanceId":"b"})", "{}", std::unexpected(brokerViolation("broker target invalid"))},
      {"connection.revalidate", R"({"browserInstanceId":"b","connectionId":"c","x":1})", "{}", named},
      {"connection.status", std::nullopt, "{}", std::unexpected(brokerViolation("broker target invalid"))},
      {"connection.call", R"({"browserInstanceId":"b","connectionId":"c","x":1})", R"({"x":1})", named},
      // A name no operation has is a request on a target first.
      {"debugger.lease.steal", std::nullopt, "{}", std::unexpected(brokerViolation("broker target invalid"))},
      {"debugger.lease.steal", target, "{}", named},
  };
  for (const auto& c : cases) {
    const BrokerRequest request{"client", "1", c.operation, *testJSON(c.arguments).ifObject(),
                                c.target ? std::optional(testJSON(*c.target)) : std::nullopt};
    EXPECT_EQ(decodeBrokerRequestTarget(request), c.expected) << c.operation << " " << c.target.value_or("absent");
  }
}

TEST(BrokerWireOperations, EachOperationsArgumentsTravelAndDecodeToTheSameValue) {
  ConnectionCallArguments call;
  call.apiNamespace = "debugger";
  call.method = "sendCommand";
  call.arguments = *testJSON(R"([{"tabId":7,"sessionId":"S1"},"Runtime.evaluate",{"expression":"1+1"}])").ifArray();
  call.resultContract = BrokerResultContract::voidResult;
  call.interruptMethods = {"Page.javascriptDialogOpening"};
  call.interruptTabID = 7;
  call.timeout = 25'000ms;
  call.preserveConnectionOnResponseSilence = true;
  ConnectionCallArguments tabsGet;
  tabsGet.apiNamespace = "tabs";
  tabsGet.method = "get";
  tabsGet.arguments = *testJSON("[7]").ifArray();
  const struct Case {
    BrokerOperation operation;
    BrokerOperationArguments arguments;
  } cases[] = {
      {BrokerOperation::connectionsList, NoBrokerArguments{}},
      {BrokerOperation::connectionRecord, NoBrokerArguments{}},
      {BrokerOperation::connectionRevalidate, NoBrokerArguments{}},
      {BrokerOperation::connectionStatus, NoBrokerArguments{}},
      {BrokerOperation::connectionCall, call},
      {BrokerOperation::connectionCall, tabsGet},
      {BrokerOperation::connectionInvalidate, NoBrokerArguments{}},
      {BrokerOperation::connectionEventPoll, BrokerTimeoutArguments{120'000ms}},
      {BrokerOperation::clipboardRead, NoBrokerArguments{}},
      {BrokerOperation::clipboardWrite, ClipboardWriteArguments{testJSON(R"([{"entries":[]}])")}},
      {BrokerOperation::clipboardRegister, ClipboardBindingArguments{"__binding_1", 7, 12}},
      {BrokerOperation::clipboardUnregister, ClipboardBindingArguments{"__binding_1", 7, std::nullopt}},
      {BrokerOperation::debuggerSubscribe, DebuggerSubscribeArguments{3, std::nullopt, false, 1ms}},
      {BrokerOperation::debuggerSubscribe,
       DebuggerSubscribeArguments{3, BrokerStringSet{"Runtime.bindingCalled"}, true, 1000ms}},
      {BrokerOperation::debuggerSubscribe, DebuggerSubscribeArguments{3, BrokerStringSet{}, false, 1000ms}},
      {BrokerOperation::debuggerUnsubscribe, BrokerSubscriptionArguments{"d1", 2000ms}},
      {BrokerOperation::debuggerEventWait, BrokerSubscriptionArguments{"d1", 50ms}},
      {BrokerOperation::debuggerEventDequeue, BrokerSubscriptionArguments{"d1", std::nullopt}},
      {BrokerOperation::debuggerDialogClosedCaptureSet, DialogClosedCaptureArguments{"d1", true}},
      {BrokerOperation::debuggerFlatSessionsPrepare, BrokerTabArguments{5, 10'000ms}},
      {BrokerOperation::debuggerFlatSessionsSnapshot, BrokerTabArguments{5, std::nullopt}},
      {BrokerOperation::debuggerLeaseAcquire, BrokerTabArguments{9, 10'000ms}},
      {BrokerOperation::debuggerLeaseRelease, BrokerTabArguments{5, 2000ms}},
      {BrokerOperation::debuggerLeaseDiscardGoneTab, BrokerTabArguments{5, std::nullopt}},
      {BrokerOperation::downloadsSubscribe, DownloadsSubscribeArguments{BrokerDownloadEvent::onChanged, 3000ms}},
      {BrokerOperation::downloadsUnsubscribe, BrokerSubscriptionArguments{"w1", 2000ms}},
      {BrokerOperation::downloadsEventDequeue, BrokerSubscriptionArguments{"w1", std::nullopt}},
  };
  const BrokerClientHoldingSets holdings;
  std::set<BrokerOperation> covered;
  for (const auto& c : cases) {
    covered.insert(c.operation);
    const auto sent = brokerArgumentsJSON(c.arguments);
    EXPECT_EQ(decodeBrokerOperationArguments(c.operation, sent, holdings), c.arguments)
        << brokerOperationName(c.operation) << " " << encodedData(sent).value_or("");
  }
  EXPECT_EQ(covered.size(), allBrokerOperations().size());
}

TEST(BrokerWireOperations, ASendCommandWithoutInterruptTabInterruptsOnItsOwnTab) {
  const auto decoded = decodeBrokerOperationArguments(
      BrokerOperation::connectionCall,
      *testJSON(R"({"namespace":"debugger","method":"sendCommand","arguments":[{"tabId":7},"Page.reload",{}],"resultContract":"required","preserveConnectionOnResponseSilence":"yes"})")
           .ifObject(),
      BrokerClientHoldingSets{});
  ASSERT_TRUE(decoded.has_value());
  const auto& call = std::get<ConnectionCallArguments>(*decoded);
  EXPECT_EQ(call.interruptTabID, 7);
  EXPECT_EQ(call.interruptMethods, BrokerStringSet{});
  EXPECT_EQ(call.timeout, std::nullopt);
  EXPECT_FALSE(call.preserveConnectionOnResponseSilence);
  ASSERT_NE(call.debuggerTarget(), nullptr);
  EXPECT_EQ(*call.debuggerTarget(), testJSON(R"({"tabId":7})"));
}

TEST(BrokerWireOperations, ArgumentsAreRefusedInTheOrderTheProtocolTestsThem) {
  const std::string sendCommand = R"("namespace":"debugger","method":"sendCommand","resultContract":"required")";
  struct Case {
    BrokerOperation operation;
    std::string arguments;
    Failure expected;
  } const cases[] = {
      {BrokerOperation::connectionRecord, R"({"x":1})", Failure::invalidArguments()},
      {BrokerOperation::connectionEventPoll, "{}", brokerViolation("broker timeout missing")},
      {BrokerOperation::connectionCall, R"({"namespace":"","method":"m","arguments":[],"resultContract":"void"})",
       brokerViolation("broker connection call invalid")},
      {BrokerOperation::connectionCall, R"({"namespace":"tabs","method":"get","arguments":{},"resultContract":"void"})",
       brokerViolation("broker connection call invalid")},
      {BrokerOperation::connectionCall, R"({"namespace":"tabs","method":"get","arguments":[],"resultContract":1})",
       brokerViolation("broker connection call invalid")},
      {BrokerOperation::connectionCall, R"({"namespace":"tabs","method":"get","arguments":[]})",
       brokerViolation("broker connection call invalid")},
      // A flat session named without the client's lease on its tab, before the contract is looked at.
      {BrokerOperation::connectionCall,
       R"({"namespace":"debugger","method":"sendCommand","arguments":[{"tabId":9,"sessionId":"s"}],"resultContract":"maybe"})",
       notHeldByClient("debugger.sendCommand", "broker-client-lease-not-active")},
      {BrokerOperation::connectionCall, "{" + sendCommand + R"(,"arguments":[{"tabId":"7","sessionId":"s"}]})",
       notHeldByClient("debugger.sendCommand", "broker-client-lease-not-active")},
      {BrokerOperation::connectionCall,
       R"({"namespace":"tabs","method":"get","arguments":[{"tabId":9,"sessionId":"s"}],"resultContract":"maybe"})",
       brokerViolation("broker result contract invalid")},
      {BrokerOperation::connectionCall, "{" + sendCommand + R"(,"arguments":[{"tabId":7}],"interruptMethods":[""]})",
       brokerViolation("broker string array invalid")},
      {BrokerOperation::connectionCall, "{" + sendCommand + R"(,"arguments":[{"tabId":7}],"interruptTabId":0})",
       brokerViolation("broker positive integer invalid")},
      {BrokerOperation::connectionCall, "{" + sendCommand + R"(,"arguments":[{"tabId":7}],"timeoutMs":120001})",
       brokerViolation("broker timeout invalid")},
      {BrokerOperation::connectionCall, "{" + sendCommand + R"(,"arguments":[],"timeoutMs":1})",
       notHeldByClient("debugger.sendCommand", "target-missing")},
      {BrokerOperation::clipboardRead, R"({"x":1})", brokerViolation("clipboard.read fields invalid")},
      {BrokerOperation::clipboardWrite, "{}", brokerViolation("clipboard.write fields invalid")},
      {BrokerOperation::clipboardWrite, R"({"items":[],"x":1})", brokerViolation("clipboard.write fields invalid")},
      {BrokerOperation::clipboardRegister, R"({"bindingName":"b","executionContextId":2,"tabId":1,"x":1})",
       brokerViolation("clipboard binding fields invalid")},
      // A registration answers one context of the tab, named; an unregistration names none.
      {BrokerOperation::clipboardRegister, R"({"bindingName":"b","tabId":1})",
       brokerViolation("clipboard binding fields invalid")},
      {BrokerOperation::clipboardRegister, R"({"bindingName":"b","executionContextId":0,"tabId":1})",
       brokerViolation("broker positive integer invalid")},
      {BrokerOperation::clipboardRegister, R"({"bindingName":"b","executionContextId":"2","tabId":1})",
       brokerViolation("broker positive integer invalid")},
      {BrokerOperation::clipboardUnregister, R"({"bindingName":"b","executionContextId":2,"tabId":1})",
       brokerViolation("clipboard binding fields invalid")},
      {BrokerOperation::clipboardRegister, R"({"bindingName":"","tabId":1})", brokerViolation("clipboard binding fields invalid")},
      {BrokerOperation::clipboardUnregister, R"({"bindingName":"b","tabId":0})", brokerViolation("broker positive integer invalid")},
      {BrokerOperation::debuggerSubscribe, R"({"tabId":0,"timeoutMs":1})", brokerViolation("broker positive integer invalid")},
      {BrokerOperation::debuggerSubscribe, R"({"tabId":1,"eventMethods":[1],"timeoutMs":1})",
       brokerViolation("broker string array invalid")},
      {BrokerOperation::debuggerSubscribe, R"({"tabId":1,"eventMethods":[]})", brokerViolation("broker timeout missing")},
      {BrokerOperation::debuggerUnsubscribe, R"({"subscriptionId":"w1","timeoutMs":1})",
       notHeldByClient("broker.subscription", "subscription-not-owned")},
      {BrokerOperation::debuggerUnsubscribe, R"({"timeoutMs":1})", notHeldByClient("broker.subscription", "subscription-not-owned")},
      {BrokerOperation::debuggerUnsubscribe, R"({"subscriptionId":"d1"})", brokerViolation("broker timeout missing")},
      {BrokerOperation::debuggerEventWait, R"({"subscriptionId":"d1","timeoutMs":0})", brokerViolation("broker timeout invalid")},
      {BrokerOperation::debuggerEventDequeue, R"({"subscriptionId":7})", notHeldByClient("broker.subscription", "subscription-not-owned")},
      {BrokerOperation::debuggerDialogClosedCaptureSet, R"({"subscriptionId":"x","enabled":"yes"})",
       notHeldByClient("broker.subscription", "subscription-not-owned")},
      {BrokerOperation::debuggerDialogClosedCaptureSet, R"({"subscriptionId":"d1","enabled":"yes"})",
       brokerViolation("broker dialog capture flag invalid")},
      {BrokerOperation::debuggerFlatSessionsPrepare, R"({"tabId":9})",
       notHeldByClient("debugger.flatSessions.prepare", "broker-client-lease-not-active")},
      {BrokerOperation::debuggerFlatSessionsPrepare, R"({"tabId":5})", brokerViolation("broker timeout missing")},
      {BrokerOperation::debuggerFlatSessionsSnapshot, R"({"tabId":9})",
       notHeldByClient("debugger.flatSessions.snapshot", "broker-client-lease-not-active")},
      {BrokerOperation::debuggerLeaseAcquire, R"({"tabId":9})", brokerViolation("broker timeout missing")},
      {BrokerOperation::debuggerLeaseAcquire, R"({"timeoutMs":1})", brokerViolation("broker positive integer invalid")},
      {BrokerOperation::debuggerLeaseRelease, R"({"tabId":9,"timeoutMs":1})",
       notHeldByClient("debugger.detach", "broker-client-lease-not-active")},
      {BrokerOperation::debuggerLeaseRelease, R"({"tabId":5})", brokerViolation("broker timeout missing")},
      {BrokerOperation::debuggerLeaseDiscardGoneTab, R"({"tabId":-1})", brokerViolation("broker positive integer invalid")},
      {BrokerOperation::debuggerLeaseDiscardGoneTab, R"({"tabId":9})",
       notHeldByClient("debugger.lease.discardGoneTab", "broker-client-lease-not-active")},
      {BrokerOperation::downloadsSubscribe, R"({"timeoutMs":1})", brokerViolation("broker download event invalid")},
      {BrokerOperation::downloadsSubscribe, R"({"event":"onErased","timeoutMs":1})", brokerViolation("broker download event invalid")},
      {BrokerOperation::downloadsSubscribe, R"({"event":"onCreated"})", brokerViolation("broker timeout missing")},
      {BrokerOperation::downloadsUnsubscribe, R"({"subscriptionId":"d1","timeoutMs":1})",
       notHeldByClient("broker.subscription", "subscription-not-owned")},
      {BrokerOperation::downloadsEventDequeue, R"({"subscriptionId":"d1"})",
       notHeldByClient("broker.subscription", "subscription-not-owned")},
  };
  const BrokerClientHoldingSets holdings;
  for (const auto& c : cases) {
    const auto decoded = decodeBrokerOperationArguments(c.operation, *testJSON(c.arguments).ifObject(), holdings);
    ASSERT_FALSE(decoded.has_value()) << brokerOperationName(c.operation) << " " << c.arguments;
    EXPECT_EQ(decoded.error(), c.expected) << brokerOperationName(c.operation) << " " << c.arguments;
  }
}

TEST(BrokerWireOperations, AnEmptyEventMethodArrayIsAnEmptySetAndARootCommandNeedsNoLease) {
  const BrokerClientHoldingSets holdings;
  const auto subscribe = decodeBrokerOperationArguments(
      BrokerOperation::debuggerSubscribe, *testJSON(R"({"tabId":1,"eventMethods":[],"timeoutMs":5})").ifObject(),
      holdings);
  ASSERT_TRUE(subscribe.has_value());
  EXPECT_EQ(std::get<DebuggerSubscribeArguments>(*subscribe).eventMethods, BrokerStringSet{});
  for (const std::string_view target : {R"({"tabId":9})", R"({"tabId":7,"sessionId":"s"})"}) {
    const auto call = decodeBrokerOperationArguments(
        BrokerOperation::connectionCall,
        *testJSON(R"({"namespace":"debugger","method":"sendCommand","resultContract":"required","arguments":[)" +
                  std::string(target) + R"(]})")
             .ifObject(),
        holdings);
    EXPECT_TRUE(call.has_value()) << target;
  }
}

}  // namespace
}  // namespace browser_provider
