// The staged provider as the agent runtime drives it, with a turn that came from Debian's mousepad (bound
// to the thread by a development binding on a desktop of the test's own): "browser.connection.inspect"
// answers the general repair guidance, and "browser.connection.prepare({userInteraction: true})" puts the
// connection-setup form to the stand-in MCP client, whose answer decides how the call goes on.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "browser_provider/service/testing/answering_broker.hpp"
#include "browser_provider/targeting/development_window_context/testing/mousepad_desktop_test.hpp"
#include "browser_provider/service/source_target/connection_repair_guidance.hpp"
#include "browser_provider/tests/live_road/live_chromium.hpp"
#include "browser_provider/tests/provider_session.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/sanitizer_environment.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using development_window_testing::CommandRun;
using foundation::testing::buildPath;

const std::string kThread = "6f2c9a1e-3b4d-4e5f-8a7b-9c0d1e2f3a4b";

// The tools/call of "run_browser" the agent runtime sends for `code` in the bound thread's turn.
std::string runBrowserLine(int id, const std::string& code) {
  const Json call = JsonObject{
      {"jsonrpc", "2.0"},
      {"id", id},
      {"method", "tools/call"},
      {"params",
       JsonObject{{"name", "run_browser"},
                  {"arguments", JsonObject{{"code", code}}},
                  {"_meta", JsonObject{{"callId", "call-" + std::to_string(id)},
                                       {"progressToken", 0},
                                       {"threadId", kThread},
                                       {"x-vaded-turn-metadata", JsonObject{{"session_id", kThread},
                                                                            {"thread_id", kThread},
                                                                            {"turn_id", "turn-1"}}}}}}}};
  return "send " + foundation::writeJson(call).value() + "\n";
}

class ConnectionPreparationProgram : public development_window_testing::MousepadDesktopTest {
 protected:
  // Binds the thread to `window`; its desktop identity.
  std::string bindThread(std::uint32_t window) {
    const CommandRun bound = run({"bind", kThread, std::to_string(window)});
    EXPECT_EQ(bound.status, 0) << foundation::writeJson(bound.printed).value_or("");
    const auto* binding = bound.printed.find("binding");
    return binding != nullptr ? *binding->findString("bundleIdentifier") : "";
  }

  // The command's list entry of a window of the application `identity`, once it lists one.
  std::optional<Json> listedWindowOf(std::string_view identity) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const Json listed = run({"list"}).printed;
      const auto* windows = listed.find("windows");
      if (windows == nullptr || windows->ifArray() == nullptr) return std::nullopt;
      for (const auto& window : *windows->ifArray()) {
        const auto* bundle = window.findString("bundleIdentifier");
        if (bundle != nullptr && *bundle == identity) return window;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return std::nullopt;
  }

  // The provider's variables: the binding folder, the development environment in which chromium's programs
  // count as Chrome, and the broker, which lists no connection.
  std::vector<std::string> providerEnvironment(const testing::AnsweringBroker& broker) const {
    const auto settings = broker.clientSettings();
    auto environment = environment_;
    environment.insert(environment.end(),
                       {"LANG=C.UTF-8",
                        "CORVANE_TALVO_BROWSER_DEVELOPMENT_WINDOW_CONTEXT_DIRECTORY=" + directory_.string(),
                        "CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT=development",
                        "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET=" + *settings.socketPath,
                        "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE=" + *settings.nonce,
                        "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_RUNTIME_GENERATION=" +
                            std::string(testing::kScriptedBrokerGeneration)});
    return platform::withSanitizerEnvironment(std::move(environment));
  }

  testing::AnsweringBroker broker_{[](const BrokerRequest& request) -> testing::BrokerAnswer {
    if (request.operation == "connections.list") return testing::listingOf({});
    return Json(nullptr);
  }};

  // The stand-in client's printed lines for `script` against the staged provider.
  std::vector<std::string> runClient(const std::string& script) {
    const auto scriptPath = root_.path() / "script.txt";
    foundation::testing::writeTestFile(scriptPath, "initialize forms 1\ninitialized\nread\n" + script + "close\nend\n");
    auto client = platform::ChildProcess::spawn(buildPath("CT_STAND_IN_MCP_CLIENT"),
                                                {scriptPath.string(), buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER")},
                                                providerEnvironment(broker_));
    EXPECT_TRUE(client.has_value());
    if (!client) return {};
    client->closeStandardInput();
    std::string output;
    char buffer[4'096];
    for (::ssize_t count; (count = ::read(client->standardOutput(), buffer, sizeof buffer)) > 0;) {
      output.append(buffer, static_cast<std::size_t>(count));
    }
    const auto ended = client->waitForExit(std::chrono::seconds(60));
    EXPECT_TRUE(ended && *ended && **ended == (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}))
        << output;
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }
};

// Each tool result the client printed, by request id; the forms it answered, in order; the form it only read.
struct ClientTranscript {
  std::map<std::int64_t, Json> results;
  std::vector<std::string> forms;
  Json formRead;
};

ClientTranscript transcriptOf(const std::vector<std::string>& lines) {
  ClientTranscript transcript;
  for (const auto& line : lines) {
    if (line.starts_with("form ")) transcript.forms.push_back(line.substr(5, line.find(' ', 5) - 5));
    if (!line.starts_with("line ")) continue;
    Json message = foundation::readJson(line.substr(5)).value_or(Json());
    if (message.findString("method") != nullptr) {
      transcript.formRead = std::move(message);
    } else if (const auto* id = message.find("id"); id != nullptr && id->ifInteger() != nullptr) {
      transcript.results[*id->ifInteger()] = message.find("result") != nullptr ? *message.find("result") : Json();
    }
  }
  return transcript;
}

bool isLowercaseDigest(const std::string* text) { return text != nullptr && foundation::isSha256Hex(*text); }

TEST_F(ConnectionPreparationProgram, InspectGuidesAndTheSetupFormsAnswerDecidesThePreparation) {
  const std::string mousepad = bindThread(*window_);
  const std::string prepare = "return await browser.connection.prepare({userInteraction: true})";
  // No Chrome is installed in the session's folders, so the installation is unknown and an automatic
  // preparation is offered before the guided form.
  const auto transcript = transcriptOf(
      runClient(runBrowserLine(2, "return await browser.connection.inspect()") + "read\n" +
                runBrowserLine(3, prepare) + "form\nanswer accept\nform\nanswer accept\nread\n" +
                runBrowserLine(4, prepare) + "form\nanswer decline\nread\n" +
                runBrowserLine(5, prepare) + "form\nanswer accept\nform\nanswer cancel\nread\n" +
                runBrowserLine(6, prepare) + "read\n"));
  EXPECT_EQ(transcript.forms, std::vector<std::string>(5, "browser_setup"));

  const Json& inspected = *transcript.results.at(2).find("structuredContent");
  EXPECT_EQ(*inspected.findString("reason"), "sourceApplicationIsNotGoogleChrome");
  EXPECT_EQ(*inspected.findString("targetScope"), "general");
  EXPECT_EQ(*inspected.find("decisionRequired"), Json(false));
  EXPECT_EQ(*inspected.find("source")->findString("bundleIdentifier"), mousepad);
  EXPECT_EQ(*inspected.find("installationProfile")->findString("scope"), "general");
  EXPECT_EQ(*inspected.find("installation")->findString("status"), "unknown");
  EXPECT_EQ(*inspected.findString("repairCapability"), "ownedNativeMessagingPreparation");
  EXPECT_EQ(*inspected.findString("extensionName"), "Corvane Zurirevi");

  // Both forms accepted: the general setup cannot watch for a target, so the call goes on and reports.
  const Json& accepted = transcript.results.at(3);
  EXPECT_EQ(*accepted.find("isError"), Json(false));
  EXPECT_EQ(*accepted.find("structuredContent")->findString("reason"), "noBoundChromeWindow");
  EXPECT_EQ(*accepted.find("structuredContent")->find("preparationContext")->find("userGuidanceRequested"), Json(true));

  const struct {
    std::int64_t id;
    const char* code;
  } refused[] = {{4, "browserProgram.browserSetupDeclined"}, {5, "browserProgram.browserSetupCancelled"}};
  for (const auto& [id, code] : refused) {
    SCOPED_TRACE(code);
    const Json& result = transcript.results.at(id);
    EXPECT_EQ(*result.find("isError"), Json(true));
    EXPECT_EQ(*result.find("content")->ifArray()->front().findString("text"), code);
    const Json& details = *result.find("structuredContent")->find("details");
    EXPECT_EQ(*details.findString("targetScope"), "general");
    EXPECT_TRUE(isLowercaseDigest(details.findString("operationDigest")));
    EXPECT_NE(details.find("preparationContext"), nullptr);
  }

  // What the first form of a setup tells the client: the automatic preparation of the general target.
  const Json& form = transcript.formRead;
  const Json& meta = *form.find("params")->find("_meta");
  EXPECT_EQ(*form.findString("id"), "browser-setup-" + *meta.findString("setup_id"));
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(*meta.findString("setup_id")));
  EXPECT_EQ(*meta.findString("target_scope"), "general");
  EXPECT_EQ(*meta.find("user_interaction"), Json(false));
  EXPECT_EQ(meta.find("source_bundle_identifier"), nullptr);
  EXPECT_EQ(*meta.findString("connection_inventory_digest"), std::string(64, 'b'));
  EXPECT_EQ(*meta.find("extension_installation"), *inspected.find("installation"));
  EXPECT_TRUE(isLowercaseDigest(meta.findString("operation_digest")));
}

// The turn came from Debian's chromium, with no extension connection: the source scope throughout.
TEST_F(ConnectionPreparationProgram, AChromiumWindowIsTheSourceOfInspectionAndSetup) {
  const live_road::LiveChromium chromium(*session_, root_.path(), "about:blank");
  const auto listed = listedWindowOf("chromium");
  ASSERT_TRUE(listed) << "chromium showed no window";
  const auto window = static_cast<std::uint32_t>(*listed->find("windowID")->ifInteger());
  EXPECT_EQ(bindThread(window), "chromium");
  const std::string prepare = "return await browser.connection.prepare({userInteraction: true})";
  const auto transcript =
      transcriptOf(runClient(runBrowserLine(2, "return await browser.connection.inspect()") + "read\n" +
                             runBrowserLine(3, prepare) + "form\nanswer decline\nread\n" +
                             runBrowserLine(4, prepare) + "read\n"));

  const Json& inspected = *transcript.results.at(2).find("structuredContent");
  EXPECT_EQ(*inspected.findString("reason"), "noAuthenticatedChromeConnections")
      << foundation::writeJson(inspected).value_or("");
  EXPECT_EQ(*inspected.findString("targetScope"), "source_chrome");
  EXPECT_EQ(*inspected.find("source")->findString("bundleIdentifier"), "com.google.chrome.for.testing");
  EXPECT_EQ(*inspected.find("installationProfile")->findString("scope"), "source_chrome");
  EXPECT_EQ(*inspected.find("connectionEvidence")->find("mappingRequirements")->findString("status"), "observed");
  EXPECT_EQ(*inspected.find("decisionRequired"), Json(true));

  const Json& declined = transcript.results.at(3);
  EXPECT_EQ(*declined.find("content")->ifArray()->front().findString("text"), "browserProgram.browserSetupDeclined");
  EXPECT_EQ(*declined.find("structuredContent")->find("details")->findString("targetScope"), "source_chrome");

  const Json& meta = *transcript.formRead.find("params")->find("_meta");
  EXPECT_EQ(*meta.findString("target_scope"), "source_chrome");
  EXPECT_EQ(*meta.findString("source_bundle_identifier"), "com.google.chrome.for.testing");
  EXPECT_EQ(*meta.find("source_native_window_id"), Json(std::uint64_t{window}));
  EXPECT_EQ(*meta.find("extension_installation"), *inspected.find("installation"));
}

// The application's preflight of a companion beside that chromium window, with the extension not connected.
TEST_F(ConnectionPreparationProgram, ACompanionBesideChromiumWithoutTheExtensionNeedsDiagnosisWithItsGuidance) {
  const live_road::LiveChromium chromium(*session_, root_.path(), "about:blank");
  const auto listed = listedWindowOf("chromium");
  ASSERT_TRUE(listed) << "chromium showed no window";
  const Json window = *listed->find("windowID");
  const Json process = *listed->find("processID");
  const Json source = JsonObject{
      {"kind", "companion"},
      {"activationId", "7d3f5a10-94b2-4c6e-8a1d-2f0b9c4e6a57"},
      {"windowId", window},
      {"processId", process},
      {"applicationDisplayName", "Chromium"},
      {"bundleIdentifier", "com.google.chrome.for.testing"},
      {"chromeWindowEvidence",
       JsonObject{{"status", "sourceWindowMetadataUnavailable"},
                  {"retainedObservation", JsonObject{{"status", "observed"},
                                                     {"registrationId", "5c1f8a2e-0b7d-4e6a-9c3b-1d2e3f4a5b6c"},
                                                     {"nativeWindowId", window},
                                                     {"processId", process}}}}}};
  program_testing::ProviderSession preflight(buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER"),
                                             {"--companion-browser-preflight-v1"}, providerEnvironment(broker_));
  preflight.sendLine(foundation::writeJson(source).value());
  preflight.closeInput();
  const auto report = preflight.receive();
  const std::string errors = preflight.errorText();
  ASSERT_TRUE(report) << errors;
  EXPECT_EQ(preflight.waitForExit(), (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  EXPECT_EQ(*report->findString("status"), "needsDiagnosis");
  EXPECT_EQ(*report->findString("reason"), "noAuthenticatedChromeConnections")
      << foundation::writeJson(*report).value_or("");
  EXPECT_EQ(*report->findString("targetScope"), "source_chrome");
  EXPECT_EQ(*report->find("connectionEvidence")->find("mappingRequirements")->findString("status"), "observed");

  // The guidance is that of the installation the report names, for the source scope.
  const Json& installation = *report->find("installation");
  const BrowserChromeInstallationEvidence named{*installation.findString("status"), *installation.findString("profile"),
                                                *installation.findString("version"), *installation.findString("reason"),
                                                std::nullopt};
  const Json guidance = repairGuidanceJSON(named, true);
  for (const auto* key : {"installationProfile", "repairCapability", "repairScope", "connectionPreparationCapability",
                          "extensionID", "extensionName"}) {
    EXPECT_EQ(*report->find(key), *guidance.find(key)) << key;
  }
  const auto& steps = *report->find("availableNextSteps")->ifArray();
  const auto& guidanceSteps = *guidance.find("availableNextSteps")->ifArray();
  ASSERT_EQ(steps.size(), guidanceSteps.size() + 4);
  EXPECT_TRUE(std::equal(guidanceSteps.begin(), guidanceSteps.end(), steps.begin())) << "the guidance comes first";
  EXPECT_EQ(report->find("uncertainty")->ifArray()->back(), Json(*installation.findString("reason")))
      << "an unknown installation's reason is the last uncertainty";
}

}  // namespace
}  // namespace browser_provider
