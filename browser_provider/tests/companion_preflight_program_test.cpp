// The companion preflight mode of the staged provider: one source line in, one report out, and the exit
// status the application reads (0 for a preflight that ran, needsDiagnosis included); and the development
// window-context command, which prints its own report too.
#include <gtest/gtest.h>

#include "browser_provider/service/testing/answering_broker.hpp"
#include "browser_provider/tests/provider_session.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using program_testing::ProviderSession;

const std::string& stagedProvider() { return foundation::testing::buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER"); }

std::string sourceLine(std::string_view bundleIdentifier) {
  return foundation::writeJson(Json(JsonObject{{"kind", "companion"},
                                               {"activationId", "7d3f5a10-94b2-4c6e-8a1d-2f0b9c4e6a57"},
                                               {"windowId", 4'194'311},
                                               {"processId", 4242},
                                               {"applicationDisplayName", "Mousepad"},
                                               {"bundleIdentifier", bundleIdentifier}}))
      .value();
}

struct PreflightRun {
  std::optional<Json> report;
  std::string error;
  std::optional<platform::ChildTermination> termination;
};

PreflightRun runPreflight(const std::string& input, const std::vector<std::string>& environment) {
  ProviderSession session(stagedProvider(), {"--companion-browser-preflight-v1"}, environment);
  session.sendLine(input);
  session.closeInput();
  PreflightRun run;
  run.report = session.receive();
  run.error = session.errorText();
  run.termination = session.waitForExit();
  return run;
}

Json failureEvidence(const BrowserProgramFailure& failure) { return Json(failure.evidenceJSON()); }

TEST(CompanionPreflightProgram, RefusedInputsAreReportedWithStatusOne) {
  const Json inputInvalid = JsonObject{{"status", "failed"},
                                       {"reason", "browserProgram.companionPreflightInputInvalid"},
                                       {"details", JsonObject{{"stage", "companionPreflightInput"}}},
                                       {"decisionRequired", true}};
  // Each input line with the report it gets.
  const std::vector<std::pair<std::string, Json>> cases{
      {"", inputInvalid},
      {"[]", inputInvalid},
      {R"({"kind":"companionWindow"})", inputInvalid},
      {sourceLine("org.xfce.mousepad"),  // the environment names no broker generation
       failureEvidence(BrowserProgramFailure::workerProtocolViolation(
           "preflight requires an exact runtime Broker generation"))},
      {std::string(16'385, ' '),
       failureEvidence(BrowserProgramFailure::workerProtocolViolation("companion preflight input exceeds 16 KiB"))},
  };
  for (const auto& [input, report] : cases) {
    SCOPED_TRACE(input.substr(0, 40));
    const auto run = runPreflight(input, {});
    ASSERT_TRUE(run.report);
    EXPECT_EQ(*run.report, report);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.termination, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 1}));
  }
}

TEST(CompanionPreflightProgram, ANeedsDiagnosisReportEndsWithStatusZero) {
  testing::AnsweringBroker broker{[](const BrokerRequest& request) -> testing::BrokerAnswer {
    if (request.operation == "connections.list") return testing::listingOf({});
    return Json(nullptr);
  }};
  const auto settings = broker.clientSettings();
  const auto run = runPreflight(sourceLine("org.xfce.mousepad"),
                                {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET=" + *settings.socketPath,
                                 "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE=" + *settings.nonce,
                                 "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION=" +
                                     std::string(testing::kScriptedBrokerGeneration)});
  ASSERT_TRUE(run.report) << run.error;
  EXPECT_EQ(*run.report->findString("status"), "needsDiagnosis");
  EXPECT_EQ(*run.report->findString("reason"), "sourceApplicationIsNotGoogleChrome");
  EXPECT_EQ(*run.report->find("source")->findString("bundleIdentifier"), "org.xfce.mousepad");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.termination, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  EXPECT_EQ(broker.operations(), std::vector<std::string>{"connections.list"});
}

TEST(DevelopmentWindowContextProgram, TheCommandPrintsItsOwnRefusal) {
  ProviderSession session(stagedProvider(), {"--development-window-context-v1", "list"}, {});
  session.closeInput();
  const auto report = session.receive();
  const std::string error = session.errorText();
  EXPECT_EQ(session.waitForExit(), (platform::ChildTermination{platform::ChildTermination::Kind::exited, 1}));
  if (report) {  // a development build: the command refuses to list without its switch
    EXPECT_EQ(*report->findString("reason"), "developmentWindowBinding.notExplicitlyEnabled");
    EXPECT_EQ(error, "");
  } else {  // a release build has no such command
    EXPECT_EQ(error, "browserProgram.unknownFailure\n");
  }
}

}  // namespace
}  // namespace browser_provider
