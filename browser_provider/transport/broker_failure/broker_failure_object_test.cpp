// The failure object the broker writes, read back by the client's decoder: what a broker-side failure
// becomes on the provider's side.
#include "browser_provider/transport/broker_failure/broker_failure_object.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "browser_provider/transport/broker_failure/broker_failure_decoding.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;

std::string failureObjectText(const foundation::JsonObject& object) { return encodedData(object).value_or("<none>"); }

TEST(BrokerFailureObjectForm, ACaseCarriesItsDetailsAndEvidenceAndAContextItsCause) {
  const Failure apiError = Failure::zurireviAPIError("BUSY", "busy");
  EXPECT_EQ(failureObjectText(brokerFailureObject(apiError)),
            failureObjectText(foundation::JsonObject{{"diagnosticCode", "browserProgram.zurireviAPIError"},
                                          {"evidence", apiError.detailsJSON()},
                                          {"typedEvidence", apiError.evidenceJSON()}}));
  const Failure forwarded = Failure::forwarded("browserProgram.connectionNotCached");
  EXPECT_EQ(failureObjectText(brokerFailureObject(forwarded)),
            failureObjectText(foundation::JsonObject{{"diagnosticCode", "browserProgram.connectionNotCached"},
                                          {"evidence", forwarded.detailsJSON()},
                                          {"toolEvidence", forwarded.evidenceJSON()}}));
  const Failure cleanup = Failure::withCleanupFailure(apiError, "debuggerDetach", Failure::bridgeDisconnected());
  const Failure wrapped = Failure::inConnectionBroker(cleanup, "connection.call", true);
  const auto object = brokerFailureObject(wrapped);
  EXPECT_EQ(failureObjectText(object), failureObjectText(foundation::JsonObject{
                                {"diagnosticCode", "browserProgram.zurireviAPIError"},
                                {"evidence", wrapped.detailsJSON()},
                                {"cause", brokerFailureObject(cleanup)},
                                {"context", foundation::JsonObject{{"kind", "connectionBroker"},
                                                                   {"operation", "connection.call"},
                                                                   {"requestFullyWritten", true}}}}));
  // Two contexts: the failure object nests two levels through "cause".
  EXPECT_EQ(failureObjectText(*object.at("cause").find("cause")->ifObject()), failureObjectText(brokerFailureObject(apiError)));
  EXPECT_EQ(failureObjectText(*object.at("cause").find("context")->ifObject()),
            failureObjectText(foundation::JsonObject{{"kind", "cleanup"},
                                          {"stage", "debuggerDetach"},
                                          {"failure", brokerFailureObject(Failure::bridgeDisconnected())}}));
  EXPECT_EQ(failureObjectText(unknownBrokerFailureObject()), R"({"diagnosticCode":"browserProgram.unknownFailure"})");
}

TEST(BrokerFailureObjectForm, TheClientRebuildsTheFailuresItActsOnAndForwardsTheRest) {
  const auto target = testJSON(R"({"browserInstanceId":"b","connectionId":"c","tabId":4})");
  const auto reasonAndDetails = testJSON(R"({"details":{"x":1},"reason":"browserProgram.targetClosed"})");
  const Failure apiError = Failure::zurireviAPIError("TARGET_GONE", "gone");
  struct Case {
    Failure broker;
    Failure client;
  } const cases[] = {
      {Failure::programCancelled(), Failure::programCancelled()},
      {Failure::bridgeDisconnected(), Failure::bridgeDisconnected()},
      {Failure::outcomeUnknownAfterDispatch("browser.page.click", "d1", "reply-lost", target),
       Failure::outcomeUnknownAfterDispatch("browser.page.click", "d1", "reply-lost", target)},
      {Failure::debuggerPreparationCleanupFailed(reasonAndDetails, reasonAndDetails),
       Failure::debuggerPreparationCleanupFailed(reasonAndDetails, reasonAndDetails)},
      {Failure::browserCommandDeadlineExceeded("Page.navigate"), Failure::browserCommandDeadlineExceeded("Page.navigate")},
      {Failure::browserCommandInterrupted("Input.dispatchKeyEvent", "Page.javascriptDialogOpening"),
       Failure::browserCommandInterrupted("Input.dispatchKeyEvent", "Page.javascriptDialogOpening")},
      {apiError, apiError},
      {Failure::zurireviResponseInvalid("broker.subscription", "subscription-not-owned"),
       Failure::zurireviResponseInvalid("broker.subscription", "subscription-not-owned")},
      {Failure::discoveryDirectoryInvalid("/home/u/.local/share/x", "not-a-directory"),
       Failure::discoveryDirectoryInvalid("broker-redacted", "not-a-directory")},
      {Failure::discoveryRecordInvalid("/home/u/r.json", "owner-type-or-mode-mismatch"),
       Failure::discoveryRecordInvalid("broker-redacted", "owner-type-or-mode-mismatch")},
      {Failure::instanceInventoryLimitExceeded(40), Failure::instanceInventoryLimitExceeded(40)},
      {Failure::resourceLimit(BrowserProgramResource::bridgeFrameBytes, 67'174'400),
       Failure::resourceLimit(BrowserProgramResource::bridgeFrameBytes, 67'174'400)},
      {Failure::socketOperationFailed("read-frame", EAGAIN), Failure::socketOperationFailed("read-frame", EAGAIN)},
      {Failure::workerProtocolViolation("broker target invalid"),
       Failure::forwardedBrowserFailure("browserProgram.workerProtocolViolation",
                                        Failure::workerProtocolViolation("broker target invalid").evidenceJSON())},
      {Failure::tabNotFound("API_ERROR", "no tab"),
       Failure::forwardedBrowserFailure("browserProgram.tabNotFound",
                                        Failure::tabNotFound("API_ERROR", "no tab").evidenceJSON())},
      {Failure::forwarded("browserProgram.connectionNotCached"), Failure::forwarded("browserProgram.connectionNotCached")},
      {Failure::inConnectionBroker(Failure::withCleanupFailure(apiError, "debuggerDetach", Failure::bridgeDisconnected()),
                                   "connection.call", false),
       Failure::inConnectionBroker(Failure::withCleanupFailure(apiError, "debuggerDetach", Failure::bridgeDisconnected()),
                                   "connection.call", false)},
  };
  for (const auto& c : cases) {
    const Failure decoded = decodeBrokerFailure(brokerFailureObject(c.broker));
    EXPECT_EQ(decoded, c.client) << c.broker.code();
    EXPECT_EQ(decoded.code(), c.broker.code());
  }
}

}  // namespace
}  // namespace browser_provider
