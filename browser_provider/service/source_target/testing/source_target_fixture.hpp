#pragma once
// For the source-targeting tests: the resolution over a broker on a real socket that lists the test's
// records and answers extension calls per method, with the turn source, native window, host ancestry,
// installations and Chrome starts the test sets.
#include <map>

#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/service/source_target/source_target_resolution.hpp"
#include "browser_provider/service/testing/answering_broker.hpp"

namespace browser_provider::source_target_testing {

using Ancestry = BrowserSourceProcessAncestryObservation;
constexpr std::int32_t kSourceProcess = 4242;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Resolution = BrowserTurnSourceContextResolution;
inline const std::string kRuntimeGeneration = "9a8b7c6d-5e4f-4a3b-9c2d-1e0f9a8b7c6d";

class AnsweredTurnSource final : public BrowserTurnSourceContextReading {
 public:
  Resolution answer{Resolution::Unavailable{"noCompanionSourceForTurn"}};
  Resolution resolveTurnSource(const BrowserProgramToolCallContext&) const override { return answer; }
};

inline BrowserCompanionTurnSource chromeSource(std::string bundle = "com.google.Chrome") {
  BrowserCompanionTurnSource source;
  source.sourceKind = "companionWindow";
  source.activationID = "7d3f5a10-94b2-4c6e-8a1d-2f0b9c4e6a57";
  source.nativeWindowID = 4'000'000'000u;
  source.processIdentifier = kSourceProcess;
  source.applicationDisplayName = "Google Chrome";
  source.bundleIdentifier = std::move(bundle);
  return source;
}

inline Json chromeWindow(std::int64_t id, std::int64_t left) {
  return JsonObject{{"id", id},         {"focused", id == 2}, {"incognito", false}, {"alwaysOnTop", false},
                    {"type", "normal"}, {"state", "normal"},  {"left", left},       {"top", 25},
                    {"width", 1512},    {"height", 920}};
}

inline Json activeTab(std::int64_t id, std::int64_t windowID, std::string url = "https://example.test/") {
  return JsonObject{{"id", id},          {"windowId", windowID}, {"index", 0},
                    {"active", true},    {"highlighted", true},  {"incognito", false},
                    {"pinned", false},   {"url", std::move(url)}};
}

inline BrowserProgramToolCallContext toolCall(std::string turn) {
  return BrowserProgramToolCallContext::make({"thread-1", std::move(turn), "call-1", 1, "thread-1", "thread-1"}).value();
}

inline constexpr platform::DesktopRect kNativeWindowFrame{0, 25, 1512, 920};
inline const BrowserNativeChromeWindow kNativeWindow{kNativeWindowFrame, kNativeWindowFrame, "googleDeveloperID", false,
                                                     std::nullopt};

inline const std::string kFirstUnresolvedStep =
    "Use connectionEvidence and the available read-only file, shell or browser/window/tab tools to diagnose "
    "transport and source mapping separately. A shared Chrome process does not prove the same Profile. If transport "
    "preparation or a scoped observation is justified, explicitly call browser.connection.prepare(); discovery does "
    "not start it. Only if the intended target remains ambiguous, explain the uncertainty and offer alternatives. Do "
    "not silently substitute another Profile.";

inline const Json kUnresolvedSteps = JsonArray{kFirstUnresolvedStep, "browser.instances.list", "browser.windows.list",
                                        "browser.tabs.list"};

// A Chrome companion whose window the application observed, with a connection preparation of its own.
inline BrowserCompanionTurnSource observedCompanion(std::string status) {
  auto source = chromeSource();
  source.chromeWindowEvidence = Json(JsonObject{
      {"retainedObservation", JsonObject{{"status", std::move(status)},
                                         {"nativeWindowId", std::uint64_t{4'000'000'000u}},
                                         {"processId", kSourceProcess},
                                         {"registrationId", "5c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e"}}}});
  source.connectionPreparation = Json(JsonObject{{"state", "prepared"}});
  return source;
}

// The next steps of an unresolved result for a Chrome source: its installation's guidance first.
inline Json sourceGuidedSteps(const BrowserChromeInstallationEvidence& installation) {
  JsonArray steps = *repairGuidanceJSON(installation, true).find("availableNextSteps")->ifArray();
  for (const auto& step : *kUnresolvedSteps.ifArray()) steps.push_back(step);
  return steps;
}

// A broker listing `records` and answering extension calls per "namespace.method"; a turn source, a
// native window and host ancestry as the test sets them.
struct TargetingFixture {
  std::vector<CorvaneZurireviBrowserDiscoveryRecord> records;
  std::map<std::string, testing::BrokerAnswer> answers;
  std::map<std::int32_t, Ancestry> ancestry;
  // The issues of every listing.
  JsonArray listedIssues;
  // Answers of successive tabs.query calls, before `answers` is asked.
  std::vector<testing::BrokerAnswer> tabQueries;
  std::expected<BrowserNativeChromeWindow, BrowserNativeChromeWindowFailure> nativeWindow = kNativeWindow;
  std::shared_ptr<AnsweredTurnSource> turnSource = std::make_shared<AnsweredTurnSource>();
  // The installations of the source's Chrome and of the default Chrome, and the bundle identifier of each
  // reading ("" for the default).
  BrowserChromeInstallationEvidence sourceInstallation{"missing", "Work", "", "extensionMissing", std::nullopt};
  BrowserChromeInstallationEvidence defaultInstallation{"installed", "Person 1", "1.2.0", "extensionInstalled",
                                                        std::nullopt};
  std::vector<std::string> installationsRead;
  // Successive readings of the source Chrome's start.
  std::vector<ChromeProcessStart> starts{{1'700'000'000, 5}, {1'700'000'000, 5}};
  testing::AnsweringBroker broker{[this](const BrokerRequest& request) -> testing::BrokerAnswer {
    if (request.operation == "connections.list") return testing::listingOf(records, listedIssues);
    if (request.operation == "connection.record") return native_host_discovery::toJSON(records.front());
    if (request.operation == "connection.revalidate") return Json(JsonObject{{"queued", true}});
    const std::string key = *foundation::findString(request.arguments, "namespace") + "." +
                            *foundation::findString(request.arguments, "method");
    if (key == "tabs.query" && !tabQueries.empty()) {
      auto answer = tabQueries.front();
      tabQueries.erase(tabQueries.begin());
      return answer;
    }
    const auto found = answers.find(key);
    return found != answers.end() ? found->second : testing::BrokerAnswer(Json(nullptr));
  }};
  BrowserConnectionCache cache{broker.makeClient(), std::string(testing::kAnsweringBrokerTeam)};
  BrowserSourceTargetResolution resolution{
      BrowserSourceTargetReaders{turnSource, [this](const BrowserCompanionTurnSource&) { return nativeWindow; },
                                 [this](std::int32_t, std::int32_t host) {
                                   const auto found = ancestry.find(host);
                                   return found != ancestry.end() ? found->second : Ancestry{Ancestry::Different{}};
                                 },
                                 [this](const BrowserCompanionTurnSource* turn) {
                                   installationsRead.push_back(turn != nullptr ? turn->bundleIdentifier : "");
                                   return turn != nullptr ? sourceInstallation : defaultInstallation;
                                 },
                                 [this](std::int32_t) -> std::expected<ChromeProcessStart, BrowserProgramFailure> {
                                   const auto start = starts.front();
                                   if (starts.size() > 1) starts.erase(starts.begin());
                                   return start;
                                 }},
      kRuntimeGeneration};
  BrowserProgramInvocationContext context{"invocation-1", toolCall("turn-1")};

  TargetingFixture() { resolution.attach(cache); }

  void source(BrowserCompanionTurnSource turn) { turnSource->answer = {Resolution::Available{std::move(turn)}}; }
  // A host record whose native host runs as `hostProcess`.
  void connection(std::string instance, std::string id, int number, std::int32_t hostProcess, Ancestry observed) {
    auto record = testing::hostRecord(std::move(instance), std::move(id), number);
    record.hostProcessIdentifier = hostProcess;
    records.push_back(std::move(record));
    ancestry.insert_or_assign(hostProcess, std::move(observed));
  }
  Json resolve(bool repairGuidance = false) {
    auto result = resolution.resolveSourceTarget(context, repairGuidance, nullptr);
    EXPECT_TRUE(result) << (result ? "" : result.error().code());
    return result ? Json(*result) : Json();
  }
};

}  // namespace browser_provider::source_target_testing
