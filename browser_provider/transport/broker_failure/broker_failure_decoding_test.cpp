#include "browser_provider/transport/broker_failure/broker_failure_decoding.hpp"

#include <gtest/gtest.h>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

Failure brokerCheckFailure(std::string evidence) {
  return Failure::zurireviResponseInvalid("browser.connectionBroker", std::move(evidence));
}

std::string forwardableEvidenceText(std::string_view code) {
  return R"({"availableNextSteps":[],"decisionRequired":false,"details":{},"reason":")" + std::string(code) +
         R"(","status":"failed","uncertainty":[]})";
}

std::string inBrokerCallContext(std::string_view cause) {
  return R"({"diagnosticCode":"browserProgram.bridgeDisconnected","cause":)" + std::string(cause) +
         R"(,"context":{"kind":"connectionBroker","operation":"connection.call","requestFullyWritten":true}})";
}

TEST(BrokerFailureDecodingRules, EachMalformedPartBecomesTheCheckItFailed) {
  const std::string disconnected = R"({"diagnosticCode":"browserProgram.bridgeDisconnected"})";
  const std::string longOperation(257, 'o');
  const std::string longestOperation(256, 'o');
  const auto withContext = [&](std::string_view context) {
    return R"({"diagnosticCode":"browserProgram.bridgeDisconnected","cause":)" + disconnected +
           R"(,"context":)" + std::string(context) + "}";
  };
  struct Case {
    std::string object;
    Failure expected;
  } const cases[] = {
      {"{}", brokerCheckFailure("failure-code-invalid")},
      {R"({"diagnosticCode":5})", brokerCheckFailure("failure-code-invalid")},
      {R"([{"diagnosticCode":"browserProgram.bridgeDisconnected"}])", brokerCheckFailure("failure-code-invalid")},
      // Contexts.
      {R"({"diagnosticCode":"browserProgram.bridgeDisconnected","cause":{"diagnosticCode":"browserProgram.programCancelled"},"context":{"kind":"connectionBroker","operation":"o","requestFullyWritten":true}})",
       brokerCheckFailure("failure-context-invalid")},
      {R"({"diagnosticCode":"browserProgram.bridgeDisconnected","cause":)" + disconnected + "}",
       brokerCheckFailure("failure-context-invalid")},
      {R"({"diagnosticCode":"browserProgram.bridgeDisconnected","context":{"kind":"cleanup"}})",
       brokerCheckFailure("failure-context-invalid")},
      {withContext(R"({"operation":"o"})"), brokerCheckFailure("failure-context-invalid")},
      {withContext(R"({"kind":"connectionBroker","operation":"o","requestFullyWritten":true,"extra":1})"),
       brokerCheckFailure("failure-broker-context-invalid")},
      {withContext(R"({"kind":"connectionBroker","operation":"o","requestFullyWritten":"true"})"),
       brokerCheckFailure("failure-broker-context-invalid")},
      {withContext(R"({"kind":"connectionBroker","operation":")" + longOperation + R"(","requestFullyWritten":true})"),
       brokerCheckFailure("failure-broker-context-invalid")},
      {withContext(R"({"kind":"connectionBroker","operation":"","requestFullyWritten":true})"),
       brokerCheckFailure("failure-broker-context-invalid")},
      {withContext(R"({"kind":"connectionBroker","operation":"a\u0000b","requestFullyWritten":true})"),
       brokerCheckFailure("failure-broker-context-invalid")},
      {withContext(R"({"kind":"connectionBroker","operation":")" + longestOperation + R"(","requestFullyWritten":false})"),
       Failure::inConnectionBroker(Failure::bridgeDisconnected(), longestOperation, false)},
      {withContext(R"({"kind":"cleanup","stage":"s"})"), brokerCheckFailure("failure-cleanup-context-invalid")},
      {withContext(R"({"kind":"cleanup","stage":"s","failure":"x"})"), brokerCheckFailure("failure-cleanup-context-invalid")},
      {withContext(R"({"kind":"cleanup","stage":"","failure":{}})"), brokerCheckFailure("failure-cleanup-context-invalid")},
      {withContext(R"({"kind":"cleanup","stage":"s","failure":{},"operation":"o"})"),
       brokerCheckFailure("failure-cleanup-context-invalid")},
      {withContext(R"({"kind":"cleanup","stage":"s","failure":{}})"),
       Failure::withCleanupFailure(Failure::bridgeDisconnected(), "s", brokerCheckFailure("failure-code-invalid"))},
      {withContext(R"({"kind":"retry"})"), brokerCheckFailure("failure-context-kind-invalid")},
      // A malformed cause keeps the context around it, and so whether the request was written.
      {inBrokerCallContext(R"({"diagnosticCode":"browserProgram.bridgeDisconnected","toolEvidence":{}})"),
       Failure::inConnectionBroker(brokerCheckFailure("forwarded-failure-evidence-invalid"), "connection.call", true)},
      // Forwarded evidence: "toolEvidence" wins over the code table.
      {R"({"diagnosticCode":"browserProgram.bridgeDisconnected","toolEvidence":)" +
           forwardableEvidenceText("browserProgram.bridgeDisconnected") + "}",
       Failure::forwardedBrowserFailure("browserProgram.bridgeDisconnected",
                                        testJSON(forwardableEvidenceText("browserProgram.bridgeDisconnected")))},
      {R"({"diagnosticCode":"browserProgram.tabNotFound","typedEvidence":)" + forwardableEvidenceText("browserProgram.tabNotFound") +
           "}",
       Failure::forwardedBrowserFailure("browserProgram.tabNotFound", testJSON(forwardableEvidenceText("browserProgram.tabNotFound")))},
      {R"({"diagnosticCode":"browserProgram.tabNotFound","typedEvidence":)" + forwardableEvidenceText("browserProgram.targetClosed") +
           "}",
       brokerCheckFailure("browserProgram.tabNotFound")},
      {R"({"diagnosticCode":"browserProgram.tabNotFound"})", brokerCheckFailure("browserProgram.tabNotFound")},
      {R"({"diagnosticCode":"browserProgram.unknownFailure"})", brokerCheckFailure("browserProgram.unknownFailure")},
      // The code table's rules and defaults.
      {R"({"diagnosticCode":"browserProgram.discoveryRecordInvalid","evidence":{"evidence":"mode"}})",
       Failure::discoveryRecordInvalid("broker-redacted", "mode")},
      {R"({"diagnosticCode":"browserProgram.discoveryRecordInvalid","evidence":{"path":"/home/u"}})",
       Failure::discoveryRecordInvalid("broker-redacted", "browserProgram.discoveryRecordInvalid")},
      {R"({"diagnosticCode":"browserProgram.socketOperationFailed","evidence":{"systemCode":4294967296}})",
       Failure::socketOperationFailed("broker", 5)},
      {R"({"diagnosticCode":"browserProgram.socketOperationFailed","evidence":{"operation":"write-frame","systemCode":"32"}})",
       Failure::socketOperationFailed("write-frame", 5)},
      {R"({"diagnosticCode":"browserProgram.socketOperationFailed","evidence":{"systemCode":-2147483648}})",
       Failure::socketOperationFailed("broker", -2147483648)},
      {R"({"diagnosticCode":"browserProgram.resourceLimit","evidence":{"resource":"bridgeFrames","maximum":1}})",
       brokerCheckFailure("resource-limit-evidence-invalid")},
      {R"({"diagnosticCode":"browserProgram.resourceLimit","evidence":{"resource":"debuggerLeases","maximum":-1}})",
       brokerCheckFailure("resource-limit-evidence-invalid")},
      {R"({"diagnosticCode":"browserProgram.resourceLimit","evidence":{"resource":"debuggerLeases","maximum":1.0}})",
       brokerCheckFailure("resource-limit-evidence-invalid")},
      {R"({"diagnosticCode":"browserProgram.resourceLimit","evidence":{"resource":"workerWallSeconds","maximum":0}})",
       Failure::resourceLimit(BrowserProgramResource::workerWallSeconds, 0)},
      {R"({"diagnosticCode":"browserProgram.resourceLimit","evidence":{"resource":"debuggerLeases","maximum":18446744073709551615}})",
       Failure::resourceLimit(BrowserProgramResource::debuggerLeases, 18446744073709551615ULL)},
      {R"({"diagnosticCode":"browserProgram.outcomeUnknownAfterDispatch","evidence":{"method":"m","operationDigest":"d","evidence":"e","target":null,"dispatched":true,"outcomeCertain":true}})",
       brokerCheckFailure("outcome-unknown-evidence-invalid")},
      {R"({"diagnosticCode":"browserProgram.outcomeUnknownAfterDispatch","evidence":{"method":"m","operationDigest":"d","evidence":"e","dispatched":true,"outcomeCertain":false}})",
       brokerCheckFailure("outcome-unknown-evidence-invalid")},
      {R"({"diagnosticCode":"browserProgram.outcomeUnknownAfterDispatch","evidence":{"method":"m","operationDigest":"d","evidence":"e","target":null,"dispatched":true,"outcomeCertain":false}})",
       Failure::outcomeUnknownAfterDispatch("m", "d", "e", nullptr)},
      {R"({"diagnosticCode":"browserProgram.debuggerPreparationCleanupFailed","evidence":{"primaryFailure":{"reason":"browserProgram.a","details":{}},"cleanupFailure":{"reason":"browserProgram.b","details":{}},"inputDispatched":true}})",
       brokerCheckFailure("debugger-preparation-cleanup-evidence-invalid")},
      {R"({"diagnosticCode":"browserProgram.debuggerPreparationCleanupFailed","evidence":{"primaryFailure":{"reason":"other.a","details":{}},"cleanupFailure":{"reason":"browserProgram.b","details":{}},"inputDispatched":false}})",
       brokerCheckFailure("debugger-preparation-cleanup-evidence-invalid")},
      {R"({"diagnosticCode":"browserProgram.debuggerPreparationCleanupFailed","evidence":{"primaryFailure":{"reason":"browserProgram.a","details":{},"x":1},"cleanupFailure":{"reason":"browserProgram.b","details":{}},"inputDispatched":false}})",
       brokerCheckFailure("debugger-preparation-cleanup-evidence-invalid")},
      {R"({"diagnosticCode":"browserProgram.debuggerPreparationCleanupFailed","evidence":{"primaryFailure":{"reason":"browserProgram.a","details":{}},"cleanupFailure":{"reason":"browserProgram.b","details":{}},"inputDispatched":false,"x":1}})",
       brokerCheckFailure("debugger-preparation-cleanup-evidence-invalid")},
      {R"({"diagnosticCode":"browserProgram.browserCommandInterrupted","evidence":{"operation":7}})",
       Failure::browserCommandInterrupted("broker", "unknown")},
      {R"({"diagnosticCode":"browserProgram.browserCommandDeadlineExceeded","evidence":"x"})",
       Failure::browserCommandDeadlineExceeded("broker")},
      {R"({"diagnosticCode":"browserProgram.zurireviAPIError"})",
       Failure::zurireviAPIError("broker", "browserProgram.zurireviAPIError")},
      {R"({"diagnosticCode":"browserProgram.zurireviResponseInvalid","evidence":{"method":"m"}})",
       Failure::zurireviResponseInvalid("m", "browserProgram.zurireviResponseInvalid")},
      {R"({"diagnosticCode":"browserProgram.instanceInventoryLimitExceeded","evidence":{"maximum":18446744073709551615}})",
       Failure::instanceInventoryLimitExceeded(32)},
      {R"({"diagnosticCode":"browserProgram.instanceInventoryLimitExceeded","evidence":{"maximum":-3}})",
       Failure::instanceInventoryLimitExceeded(-3)},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeBrokerFailure(testJSON(c.object)), c.expected) << c.object;
}

TEST(BrokerFailureDecodingRules, SixteenLevelsDecodeAndTheSeventeenthIsCut) {
  const auto nested = [](int levels) {
    std::string object = R"({"diagnosticCode":"browserProgram.bridgeDisconnected"})";
    for (int level = 1; level < levels; ++level) object = inBrokerCallContext(object);
    return testJSON(object);
  };
  const auto wrapIn = [](Failure failure, int contexts) {
    for (int i = 0; i < contexts; ++i) failure = Failure::inConnectionBroker(failure, "connection.call", true);
    return failure;
  };
  EXPECT_EQ(decodeBrokerFailure(nested(16)), wrapIn(Failure::bridgeDisconnected(), 15));
  EXPECT_EQ(decodeBrokerFailure(nested(17)), wrapIn(brokerCheckFailure("failure-context-depth-invalid"), 16));
  EXPECT_EQ(decodeBrokerFailure(testJSON(R"({"diagnosticCode":"browserProgram.bridgeDisconnected"})"), 16),
            brokerCheckFailure("failure-context-depth-invalid"));
}

}  // namespace
}  // namespace browser_provider
