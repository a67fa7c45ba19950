#include "browser_provider/service/core/connected_browser_service.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/testing/answering_broker.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Owner = BrowserCallOwnerName;

// What a recording owner saw of one call.
struct OwnedCallSeen {
  Owner owner;
  std::string method;
  bool invocation = false;
  bool approval = false;
  bool files = false;
  bool connection = false;
  friend bool operator==(const OwnedCallSeen&, const OwnedCallSeen&) = default;
};

struct ServiceLog {
  std::vector<OwnedCallSeen> calls;
  std::vector<std::string> events;  // approvals, guards, pruning, teardown
  std::optional<BrowserProgramActionApprovalRequest> lastApproval;
  std::set<std::string> ended;  // "<owner> <invocation>" for each owner told a run ended
};

// A recording fake of a subsystem: it answers {"owner", "method"} and notes what it was handed.
class RecordingOwner final : public BrowserCallOwner {
 public:
  RecordingOwner(Owner name, ServiceLog& log) : name_(name), log_(log) {}

  std::optional<BrowserProgramFailure> guardFailure;

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override {
    log_.calls.push_back({name_, std::string(call.method), call.invocation != nullptr, call.approvedAction != nullptr,
                          call.fileResolution != nullptr, call.connection != nullptr});
    if (call.approvedAction != nullptr) log_.lastApproval = *call.approvedAction;
    return BrowserProgramJSONValue(JsonObject{{"owner", foundation::caseName(name_)}, {"method", call.method}});
  }
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view method, const BrowserProgramJSONValue&, std::string_view, BrowserProgramInvocationContext&,
      BrowserConnectionAcquiring&) override {
    log_.events.push_back("approval " + std::string(foundation::caseName(name_)) + " " + std::string(method));
    return std::nullopt;
  }
  std::expected<std::optional<BrowserProgramFileResolutionRequest>, BrowserProgramFailure> prepareFileResolution(
      std::string_view method, const BrowserProgramJSONValue&, std::string_view, BrowserProgramInvocationContext&,
      BrowserConnectionAcquiring&) override {
    log_.events.push_back("file " + std::string(foundation::caseName(name_)) + " " + std::string(method));
    return std::nullopt;
  }
  std::expected<void, BrowserProgramFailure> guardCall(std::string_view method,
                                                       const BrowserProgramJSONValue&) override {
    log_.events.push_back("guard " + std::string(method));
    if (guardFailure) return std::unexpected(*guardFailure);
    return {};
  }
  void keepListedTargets(const std::vector<BrowserConnectionBrokerTarget>& listed) override {
    log_.events.push_back("keep " + std::string(foundation::caseName(name_)) + " " + std::to_string(listed.size()));
  }
  void tearDown() override { log_.events.push_back("tearDown " + std::string(foundation::caseName(name_))); }
  void invocationEnded(std::string_view invocationID) override {
    log_.ended.insert(std::string(foundation::caseName(name_)) + " " + std::string(invocationID));
  }

 private:
  Owner name_;
  ServiceLog& log_;
};

class RecordingWaits final : public BrowserDeferredWaits {
 public:
  explicit RecordingWaits(ServiceLog& log) : log_(log) {}
  std::expected<Deadline, BrowserProgramFailure> registerDeferredWait(std::string_view method,
                                                                      const BrowserProgramJSONValue&,
                                                                      std::string_view requestID,
                                                                      BrowserProgramInvocationContext&,
                                                                      BrowserConnectionAcquiring&) override {
    log_.events.push_back("wait " + std::string(method) + " " + std::string(requestID));
    return Deadline(std::chrono::seconds(5));
  }
  std::vector<BrowserProgramDeferredBrowserCompletion> collectDeferredCompletions(
      std::string_view invocationID) override {
    log_.events.push_back("collect " + std::string(invocationID));
    return {};
  }
  void extendDeferredWaitDeadlines(std::string_view invocationID, std::chrono::duration<double>) override {
    log_.events.push_back("extend " + std::string(invocationID));
  }
  std::optional<BrowserProgramFailure> cancelDeferredWaits(std::string_view invocationID) override {
    log_.events.push_back("cancel " + std::string(invocationID));
    return std::nullopt;
  }
  void tearDown() override { log_.events.push_back("tearDown waits"); }

 private:
  ServiceLog& log_;
};

class FixedHistory final : public BrowserPageHistoryReading {
 public:
  std::expected<BrowserPageHistoryTransition, BrowserProgramFailure> readPageHistoryTransition(
      const std::shared_ptr<CorvaneZurireviBrowserConnection>&, const BrowserPageTarget&, bool forward) override {
    BrowserPageHistoryTransition transition;
    transition.sourceDocument = {"frame-1", "loader-1", "https://example.com/b"};
    transition.currentIndex = 1;
    transition.entryCount = 3;
    transition.currentEntry = {1, 11, "https://example.com/b"};
    transition.destinationEntry = forward ? BrowserPageHistoryEntry{2, 12, "https://example.com/c"}
                                          : BrowserPageHistoryEntry{0, 10, "https://example.com/a"};
    return transition;
  }
};

class SourceTargets final : public BrowserConnectionPreparing {
 public:
  explicit SourceTargets(ServiceLog& log) : log_(log) {}
  std::expected<std::shared_ptr<const BrowserProgramConnectionSetupRequest>, BrowserProgramFailure> prepareConnection(
      std::string_view, const BrowserProgramJSONValue&, std::string_view, BrowserProgramInvocationContext&) override {
    return nullptr;
  }
  std::expected<BrowserSetupConnectionObservation, BrowserProgramFailure> observeSetupConnection(
      const BrowserProgramConnectionSetupRequest&, std::string_view, const BrowserProgramJSONValue&,
      BrowserProgramInvocationContext&, std::vector<BrowserProgramJSONValue>&) override {
    return BrowserSetupConnectionObservation::otherwise;
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> resolveSourceTarget(
      BrowserProgramInvocationContext&, bool repairGuidance,
      const BrowserProgramConnectionSetupRequest* setup) override {
    log_.events.push_back(std::string("source ") + (repairGuidance ? "inspect" : "preference") +
                          (setup == nullptr ? " without setup" : " with setup"));
    return BrowserProgramJSONValue(JsonObject{{"source", repairGuidance}});
  }
  BrowserProgramJSONValue connectionWaitResult(const BrowserProgramConnectionSetupRequest&,
                                               const BrowserSetupConnectionNotObserved&,
                                               const std::vector<BrowserProgramJSONValue>&,
                                               const BrowserProgramJSONValue&) override {
    return BrowserProgramJSONValue(nullptr);
  }

 private:
  ServiceLog& log_;
};

// A routing answer of "nothing": no approval, no file request, no deferral.
template <class Value>
bool answeredNothing(const std::expected<std::optional<Value>, BrowserProgramFailure>& answer) {
  return answer && !answer->has_value();
}

const CorvaneZurireviBrowserDiscoveryRecord kTabRecord = testing::hostRecord("instance-1", "connection-1", 1);

// The service on a broker that lists one connection and hands out its record, every owner recording.
struct ServiceUnderTest {
  ServiceLog log;
  testing::AnsweringBroker broker{[](const BrokerRequest& request) -> testing::BrokerAnswer {
    if (request.operation == "connections.list") return testing::listingOf({kTabRecord});
    if (request.operation == "connection.record") return native_host_discovery::toJSON(kTabRecord);
    return Json(nullptr);
  }};
  std::map<Owner, std::shared_ptr<RecordingOwner>> owners = [this] {
    std::map<Owner, std::shared_ptr<RecordingOwner>> made;
    for (const Owner name : foundation::allCases<Owner>()) made[name] = std::make_shared<RecordingOwner>(name, log);
    return made;
  }();
  std::unique_ptr<ConnectedBrowserService> service = [this] {
    BrowserServiceSubsystems subsystems;
    for (const auto& [name, owner] : owners) subsystems.owners[name] = owner;
    subsystems.deferredWaits = std::make_shared<RecordingWaits>(log);
    subsystems.historyReading = std::make_shared<FixedHistory>();
    subsystems.connectionPreparation = std::make_shared<SourceTargets>(log);
    BrowserServiceConfiguration configuration;
    configuration.broker = broker.clientSettings();
    configuration.signingTeamIdentifier = std::string(testing::kAnsweringBrokerTeam);
    return std::make_unique<ConnectedBrowserService>(std::move(configuration), std::move(subsystems));
  }();
  std::unique_ptr<BrowserProgramInvocationContext> invocation = page_state_testing::newInvocationContext();

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(
      std::string_view method, const Json& arguments, const BrowserProgramActionApprovalRequest* approval = nullptr) {
    return service->executeCall(method, BrowserProgramJSONValue(arguments), *invocation, approval, nullptr, nullptr);
  }
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepare(
      std::string_view method, const Json& arguments) {
    return service->makeApprovalRequest(method, BrowserProgramJSONValue(arguments),
                                        "5f0c1d2e-3b4a-4c5d-8e9f-0a1b2c3d4e5f", *invocation);
  }
};

const Json kTab = JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "connection-1"}, {"tabId", 7}};

TEST(ConnectedBrowserServiceRouting, EveryExecutedMethodReachesItsOwnerWithWhatItsRowPasses) {
  ServiceUnderTest under;
  const BrowserProgramFileResolutionRequest* noFiles = nullptr;
  for (const BrowserExecutionRow& row : browserExecutionTable()) {
    if (row.operation != BrowserServiceOperation::routedToOwner) continue;
    SCOPED_TRACE(std::string(row.method));
    under.log.calls.clear();
    BrowserProgramActionApprovalRequest approval;
    approval.method = std::string(row.method);
    const auto result = under.service->executeCall(row.method, BrowserProgramJSONValue(JsonObject{}), *under.invocation,
                                                   &approval, noFiles, nullptr);
    ASSERT_TRUE(result) << result.error().code();
    EXPECT_EQ(*result->find("method"), Json(row.method));
    ASSERT_EQ(under.log.calls.size(), 1U);
    EXPECT_EQ(under.log.calls[0], (OwnedCallSeen{row.owner, std::string(row.method), row.passesInvocation,
                                                 row.passesApproval, false, false}));
  }
  // Rows of the table as the subsystems expect them.
  const struct {
    std::string_view method;
    OwnedCallSeen seen;
  } rows[] = {
      {"browser.page.doubleClickPoint", {Owner::pageActionDispatch, "browser.page.doubleClickPoint", true, true}},
      {"browser.page.clipboard", {Owner::pageActionDispatch, "browser.page.clipboard", false, false}},
      {"browser.page.click", {Owner::accessibility, "browser.page.click", true, true}},
      {"browser.page.logs", {Owner::developerLogs, "browser.page.logs", false, false}},
      {"browser.tabs.close", {Owner::closeTab, "browser.tabs.close", false, false}},
      {"browser.locator.execute", {Owner::locatorEngine, "browser.locator.execute", false, false}},
      {"browser.page.exportYouTubeTranscript",
       {Owner::pageSnapshots, "browser.page.exportYouTubeTranscript", false, false}},
  };
  for (const auto& expected : rows) {
    under.log.calls.clear();
    BrowserProgramActionApprovalRequest approval;
    ASSERT_TRUE(under.execute(expected.method, JsonObject{}, &approval));
    EXPECT_EQ(under.log.calls, std::vector<OwnedCallSeen>{expected.seen});
  }
  // Uploads carry the file request and the chosen files.
  under.log.calls.clear();
  const BrowserProgramFileResolutionRequest fileRequest{};
  const std::vector<BrowserProgramResolvedUploadFile> files;
  ASSERT_TRUE(under.service->executeCall("browser.fileChooser.setFiles", BrowserProgramJSONValue(JsonObject{}),
                                         *under.invocation, nullptr, &fileRequest, &files));
  EXPECT_EQ(under.log.calls, (std::vector<OwnedCallSeen>{{Owner::pageActionDispatch, "browser.fileChooser.setFiles",
                                                          true, false, true, false}}));
  EXPECT_TRUE(under.broker.requests().empty());
}

TEST(ConnectedBrowserServiceRouting, MethodsNoTableNamesAreUnavailableOrNeedNoApproval) {
  ServiceUnderTest under;
  for (const std::string_view method : {"browser.page.waitForURL", "browser.downloads.waitFor", "browser.tabs.List",
                                        "browser.nothing", "tabs.list", ""}) {
    SCOPED_TRACE(std::string(method));
    EXPECT_EQ(under.execute(method, JsonObject{}),
              std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(method))));
    EXPECT_TRUE(answeredNothing(under.prepare(method, JsonObject{})));
  }
  EXPECT_TRUE(under.log.calls.empty());
  // The read-only and inventory methods need no approval either.
  for (const std::string_view method : {"browser.tabs.list", "browser.page.visibleText", "browser.tabs.close"}) {
    EXPECT_TRUE(answeredNothing(under.prepare(method, JsonObject{})));
  }
}

TEST(ConnectedBrowserServiceRouting, ApprovalsAreAskedOfTheirOwnersAndBothRoutingsPassTheGuardFirst) {
  ServiceUnderTest under;
  for (const BrowserApprovalRow& row : browserApprovalTable()) {
    if (row.operation != BrowserServiceOperation::routedToOwner) continue;
    under.log.events.clear();
    EXPECT_TRUE(answeredNothing(under.prepare(row.method, JsonObject{})));
    EXPECT_EQ(under.log.events, (std::vector<std::string>{"guard " + std::string(row.method),
                                                          "approval " + std::string(foundation::caseName(row.owner)) +
                                                              " " + std::string(row.method)}));
  }
  // A refused guard ends either routing before anything else.
  under.owners.at(Owner::dialogs)->guardFailure = BrowserProgramFailure::documentChanged();
  under.log.events.clear();
  EXPECT_EQ(under.execute("browser.page.click", JsonObject{}),
            std::unexpected(BrowserProgramFailure::documentChanged()));
  EXPECT_EQ(under.prepare("browser.page.navigate", JsonObject{}),
            std::unexpected(BrowserProgramFailure::documentChanged()));
  EXPECT_EQ(under.log.events, (std::vector<std::string>{"guard browser.page.click", "guard browser.page.navigate"}));
  EXPECT_TRUE(under.log.calls.empty());
}

TEST(ConnectedBrowserServiceRouting, CallsWithoutArgumentsTakeOnlyAnEmptyObject) {
  ServiceUnderTest under;
  const struct {
    std::string_view method;
    std::string_view message;
  } methods[] = {{"browser.instances.list", "instances.list arguments must be empty"},
                 {"browser.connection.inspect", "inspect arguments must be empty"},
                 {"browser.targetPreference.get", "targetPreference.get arguments must be empty"}};
  for (const auto& method : methods) {
    for (const Json& refused : {Json(nullptr), Json(JsonArray{}), Json(JsonObject{{"a", 1}})}) {
      EXPECT_EQ(under.execute(method.method, refused),
                std::unexpected(BrowserProgramFailure::workerProtocolViolation(std::string(method.message))));
    }
  }
  EXPECT_TRUE(under.broker.requests().empty());
  EXPECT_EQ(under.execute("browser.connection.inspect", JsonObject{}),
            BrowserProgramJSONValue(JsonObject{{"source", true}}));
  EXPECT_EQ(under.execute("browser.targetPreference.get", JsonObject{}),
            BrowserProgramJSONValue(JsonObject{{"source", false}}));
  under.log.events.clear();
  const auto instances = under.execute("browser.instances.list", JsonObject{});
  ASSERT_TRUE(instances);
  EXPECT_EQ(*instances->find("status"), Json("succeeded"));
  // The reconciliation prunes the owners' per-target state: choosers and revision stores, then dialogs.
  EXPECT_EQ(under.log.events,
            (std::vector<std::string>{"guard browser.instances.list", "keep pageActionDispatch 1",
                                      "keep accessibility 1", "keep pageSnapshots 1", "keep dialogs 1"}));
}

TEST(ConnectedBrowserServiceNavigation, ExecutionRebuildsTheApprovedRequestAndRequiresItUnchanged) {
  ServiceUnderTest under;
  const Json navigate = JsonObject{{"target", kTab}, {"url", "https://example.com/a"}};
  auto approval = under.prepare("browser.page.navigate", navigate);
  ASSERT_TRUE(approval);
  ASSERT_TRUE(approval->has_value());
  EXPECT_EQ((*approval)->method, "browser.page.navigate");
  EXPECT_EQ((*approval)->target, (BrowserPageTarget{"instance-1", "connection-1", 7}));
  EXPECT_TRUE(under.broker.requests().empty());  // built from the call alone

  const auto navigated = under.execute("browser.page.navigate", navigate, &**approval);
  ASSERT_TRUE(navigated) << navigated.error().code();
  EXPECT_EQ(under.log.calls,
            (std::vector<OwnedCallSeen>{{Owner::pageOperations, "browser.page.navigate", true, true, false, true}}));
  EXPECT_EQ(under.log.lastApproval, **approval);

  under.log.calls.clear();
  const auto refusal =
      std::unexpected(BrowserProgramFailure::workerProtocolViolation("page.navigate approval binding invalid"));
  EXPECT_EQ(under.execute("browser.page.navigate", JsonObject{{"target", kTab}, {"url", "https://example.com/b"}},
                          &**approval),
            refusal);
  EXPECT_EQ(under.execute("browser.page.navigate", navigate), refusal);
  EXPECT_TRUE(under.log.calls.empty());
}

TEST(ConnectedBrowserServiceNavigation, HistoryMovesAreBoundToTheEntryReadAtApproval) {
  ServiceUnderTest under;
  const Json move = JsonObject{{"target", kTab}};
  auto back = under.prepare("browser.page.back", move);
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->has_value());
  ASSERT_NE((*back)->historyTransition(), nullptr);
  EXPECT_EQ((*back)->historyTransition()->destinationEntry.url, "https://example.com/a");
  EXPECT_EQ(under.broker.operations(), std::vector<std::string>{"connection.record"});  // acquired to read the history

  EXPECT_EQ(under.execute("browser.page.forward", move), std::unexpected(BrowserProgramFailure::workerProtocolViolation(
                                                             "browser.page.forward approval history binding missing")));
  EXPECT_EQ(
      under.execute("browser.page.forward", move, &**back),
      std::unexpected(BrowserProgramFailure::workerProtocolViolation("browser.page.forward approval binding invalid")));
  EXPECT_TRUE(under.log.calls.empty());
  ASSERT_TRUE(under.execute("browser.page.back", move, &**back));
  EXPECT_EQ(under.log.calls,
            (std::vector<OwnedCallSeen>{{Owner::pageOperations, "browser.page.back", true, true, false, true}}));
  // The connection was cached by the approval: executing asked the broker nothing more.
  EXPECT_EQ(under.broker.operations(), std::vector<std::string>{"connection.record"});
}

// The clipboard owner of the lock test: each call notes its start and end, the first fails after a pause.
class PausingClipboard final : public BrowserCallOwner {
 public:
  std::vector<std::string> steps;
  std::mutex stepsLock;
  std::atomic<bool> firstStarted{false};

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override {
    const bool first = !firstStarted.exchange(true);
    note("start " + std::string(call.method));
    if (first) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    note("end " + std::string(call.method));
    if (first) return std::unexpected(BrowserProgramFailure::targetClosed("TARGET_GONE", "gone"));
    return BrowserProgramJSONValue(nullptr);
  }
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view, const BrowserProgramJSONValue&, std::string_view, BrowserProgramInvocationContext&,
      BrowserConnectionAcquiring&) override {
    return std::nullopt;
  }

 private:
  void note(std::string step) {
    const std::lock_guard held(stepsLock);
    steps.push_back(std::move(step));
  }
};

TEST(ConnectedBrowserServiceRouting, ClipboardCallsNeverInterleaveAndAFailedOneReleasesTheLock) {
  testing::AnsweringBroker broker([](const BrokerRequest&) -> testing::BrokerAnswer { return Json(nullptr); });
  auto clipboard = std::make_shared<PausingClipboard>();
  BrowserServiceSubsystems subsystems;
  subsystems.owners[Owner::pageActionDispatch] = clipboard;
  BrowserServiceConfiguration configuration;
  configuration.broker = broker.clientSettings();
  ConnectedBrowserService service(std::move(configuration), std::move(subsystems));
  auto firstInvocation = page_state_testing::newInvocationContext();
  auto secondInvocation = page_state_testing::newInvocationContext();
  const BrowserProgramJSONValue empty(JsonObject{});

  auto first = std::async(std::launch::async, [&] {
    return service.executeCall("browser.page.clipboard", empty, *firstInvocation, nullptr, nullptr, nullptr);
  });
  while (!clipboard->firstStarted) std::this_thread::yield();
  auto second = std::async(std::launch::async, [&] {
    return service.executeCall("browser.page.paste", empty, *secondInvocation, nullptr, nullptr, nullptr);
  });
  ASSERT_EQ(second.wait_for(kWaitLimit), std::future_status::ready);
  EXPECT_FALSE(first.get());
  EXPECT_TRUE(second.get());
  EXPECT_EQ(clipboard->steps, (std::vector<std::string>{"start browser.page.clipboard", "end browser.page.clipboard",
                                                        "start browser.page.paste", "end browser.page.paste"}));
}

TEST(ConnectedBrowserServiceWaits, TheFourWaitMethodsAreDeferredAndTheRestAreNot) {
  ServiceUnderTest under;
  for (const std::string_view method : {"browser.page.waitForURL", "browser.page.waitForLoadState",
                                        "browser.page.waitForFileChooser", "browser.downloads.waitFor"}) {
    EXPECT_EQ(
        under.service->deferBrowserCall(method, BrowserProgramJSONValue(JsonObject{}), "r", *under.invocation).value(),
        std::optional(BrowserDeferredWaits::Deadline(std::chrono::seconds(5))));
  }
  EXPECT_TRUE(answeredNothing(under.service->deferBrowserCall(
      "browser.page.waitFor", BrowserProgramJSONValue(JsonObject{}), "r", *under.invocation)));
  EXPECT_TRUE(answeredNothing(under.service->makeFileResolutionRequest(
      "browser.fileChooser.setFiles", BrowserProgramJSONValue(JsonObject{}), "r", *under.invocation)));
  EXPECT_TRUE(answeredNothing(under.service->makeFileResolutionRequest(
      "browser.page.click", BrowserProgramJSONValue(JsonObject{}), "r", *under.invocation)));
  under.service->takeDeferredCompletions("inv");
  under.service->extendInvocationWaiters("inv", std::chrono::seconds(2));
  EXPECT_EQ(under.service->finishInvocation("inv"), std::nullopt);
  EXPECT_EQ(under.log.events,
            (std::vector<std::string>{"wait browser.page.waitForURL r", "wait browser.page.waitForLoadState r",
                                      "wait browser.page.waitForFileChooser r", "wait browser.downloads.waitFor r",
                                      "file pageActionDispatch browser.fileChooser.setFiles", "collect inv",
                                      "extend inv", "cancel inv"}));
  // Every owner hears that the run ended, so what it kept for the run (staged captures) goes with it.
  std::set<std::string> everyOwner;
  for (const Owner name : foundation::allCases<Owner>()) everyOwner.insert(std::string(foundation::caseName(name)) + " inv");
  EXPECT_EQ(under.log.ended, everyOwner);
}

TEST(ConnectedBrowserServiceTeardown, ReleasesThePageObjectsFirstThenClosesTheBrokerConnection) {
  ServiceUnderTest under;
  ASSERT_TRUE(under.execute("browser.instances.list", JsonObject{}));
  EXPECT_FALSE(under.broker.clientClosed());
  under.log.events.clear();
  under.service->tearDown();
  under.service->tearDown();  // once only
  std::vector<std::string> expected{"tearDown pageActionDispatch", "tearDown dialogs", "tearDown developerLogs"};
  for (const Owner name : foundation::allCases<Owner>()) {
    if (name != Owner::pageActionDispatch && name != Owner::dialogs && name != Owner::developerLogs) {
      expected.push_back("tearDown " + std::string(foundation::caseName(name)));
    }
  }
  expected.push_back("tearDown waits");
  EXPECT_EQ(under.log.events, expected);
  EXPECT_TRUE(under.service->connectionCache().connections().empty());
  EXPECT_TRUE(foundation::testing::eventually([&] { return under.broker.clientClosed(); }));
}

TEST(ConnectedBrowserServiceTeardown, AServiceWithoutSubsystemsFailsTheirCallsAsUnavailable) {
  testing::AnsweringBroker broker([](const BrokerRequest&) -> testing::BrokerAnswer { return testing::listingOf({}); });
  BrowserServiceConfiguration configuration;
  configuration.broker = broker.clientSettings();
  ConnectedBrowserService service(std::move(configuration), BrowserServiceSubsystems{});
  auto invocation = page_state_testing::newInvocationContext();
  const BrowserProgramJSONValue empty(JsonObject{});
  for (const std::string_view method : {"browser.tabs.new", "browser.page.click", "browser.connection.inspect"}) {
    EXPECT_EQ(service.executeCall(method, empty, *invocation, nullptr, nullptr, nullptr),
              std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(method))));
  }
  EXPECT_EQ(service.makeApprovalRequest("browser.page.click", empty, "r", *invocation),
            std::unexpected(BrowserProgramFailure::browserMethodUnavailable("browser.page.click")));
  // What the service answers itself works without them, its deferred waits included.
  EXPECT_EQ(service.deferBrowserCall("browser.page.waitForURL", empty, "r", *invocation),
            std::unexpected(BrowserProgramFailure::workerProtocolViolation("navigation wait arguments invalid")));
  EXPECT_TRUE(service.executeCall("browser.instances.list", empty, *invocation, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace browser_provider
