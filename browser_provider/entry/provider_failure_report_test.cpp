#include "browser_provider/entry/provider_failure_report.hpp"

#include <gtest/gtest.h>

namespace browser_provider::entry_testing {
namespace {

TEST(ProviderFailureLine, BrokerModeWritesTheStartupObjectOtherModesTheCode) {
  struct Case {
    BrowserProgramFailure failure;
    bool brokerMode;
    std::string line;
  };
  const Case cases[] = {
      {BrowserProgramFailure::invalidArguments(), false, "browserProgram.invalidArguments\n"},
      {BrowserProgramFailure::socketPathInvalid("/tmp/x"), false, "browserProgram.socketPathInvalid\n"},
      {BrowserProgramFailure::forwarded("browserProgram.companionPreflightInputInvalid"), false,
       "browserProgram.companionPreflightInputInvalid\n"},
      // Members in the order code, details, reason; "/" unescaped.
      {BrowserProgramFailure::peerIdentityMismatch("/tmp/x"), true,
       R"({"code":"browser.startupPreparationFailed","details":{"evidence":"/tmp/x"},"reason":"browserProgram.peerIdentityMismatch"})"
       "\n"},
      {BrowserProgramFailure::socketOperationFailed("broker-accept", 24), true,
       R"({"code":"browser.startupPreparationFailed","details":{"operation":"broker-accept","systemCode":24},"reason":"browserProgram.socketOperationFailed"})"
       "\n"},
      // A wrapped failure reports the code of the failure inside.
      {BrowserProgramFailure::inConnectionBroker(BrowserProgramFailure::bridgeDisconnected(), "broker-hello", true), false,
       "browserProgram.bridgeDisconnected\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(providerFailureLine(c.failure, c.brokerMode), c.line) << c.line;
  }
}

TEST(WorkerFailedFrame, CarriesADetailOnlyForAnEvaluationFailure) {
  std::string longMessage;
  for (int index = 0; index < 2100; ++index) longMessage += "e\xCC\x81";  // one character, two code points
  std::string firstCharacters;
  for (int index = 0; index < 2048; ++index) firstCharacters += "e\xCC\x81";
  struct Case {
    BrowserProgramFailure failure;
    foundation::Json frame;
  };
  const Case cases[] = {
      {BrowserProgramFailure::workerEvaluationFailed("ReferenceError: x is not defined"),
       foundation::JsonObject{{"detail", "ReferenceError: x is not defined"},
                              {"failure", "browserProgram.workerEvaluationFailed"},
                              {"kind", "worker:failed"}}},
      {BrowserProgramFailure::workerEvaluationFailed(longMessage),
       foundation::JsonObject{{"detail", firstCharacters},
                              {"failure", "browserProgram.workerEvaluationFailed"},
                              {"kind", "worker:failed"}}},
      {BrowserProgramFailure::workerProtocolViolation("execute frame invalid"),
       foundation::JsonObject{{"failure", "browserProgram.workerProtocolViolation"}, {"kind", "worker:failed"}}},
      {BrowserProgramFailure::resourceLimit(BrowserProgramResource::programResultBytes, 1048576),
       foundation::JsonObject{{"failure", "browserProgram.resourceLimit"}, {"kind", "worker:failed"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<const foundation::Json&>(workerFailedFrame(c.failure)), c.frame) << c.failure.code();
  }
}

}  // namespace
}  // namespace browser_provider::entry_testing
