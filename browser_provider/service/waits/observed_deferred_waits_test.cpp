#include "browser_provider/service/waits/observed_deferred_waits.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/scripted_observed_tab.hpp"
#include "browser_provider/service/testing/answering_broker.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "browser_provider/service/waits/deferred_wait_requests.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using testing::SingleConnection;

const BrowserPageTarget kWaitTab{"instance-1", "connection-1", testing::kObservedTabID};

BrowserProgramInvocationContext invocationNamed(std::string id) {
  return BrowserProgramInvocationContext(std::move(id), page_state_testing::pageStateToolCallContext());
}

Json tabTarget(std::int64_t tabID = testing::kObservedTabID, std::string connection = "connection-1") {
  return JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", std::move(connection)}, {"tabId", tabID}};
}

JsonObject waitArguments(JsonObject extra = {}, Json target = tabTarget()) {
  extra.emplace("target", std::move(target));
  return extra;
}

// The failure of `result`, or a failure saying there was none.
template <class Result>
Failure failureOf(const Result& result) {
  return result ? Failure::workerProtocolViolation("no failure") : result.error();
}

Failure waitViolation(std::string message) { return Failure::workerProtocolViolation(std::move(message)); }

// The page waiters' tab behind the deferred waits, and the invocation that waits.
struct PageWaitBed {
  testing::ScriptedObservedTab tab;
  SingleConnection connections{tab.connection(), tab.broker()};
  ObservedDeferredWaits waits{tab.broker()};
  BrowserProgramInvocationContext invocation = invocationNamed("invocation-1");
};

// Collects until something completes; nothing after `polls` rounds.
std::vector<BrowserProgramDeferredBrowserCompletion> collectSome(ObservedDeferredWaits& waits,
                                                                 std::string_view invocationID, int polls = 400) {
  for (int poll = 0; poll < polls; ++poll) {
    auto completions = waits.collectDeferredCompletions(invocationID);
    if (!completions.empty()) return completions;
  }
  return {};
}

// One quiet tab as a download waiter meets it: it is listed, its main frame reads, every command and
// subscription succeeds, and no event ever comes.
testing::BrokerAnswer quietDownloadTab(const BrokerRequest& request) {
  if (request.operation == "connection.call") {
    const std::string step = *foundation::findString(request.arguments, "namespace") + "." +
                             *foundation::findString(request.arguments, "method");
    const auto& arguments = *foundation::findMember(request.arguments, "arguments")->ifArray();
    if (step == "tabs.get") return Json(JsonObject{{"id", testing::kObservedTabID}, {"windowId", 1}});
    if (step == "debugger.sendCommand" && arguments.at(1) == Json("Page.getFrameTree")) {
      return Json(JsonObject{{"frameTree", JsonObject{{"frame", JsonObject{{"id", "main"},
                                                                            {"loaderId", "loader-1"},
                                                                            {"url", "https://docs.test/page"}}}}}});
    }
    return Json(JsonObject{});
  }
  if (request.operation == "debugger.subscribe") return Json(JsonObject{{"subscriptionId", "debugger-events"}});
  if (request.operation == "downloads.subscribe") {
    return Json(*foundation::findString(request.arguments, "event") + "-events");
  }
  if (request.operation == "connection.event.poll") return Json(false);
  return Json(nullptr);
}

TEST(DeferredWaitRequests, ArgumentsAreRefusedWithTheirMethodsMessages) {
  const std::string longURL(32'769, 'u');
  const struct {
    std::string_view method;
    Json arguments;
    Failure failure;
  } cases[] = {
      {"browser.page.waitForURL", JsonObject{}, waitViolation("navigation wait arguments invalid")},
      {"browser.page.waitForURL", JsonObject{{"url", "x"}}, waitViolation("navigation wait arguments invalid")},
      {"browser.page.waitForURL", Json(3), waitViolation("navigation wait arguments invalid")},
      {"browser.page.waitForURL", waitArguments({{"url", "x"}, {"timeoutMs", 120'001}}),
       waitViolation("navigation wait timeoutMs invalid")},
      {"browser.page.waitForURL", waitArguments({{"url", "x"}, {"timeoutMs", 1.5}}),
       waitViolation("navigation wait timeoutMs invalid")},
      {"browser.page.waitForURL", waitArguments({{"url", "x"}, {"timeoutMs", 0}}),
       waitViolation("navigation wait timeoutMs invalid")},
      {"browser.page.waitForURL", waitArguments({{"url", ""}}), waitViolation("page.waitForURL arguments invalid")},
      {"browser.page.waitForURL", waitArguments({{"url", longURL}}),
       waitViolation("page.waitForURL arguments invalid")},
      {"browser.page.waitForURL", waitArguments({{"url", 5}}), waitViolation("page.waitForURL arguments invalid")},
      {"browser.page.waitForURL", waitArguments({{"url", "x"}, {"state", "load"}}),
       waitViolation("page.waitForURL arguments invalid")},
      {"browser.page.waitForURL", waitArguments({{"url", "x"}, {"waitUntil", "networkidle"}}),
       waitViolation("page.waitForURL waitUntil invalid or unsupported")},
      {"browser.page.waitForURL", waitArguments({{"url", "x"}, {"waitUntil", 1}}),
       waitViolation("page.waitForURL waitUntil invalid or unsupported")},
      {"browser.page.waitForURL", waitArguments({{"url", "x"}}, tabTarget(0)),
       waitViolation("tabId must be a positive Chrome identifier")},
      {"browser.page.waitForLoadState", waitArguments({{"state", "networkidle"}}),
       waitViolation("page.waitForLoadState does not support networkidle")},
      {"browser.page.waitForLoadState", waitArguments({{"state", "commit"}}),
       waitViolation("page.waitForLoadState does not support networkidle")},
      {"browser.page.waitForLoadState", waitArguments({{"url", "x"}}),
       waitViolation("page.waitForLoadState arguments invalid")},
      {"browser.page.waitForLoadState", waitArguments({}, JsonObject{{"tabId", 7}}),
       waitViolation("browser.page.waitForLoadState target arguments invalid")},
      {"browser.page.reload", waitArguments(), Failure::browserMethodUnavailable("browser.page.reload")},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(&rule - std::begin(cases));
    EXPECT_EQ(failureOf(decodeNavigationWaitRequest(rule.method, rule.arguments)), rule.failure);
  }
  const struct {
    Json arguments;
    bool download;
    Failure failure;
  } tabCases[] = {
      {waitArguments({{"timeoutMs", 3'001}}), false,
       waitViolation("page.waitForFileChooser timeoutMs must be an integer from 1 to 3000")},
      {waitArguments({{"timeoutMs", 0}}), false,
       waitViolation("page.waitForFileChooser timeoutMs must be an integer from 1 to 3000")},
      {waitArguments({{"timeoutMs", "5"}}), false,
       waitViolation("page.waitForFileChooser timeoutMs must be an integer from 1 to 3000")},
      {waitArguments({{"multiple", true}}), false, waitViolation("page.waitForFileChooser arguments invalid")},
      {JsonObject{{"timeoutMs", 5}}, false, waitViolation("page.waitForFileChooser arguments invalid")},
      {waitArguments({}, tabTarget(7, "")), false, waitViolation("page.waitForFileChooser target arguments invalid")},
      {waitArguments({{"timeoutMs", 120'001}}), true,
       waitViolation("downloads.waitFor timeoutMs must be an integer from 1 to 120000")},
      {waitArguments({{"url", "x"}}), true, waitViolation("downloads.waitFor arguments invalid")},
  };
  for (const auto& rule : tabCases) {
    SCOPED_TRACE(&rule - std::begin(tabCases));
    EXPECT_EQ(failureOf(rule.download ? decodeDownloadWaitRequest(rule.arguments)
                                      : decodeFileChooserWaitRequest(rule.arguments)),
              rule.failure);
  }
}

TEST(DeferredWaitRequests, AbsentValuesTakeTheirDefaults) {
  EXPECT_EQ(decodeFileChooserWaitRequest(waitArguments()), (BrowserTabWaitRequest{kWaitTab, 3'000}));
  EXPECT_EQ(decodeFileChooserWaitRequest(waitArguments({{"timeoutMs", 3'000}})),
            (BrowserTabWaitRequest{kWaitTab, 3'000}));
  EXPECT_EQ(decodeDownloadWaitRequest(waitArguments()), (BrowserTabWaitRequest{kWaitTab, 3'000}));
  EXPECT_EQ(decodeDownloadWaitRequest(waitArguments({{"timeoutMs", std::uint64_t{120'000}}})),
            (BrowserTabWaitRequest{kWaitTab, 120'000}));

  const auto url = decodeNavigationWaitRequest("browser.page.waitForURL", waitArguments({{"url", "**/done"}}));
  ASSERT_TRUE(url.has_value()) << url.error().code();
  EXPECT_EQ(url->timeoutMilliseconds, 30'000);
  EXPECT_EQ(url->kind, BrowserNavigationWaitKind(BrowserNavigationURLWait{"**/done", std::nullopt}));
  const auto committed = decodeNavigationWaitRequest(
      "browser.page.waitForURL", waitArguments({{"url", std::string(32'768, 'u')}, {"waitUntil", "commit"}}));
  ASSERT_TRUE(committed.has_value());
  EXPECT_EQ(std::get<BrowserNavigationURLWait>(committed->kind).waitUntil, "commit");
  // A state that is not a string waits for "load".
  for (const Json& state : {Json(5), Json(nullptr)}) {
    const auto loaded =
        decodeNavigationWaitRequest("browser.page.waitForLoadState", waitArguments({{"state", state}}));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->kind, BrowserNavigationWaitKind(BrowserNavigationLoadStateWait{"load"}));
  }
  const auto absent = decodeNavigationWaitRequest("browser.page.waitForLoadState", waitArguments());
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(absent->kind, BrowserNavigationWaitKind(BrowserNavigationLoadStateWait{"load"}));
  EXPECT_EQ(absent->target, kWaitTab);
}

TEST(ObservedDeferredWaitsDownloads, OneWaiterPerConnectionWhateverInvocationHoldsIt) {
  testing::AnsweringBroker broker(quietDownloadTab);
  const auto client = broker.makeClient();
  SingleConnection connections(
      std::make_shared<CorvaneZurireviBrowserConnection>(testing::hostRecord("instance-1", "connection-1", 1), client),
      client);
  ObservedDeferredWaits waits(client);
  auto first = invocationNamed("invocation-1");
  auto second = invocationNamed("invocation-2");

  const auto before = std::chrono::steady_clock::now();
  const auto completion =
      waits.registerDeferredWait("browser.downloads.waitFor", waitArguments(), "request-1", first, connections);
  ASSERT_TRUE(completion.has_value()) << completion.error().code();
  // The default three seconds, and two more for the waiter to report its own time-out.
  EXPECT_GE(*completion, before + std::chrono::seconds(5));
  EXPECT_LE(*completion, std::chrono::steady_clock::now() + std::chrono::seconds(5));

  // Another tab of the same connection, from another invocation, is refused before anything is asked.
  const auto steps = broker.requests().size();
  EXPECT_EQ(failureOf(waits.registerDeferredWait("browser.downloads.waitFor", waitArguments({}, tabTarget(8)),
                                                 "request-2", second, connections)),
            Failure::browserDownloadFailed(BrowserDownloadFailureKind::alreadyPendingForConnection,
                                           "one-download-waiter-per-connection", tabTarget(8), false, std::nullopt));
  // On another connection the same request id is a duplicate in the download map only.
  EXPECT_EQ(failureOf(waits.registerDeferredWait("browser.downloads.waitFor",
                                                 waitArguments({}, tabTarget(7, "connection-2")), "request-1", first,
                                                 connections)),
            waitViolation("duplicate deferred browser request id"));
  EXPECT_EQ(broker.requests().size(), steps);
  EXPECT_EQ(connections.asked.size(), 1U);

  // The other invocation's end leaves the wait; its own end releases it without a failure.
  EXPECT_EQ(waits.cancelDeferredWaits("invocation-2"), std::nullopt);
  EXPECT_EQ(waits.pendingCount(), 1U);
  EXPECT_TRUE(waits.collectDeferredCompletions("invocation-1").empty());
  EXPECT_EQ(waits.cancelDeferredWaits("invocation-1"), std::nullopt);
  EXPECT_EQ(waits.pendingCount(), 0U);
  EXPECT_EQ(std::ranges::count(broker.operations(), "debugger.lease.release"), 1);

  // A connection that cannot be had stores nothing.
  connections.refusal = Failure::browserMethodUnavailable("connection gone");
  EXPECT_EQ(failureOf(waits.registerDeferredWait("browser.downloads.waitFor", waitArguments(), "request-3", first,
                                                 connections)),
            *connections.refusal);
  EXPECT_EQ(waits.pendingCount(), 0U);
}

TEST(ObservedDeferredWaitsPages, CompletionsComeInOrderAndAFoundChooserStaysActiveUntilTheRunEnds) {
  PageWaitBed bed;
  auto& [tab, connections, waits, invocation] = bed;

  // One request id may be pending once in each map.
  ASSERT_TRUE(waits.registerDeferredWait("browser.page.waitForFileChooser", waitArguments(), "request-1", invocation,
                                         connections));
  EXPECT_EQ(failureOf(waits.registerDeferredWait("browser.page.waitForFileChooser", waitArguments({}, tabTarget(8)),
                                                 "request-2", invocation, connections)),
            Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::alreadyPendingForConnection,
                                             "one-file-chooser-waiter-per-connection", tabTarget(8), false));
  ASSERT_TRUE(waits.registerDeferredWait("browser.page.waitForLoadState", waitArguments(), "request-1", invocation,
                                         connections));
  EXPECT_EQ(failureOf(waits.registerDeferredWait("browser.page.waitForURL", waitArguments({{"url", "x"}}), "request-1",
                                                 invocation, connections)),
            waitViolation("duplicate deferred browser request id"));

  // The page is loaded already: the load-state wait completes; the chooser wait goes on.
  auto completions = collectSome(waits, "invocation-1");
  ASSERT_EQ(completions.size(), 1U);
  EXPECT_EQ(completions[0].requestID, "request-1");
  ASSERT_TRUE(std::holds_alternative<BrowserProgramJSONValue>(completions[0].result));
  EXPECT_EQ(*foundation::findString(*std::get<BrowserProgramJSONValue>(completions[0].result).ifObject(), "status"),
            "succeeded");

  tab.queueEvent("Page.fileChooserOpened",
                 {{"frameId", "F1"}, {"backendNodeId", 42}, {"mode", "selectMultiple"}});
  completions = collectSome(waits, "invocation-1");
  ASSERT_EQ(completions.size(), 1U);
  ASSERT_TRUE(std::holds_alternative<BrowserProgramJSONValue>(completions[0].result));
  const auto& chooser = *std::get<BrowserProgramJSONValue>(completions[0].result).ifObject();
  const std::string identifier = *foundation::findString(chooser, "fileChooserId");
  EXPECT_EQ(chooser, (JsonObject{{"fileChooserId", identifier}, {"isMultiple", true}}));
  ASSERT_NE(waits.activeFileChooser(identifier), nullptr);
  EXPECT_EQ(waits.activeFileChooser(identifier)->backendDOMNodeID, 42);
  EXPECT_EQ(waits.pendingCount(), 0U);
  EXPECT_EQ(tab.count("debugger.lease.release"), 1U);  // the load-state waiter's

  // The end of the run gives the chooser's lease back.
  EXPECT_EQ(waits.cancelDeferredWaits("invocation-1"), std::nullopt);
  EXPECT_EQ(waits.activeFileChooser(identifier), nullptr);
  EXPECT_EQ(tab.count("debugger.lease.release"), 2U);
}

// A chooser the run found and never used gives its lease back at the run's end; a refused release is the
// upload's cleanup failure for the chooser's tab, and the chooser is gone all the same.
TEST(ObservedDeferredWaitsPages, AnUnusedChoosersRefusedReleaseIsItsUploadsCleanupFailure) {
  PageWaitBed bed;
  auto& [tab, connections, waits, invocation] = bed;
  ASSERT_TRUE(waits.registerDeferredWait("browser.page.waitForFileChooser", waitArguments(), "request-1", invocation,
                                         connections));
  tab.queueEvent("Page.fileChooserOpened", {{"frameId", "F1"}, {"backendNodeId", 42}, {"mode", "selectSingle"}});
  const auto completions = collectSome(waits, "invocation-1");
  ASSERT_EQ(completions.size(), 1U);
  ASSERT_TRUE(std::holds_alternative<BrowserProgramJSONValue>(completions[0].result));
  const std::string identifier = *foundation::findString(
      *std::get<BrowserProgramJSONValue>(completions[0].result).ifObject(), "fileChooserId");
  ASSERT_NE(waits.activeFileChooser(identifier), nullptr);

  const auto refused = Failure::zurireviAPIError("API_ERROR", "lease release refused");
  tab.fail("debugger.lease.release", refused);
  const auto failure = waits.cancelDeferredWaits("invocation-1");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->innermostFailure(),
            Failure::browserFileUploadFailed(BrowserFileUploadFailureKind::cleanupFailed, refused.code(), tabTarget(),
                                             false));
  EXPECT_EQ(waits.activeFileChooser(identifier), nullptr);
}

TEST(ObservedDeferredWaitsPages, FailedCleanupsOfTheRunFoldIntoOneUploadFailure) {
  PageWaitBed bed;
  auto& [tab, connections, waits, invocation] = bed;
  ASSERT_TRUE(waits.registerDeferredWait("browser.page.waitForFileChooser", waitArguments(), "request-1", invocation,
                                         connections));
  ASSERT_TRUE(waits.registerDeferredWait("browser.page.waitForURL", waitArguments({{"url", "**/never"}}), "request-2",
                                         invocation, connections));
  const auto refused = Failure::zurireviAPIError("API_ERROR", "lease release refused");
  tab.fail("debugger.lease.release", refused);

  const auto folded = waits.cancelDeferredWaits("invocation-1");
  ASSERT_TRUE(folded.has_value());
  ASSERT_EQ(folded->code(), "browserProgram.browserFileUploadFailed");
  const auto* payload = &folded->payloadAs<FileUploadFailurePayload>();
  EXPECT_EQ(payload->kind, BrowserFileUploadFailureKind::cleanupFailed);
  EXPECT_EQ(payload->target, Json(nullptr));
  EXPECT_TRUE(payload->evidence.starts_with("browserProgram.browserFileUploadFailed; ")) << payload->evidence;
  EXPECT_EQ(waits.pendingCount(), 0U);
}

// Time spent in a user's form moves the deadlines of the invocation's pending waits of every kind later;
// an interval that is not finite and positive, or another invocation's, leaves them to time out.
TEST(ObservedDeferredWaitsPages, AnInvocationsUserTimeMovesItsWaitersDeadlinesLater) {
  const double kNotANumber = std::numeric_limits<double>::quiet_NaN();
  const double kInfinite = std::numeric_limits<double>::infinity();
  const struct {
    std::string_view name;
    std::string extendedInvocation;
    double seconds;
    std::size_t timedOut;
  } cases[] = {
      {"extended", "invocation-1", 5.0, 0},
      {"other invocation", "invocation-2", 5.0, 3},
      {"zero", "invocation-1", 0.0, 3},
      {"negative", "invocation-1", -5.0, 3},
      {"not a number", "invocation-1", kNotANumber, 3},
      {"infinite", "invocation-1", kInfinite, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageWaitBed bed;
    auto& [tab, connections, waits, invocation] = bed;
    // Room for a loaded machine to set the three waits up within their own time.
    const JsonObject shortWait{{"timeoutMs", 1'000}};
    const auto registered = [&](std::string_view method, const JsonObject& arguments, std::string_view request) {
      const auto deadline = waits.registerDeferredWait(method, waitArguments(arguments), request, invocation, connections);
      EXPECT_TRUE(deadline.has_value()) << method << ": " << (deadline ? "" : deadline.error().code());
      return deadline.has_value();
    };
    ASSERT_TRUE(registered("browser.page.waitForFileChooser", shortWait, "request-1"));
    ASSERT_TRUE(registered("browser.downloads.waitFor", shortWait, "request-2"));
    JsonObject urlWait = shortWait;
    urlWait.emplace("url", "**/never");
    ASSERT_TRUE(registered("browser.page.waitForURL", urlWait, "request-3"));

    waits.extendDeferredWaitDeadlines(c.extendedInvocation, std::chrono::duration<double>(c.seconds));
    std::vector<BrowserProgramDeferredBrowserCompletion> completed;
    // Those left to time out are collected as they do; the extended ones are watched past the time the
    // others took, well short of their own moved deadline.
    const auto watched = c.timedOut == 0 ? std::chrono::milliseconds(1'500) : std::chrono::milliseconds(30'000);
    for (const auto until = std::chrono::steady_clock::now() + watched;
         std::chrono::steady_clock::now() < until && (c.timedOut == 0 || completed.size() < c.timedOut);) {
      for (auto& completion : waits.collectDeferredCompletions("invocation-1")) completed.push_back(completion);
    }
    EXPECT_EQ(completed.size(), c.timedOut);
    for (const auto& completion : completed) {
      EXPECT_TRUE(std::holds_alternative<Failure>(completion.result)) << completion.requestID;
    }
    EXPECT_EQ(waits.pendingCount(), 3 - c.timedOut);
    EXPECT_EQ(waits.cancelDeferredWaits("invocation-1"), std::nullopt);
  }
}

}  // namespace
}  // namespace browser_provider
