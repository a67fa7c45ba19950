// The waiter's judgement of the events a tab reports, against the scripted broker on a real socket.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "browser_provider/page_waiters/downloads/browser_download_waiter.hpp"
#include "browser_provider/page_waiters/downloads/testing/scripted_download_broker.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::ScriptedDownloadBroker;
using DownloadKind = BrowserDownloadFailureKind;

constexpr auto kCreated = CorvaneZurireviDownloadEventName::created;
constexpr auto kChanged = CorvaneZurireviDownloadEventName::changed;

std::unique_ptr<CorvaneZurireviBrowserDownloadWaiter> preparedObservationWaiter(
    ScriptedDownloadBroker& broker, std::chrono::milliseconds timeout = std::chrono::milliseconds(5'000)) {
  auto waiter = broker.makeWaiter(timeout);
  EXPECT_TRUE(waiter->prepare());
  broker.forgetSteps();
  return waiter;
}

// The params of every Fetch.continueResponse, in order.
std::vector<JsonObject> continuations(const ScriptedDownloadBroker& broker) {
  std::vector<JsonObject> params;
  for (const auto& command : broker.commands()) {
    if (command.method == "Fetch.continueResponse") params.push_back(command.params);
  }
  return params;
}

// One poll: still pending without `failure` (then the waiter is cancelled), else ended with it.
void expectPollEnds(CorvaneZurireviBrowserDownloadWaiter& waiter, std::string_view name,
                    const std::optional<BrowserProgramFailure>& failure) {
  const auto result = waiter.poll();
  if (!failure) {
    EXPECT_FALSE(result.has_value()) << name;
    waiter.cancel();
    return;
  }
  ASSERT_TRUE(result) << name;
  EXPECT_EQ(*result, std::unexpected(*failure)) << name;
}

void queuePaused(ScriptedDownloadBroker& broker, std::string requestID, std::string url, std::int64_t status,
                 const std::vector<std::pair<std::string, std::string>>& headers, std::string frameID = "main") {
  broker.queueDebuggerEvent("Fetch.requestPaused",
                            testing::pausedResponse(std::move(requestID), std::move(url), status, headers, frameID));
}

TEST(DownloadObservation, ARedirectChainIsFollowedToTheDownloadAndVerifiedOnARealFile) {
  foundation::testing::TemporaryDirectory downloads;
  const auto file = downloads.path() / "final.zip";
  std::ofstream(file) << "PK\x03\x04x";
  ScriptedDownloadBroker broker;
  auto waiter = preparedObservationWaiter(broker);

  // Another download the page starts before the response is judged is not this wait's.
  broker.queueDownloadEvent(kCreated, testing::downloadItem(40, "https://docs.test/other.bin", "in_progress"));
  queuePaused(broker, "r-child", "https://ads.test/frame", 200, {{"Content-Disposition", "attachment"}}, "child");
  queuePaused(broker, "r-1", "https://docs.test/get", 302, {{"Location", "/files/b#part"}});
  ASSERT_FALSE(waiter->poll().has_value());
  queuePaused(broker, "r-stray", "https://docs.test/stray", 200, {{"Content-Type", "application/zip"}});
  queuePaused(broker, "r-2", "https://docs.test/files/b", 307, {{"location", "https://other.test/final.zip"}});
  queuePaused(broker, "r-3", "https://other.test/final.zip", 200, {{"Content-Type", "application/zip"}});
  // Once the download is known, every other response goes on untouched, whatever it holds.
  broker.queueDebuggerEvent("Fetch.requestPaused", JsonObject{{"requestId", "r-late"}, {"responseStatusCode", 99}});
  ASSERT_FALSE(waiter->poll().has_value());
  EXPECT_EQ(continuations(broker), (std::vector<JsonObject>{{{"requestId", "r-child"}},
                                                            {{"requestId", "r-1"}},
                                                            {{"requestId", "r-stray"}},
                                                            {{"requestId", "r-2"}},
                                                            {{"requestId", "r-3"}},
                                                            {{"requestId", "r-late"}}}));

  JsonObject created = testing::downloadItem(41, "https://docs.test/get", "in_progress", file.string(), false);
  created.emplace("finalUrl", "https://other.test/final.zip");
  broker.queueDownloadEvent(kCreated, created);
  // The first download of the URL is the one; another of the same URL is not.
  broker.queueDownloadEvent(kCreated, testing::downloadItem(42, "https://other.test/final.zip", "complete"));
  broker.queueDownloadEvent(kChanged, testing::stateChange(40, "complete"));
  broker.queueDownloadEvent(kChanged, JsonObject{{"id", 41}, {"filename", JsonObject{{"current", file.string()}}}});
  ASSERT_FALSE(waiter->poll().has_value());
  EXPECT_EQ(broker.count("downloads.search"), 0U);

  JsonObject found = testing::downloadItem(41, "https://docs.test/get", "complete", file.string(), true);
  found.emplace("finalUrl", "https://other.test/final.zip");
  found.emplace("mime", "application/zip");
  broker.answerSearch(foundation::JsonArray{found});
  broker.queueDownloadEvent(kChanged, testing::stateChange(41, "complete"));
  const auto result = waiter->poll();
  ASSERT_TRUE(result);
  ASSERT_TRUE(*result) << result->error().code();
  const BrowserProgramJSONValue& item = **result;
  EXPECT_EQ(*item.find("state"), Json("complete"));
  EXPECT_EQ(*item.find("exists"), Json(true));
  EXPECT_EQ(*item.find("downloadId"), Json(41));
  EXPECT_EQ(*item.find("contentTrust"), Json("untrustedBrowserContent"));
  EXPECT_EQ(*item.find("mime"), Json("application/zip"));
  const std::string* filename = item.find("filename")->ifString();
  ASSERT_NE(filename, nullptr);
  std::ifstream saved(*filename);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "PK\x03\x04x");

  const auto searches = broker.requests();
  const auto search = std::ranges::find_if(searches, [](const BrokerRequest& request) {
    const std::string* nameSpace = foundation::findString(request.arguments, "namespace");
    return nameSpace != nullptr && *nameSpace == "downloads";
  });
  ASSERT_NE(search, searches.end());
  EXPECT_EQ(search->arguments.at("arguments"), Json(foundation::JsonArray{JsonObject{{"id", 41}}}));
  EXPECT_EQ(broker.count("Fetch.disable"), 1U);
  EXPECT_EQ(broker.count("debugger.lease.release"), 1U);
  EXPECT_EQ(broker.count("connection.invalidate"), 0U);
}

TEST(DownloadObservation, TheSourceDocumentMustStayUntilTheDownloadIsLetThrough) {
  const auto navigated = [](std::string frameID, std::string loaderID, std::string url) {
    return JsonObject{{"frame", JsonObject{{"id", std::move(frameID)},
                                           {"loaderId", std::move(loaderID)},
                                           {"url", std::move(url)},
                                           {"securityOrigin", "https://docs.test"}}}};
  };
  const struct {
    std::string_view name;
    std::function<void(ScriptedDownloadBroker&)> before;
    bool changed;
  } cases[] = {
      {"child frame navigates",
       [&](auto& b) { b.queueDebuggerEvent("Page.frameNavigated", navigated("child", "l-9", "https://x.test/")); },
       false},
      {"same document again",
       [&](auto& b) {
         b.queueDebuggerEvent("Page.frameNavigated", navigated("main", "loader-1", "https://docs.test/page"));
       },
       false},
      {"new loader",
       [&](auto& b) {
         b.queueDebuggerEvent("Page.frameNavigated", navigated("main", "loader-2", "https://docs.test/page"));
       },
       true},
      {"fragment change",
       [](auto& b) {
         b.queueDebuggerEvent("Page.navigatedWithinDocument",
                              JsonObject{{"frameId", "main"}, {"url", "https://docs.test/page#two"}});
       },
       true},
      {"another session's navigation",
       [&](auto& b) {
         b.queueDebuggerEvent("Page.frameNavigated", navigated("main", "loader-2", "https://x.test/"), "child-session");
       },
       false},
      {"a page response loads a new document",
       [&](auto& b) {
         queuePaused(b, "r-page", "https://docs.test/next", 200, {{"Content-Type", "text/html; charset=utf-8"}});
         b.queueDebuggerEvent("Page.frameNavigated", navigated("main", "loader-3", "https://docs.test/next"));
       },
       true},
      {"another method", [](auto& b) { b.queueDebuggerEvent("Page.loadEventFired", JsonObject{}); }, false},
  };
  for (const auto& rule : cases) {
    ScriptedDownloadBroker broker;
    auto waiter = preparedObservationWaiter(broker);
    rule.before(broker);
    queuePaused(broker, "r-dl", "https://docs.test/get", 200, {{"Content-Disposition", "attachment; filename=a"}});
    const auto result = waiter->poll();
    if (rule.changed) {
      ASSERT_TRUE(result) << rule.name;
      EXPECT_EQ(*result,
                std::unexpected(testing::downloadWaiterFailure(
                    DownloadKind::sourceDocumentChanged, "source-document-event-observed-before-response-continuation")))
          << rule.name;
      // The response the waiter took charge of is aborted, never left paused.
      const auto commands = broker.commands();
      const auto aborted = std::ranges::find(commands, "Fetch.failRequest", &testing::ScriptedDevToolsCommand::method);
      ASSERT_NE(aborted, commands.end()) << rule.name;
      EXPECT_EQ(aborted->params, (JsonObject{{"requestId", "r-dl"}, {"errorReason", "Aborted"}}));
    } else {
      EXPECT_FALSE(result.has_value()) << rule.name;
      EXPECT_EQ(continuations(broker).back(), (JsonObject{{"requestId", "r-dl"}})) << rule.name;
      waiter->cancel();
    }
  }
}

TEST(DownloadObservation, InvalidPausedResponsesAndRedirectsEndTheWait) {
  const auto redirects = [](std::size_t count) {
    return [count](ScriptedDownloadBroker& b) {
      for (std::size_t hop = 0; hop < count; ++hop) {
        queuePaused(b, "r-" + std::to_string(hop), "https://docs.test/" + std::to_string(hop), 302,
                    {{"Location", "/" + std::to_string(hop + 1)}});
      }
    };
  };
  const auto redirectTo = [](std::int64_t status, std::string location) {
    return [status, location](ScriptedDownloadBroker& b) {
      queuePaused(b, "r-1", "https://docs.test/a", status, {{"Location", location}});
    };
  };
  const auto paused = [](JsonObject params) {
    return [params](ScriptedDownloadBroker& b) { b.queueDebuggerEvent("Fetch.requestPaused", params); };
  };
  const auto changedParams = [](std::string_view name, Json value) {
    JsonObject params = testing::pausedResponse("r-x", "https://docs.test/get", 200, {});
    if (value.isNull()) {
      params.erase(std::string(name));
    } else {
      params.insert_or_assign(std::string(name), std::move(value));
    }
    return params;
  };
  const struct {
    std::string_view name;
    std::function<void(ScriptedDownloadBroker&)> events;
    std::optional<std::string_view> evidence;
    DownloadKind kind = DownloadKind::responseInterceptionInvalid;
  } cases[] = {
      {"twenty redirects", redirects(20), std::nullopt},
      {"twenty-one redirects", redirects(21), "download-redirect-invalid-cycle-or-hop-limit"},
      {"redirect to itself", redirectTo(301, "https://docs.test/a#x"), "download-redirect-invalid-cycle-or-hop-limit"},
      {"redirect back",
       [](auto& b) {
         queuePaused(b, "r-1", "https://docs.test/a", 302, {{"Location", "/b"}});
         queuePaused(b, "r-2", "https://docs.test/b", 302, {{"Location", "/a"}});
       },
       "download-redirect-invalid-cycle-or-hop-limit"},
      {"redirect to a file", redirectTo(302, "file:///x"), "download-redirect-invalid-cycle-or-hop-limit"},
      {"unresolvable location", redirectTo(303, "/a b"), "download-redirect-location-invalid"},
      {"redirect after the document changed",
       [](auto& b) {
         b.queueDebuggerEvent("Page.navigatedWithinDocument",
                              JsonObject{{"frameId", "main"}, {"url", "https://docs.test/page#2"}});
         queuePaused(b, "r-1", "https://docs.test/a", 302, {{"Location", "/b"}});
       },
       "source-document-changed-before-download-redirect", DownloadKind::sourceDocumentChanged},
      {"two locations",
       [](auto& b) {
         queuePaused(b, "r-1", "https://docs.test/a", 302, {{"Location", "/b"}, {"LOCATION", "/c"}});
       },
       "response-location-header-ambiguous"},
      {"a 302 without location is a plain response",
       [](auto& b) {
         queuePaused(b, "r-1", "https://docs.test/a", 302, {{"Content-Type", "text/html"}});
       },
       std::nullopt},
      {"status 99", paused(changedParams("responseStatusCode", 99)), "Fetch.requestPaused-response-invalid"},
      {"status 600", paused(changedParams("responseStatusCode", 600)), "Fetch.requestPaused-response-invalid"},
      {"an image", paused(changedParams("resourceType", "Image")), "Fetch.requestPaused-response-invalid"},
      {"no request id", paused(changedParams("requestId", nullptr)), "Fetch.requestPaused-response-invalid"},
      {"file request", paused(changedParams("request", JsonObject{{"url", "file:///x"}})),
       "Fetch.requestPaused-response-invalid"},
      {"headers no array", paused(changedParams("responseHeaders", "x")), "Fetch.requestPaused-response-invalid"},
      {"navigation without a frame",
       [](auto& b) {
         b.queueDebuggerEvent("Page.frameNavigated", JsonObject{{"frame", "main"}});
       },
       "Page.frameNavigated-invalid"},
      {"same-document navigation without a URL",
       [](auto& b) {
         b.queueDebuggerEvent("Page.navigatedWithinDocument", JsonObject{{"frameId", "main"}});
       },
       "Page.navigatedWithinDocument-invalid"},
  };
  for (const auto& rule : cases) {
    ScriptedDownloadBroker broker;
    auto waiter = preparedObservationWaiter(broker);
    rule.events(broker);
    expectPollEnds(*waiter, rule.name,
                   rule.evidence ? std::optional(testing::downloadWaiterFailure(rule.kind, std::string(*rule.evidence)))
                                 : std::nullopt);
    EXPECT_EQ(broker.count("debugger.lease.release"), 1U) << rule.name;
  }
}

TEST(DownloadObservation, ResponsesLetThroughAfterTheDownloadStillNeedARequestID) {
  ScriptedDownloadBroker broker;
  auto waiter = preparedObservationWaiter(broker);
  queuePaused(broker, "r-dl", "https://docs.test/report.pdf", 200, {{"Content-Type", "application/pdf"}});
  ASSERT_FALSE(waiter->poll().has_value());
  broker.queueDebuggerEvent("Fetch.requestPaused", JsonObject{{"requestId", 5}});
  const auto result = waiter->poll();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, std::unexpected(testing::downloadWaiterFailure(DownloadKind::responseInterceptionInvalid,
                                                                    "Fetch.requestPaused-requestId-invalid", true)));
}

TEST(DownloadObservation, TheBrowserInterruptingTheDownloadEndsTheWait) {
  const struct {
    std::string_view name;
    std::vector<std::pair<CorvaneZurireviDownloadEventName, Json>> events;
    std::string evidence;
  } cases[] = {
      {"created interrupted",
       {{kCreated, testing::downloadItem(41, "https://docs.test/get", "interrupted")}},
       "download-created-interrupted"},
      {"error text",
       {{kCreated, testing::downloadItem(41, "https://docs.test/get", "in_progress")},
        {kChanged, JsonObject{{"id", 41},
                              {"state", JsonObject{{"current", "interrupted"}, {"previous", "in_progress"}}},
                              {"error", JsonObject{{"current", "NETWORK_FAILED"}}}}}},
       "NETWORK_FAILED"},
      {"no error text",
       {{kCreated, testing::downloadItem(41, "https://docs.test/get", "in_progress")},
        {kChanged, testing::stateChange(41, "interrupted")}},
       "download-interrupted"},
  };
  for (const auto& rule : cases) {
    ScriptedDownloadBroker broker;
    auto waiter = preparedObservationWaiter(broker);
    queuePaused(broker, "r-dl", "https://docs.test/get", 200, {{"Content-Disposition", "attachment"}});
    for (const auto& [name, payload] : rule.events) broker.queueDownloadEvent(name, payload);
    const auto result = waiter->poll();
    ASSERT_TRUE(result) << rule.name;
    EXPECT_EQ(*result, std::unexpected(testing::downloadWaiterFailure(DownloadKind::interrupted, rule.evidence, true, 41)))
        << rule.name;
  }
}

TEST(DownloadObservation, ChangeRecordsAreCheckedForEveryDownload) {
  const struct {
    std::string_view name;
    Json change;
    std::optional<std::string_view> evidence;
  } cases[] = {
      {"id 0 of another download", JsonObject{{"id", 0}}, "downloads.onChanged-identity-invalid"},
      {"no id", JsonObject{{"state", JsonObject{{"current", "complete"}}}}, "downloads.onChanged-identity-invalid"},
      {"another download", testing::stateChange(40, "complete"), std::nullopt},
      {"no state", JsonObject{{"id", 41}, {"totalBytes", JsonObject{{"current", 9}}}}, std::nullopt},
      {"in progress", testing::stateChange(41, "in_progress", "interrupted"), std::nullopt},
      {"third member",
       JsonObject{{"id", 41}, {"state", JsonObject{{"current", "complete"}, {"previous", "x"}, {"next", "y"}}}},
       "downloads.onChanged-state-invalid"},
      {"previous alone", JsonObject{{"id", 41}, {"state", JsonObject{{"previous", "in_progress"}}}},
       "downloads.onChanged-state-invalid"},
      {"unknown state", testing::stateChange(41, "paused"), "downloads.onChanged-state-unsupported"},
  };
  for (const auto& rule : cases) {
    ScriptedDownloadBroker broker;
    auto waiter = preparedObservationWaiter(broker);
    queuePaused(broker, "r-dl", "https://docs.test/get", 200, {{"Content-Disposition", "attachment"}});
    broker.queueDownloadEvent(kCreated, testing::downloadItem(41, "https://docs.test/get", "in_progress"));
    broker.queueDownloadEvent(kChanged, rule.change);
    expectPollEnds(*waiter, rule.name,
                   rule.evidence ? std::optional(testing::downloadWaiterFailure(DownloadKind::downloadEventInvalid,
                                                                                std::string(*rule.evidence), true, 41))
                                 : std::nullopt);
  }
}

TEST(DownloadObservation, ACompletedDownloadIsReportedOnlyWhenTheSearchConfirmsIt) {
  const auto searched = [](std::function<void(JsonObject&)> change) {
    JsonObject item = testing::downloadItem(41, "https://docs.test/get", "complete", "/tmp/get.bin", true);
    change(item);
    return Json(foundation::JsonArray{item});
  };
  const struct {
    std::string_view name;
    Json search;
    std::string evidence;
  } cases[] = {
      {"empty", foundation::JsonArray{}, "downloads.search-did-not-return-one-item"},
      {"two",
       foundation::JsonArray{testing::downloadItem(41, "https://docs.test/get", "complete", "/tmp/a", true),
                             testing::downloadItem(41, "https://docs.test/get", "complete", "/tmp/a", true)},
       "downloads.search-did-not-return-one-item"},
      {"object", testing::downloadItem(41, "https://docs.test/get", "complete", "/tmp/a", true),
       "downloads.search-did-not-return-one-item"},
      {"gone", searched([](JsonObject& i) { i.insert_or_assign("exists", false); }),
       "downloads.search-terminal-item-mismatch"},
      {"unnamed", searched([](JsonObject& i) { i.insert_or_assign("filename", ""); }),
       "downloads.search-terminal-item-mismatch"},
      {"in progress", searched([](JsonObject& i) { i.insert_or_assign("state", "in_progress"); }),
       "downloads.search-terminal-item-mismatch"},
      {"another id", searched([](JsonObject& i) { i.insert_or_assign("id", 42); }),
       "downloads.search-terminal-item-mismatch"},
      {"another URL", searched([](JsonObject& i) { i.insert_or_assign("url", "https://docs.test/else"); }),
       "downloads.search-terminal-item-mismatch"},
      // Where the download ended, not where it began, must be the response let through.
      {"redirected elsewhere",
       searched([](JsonObject& i) { i.insert_or_assign("finalUrl", "https://docs.test/else"); }),
       "downloads.search-terminal-item-mismatch"},
      {"invalid item", searched([](JsonObject& i) { i.insert_or_assign("totalBytes", -2); }),
       "downloads.DownloadItem-invalid"},
  };
  for (const auto& rule : cases) {
    ScriptedDownloadBroker broker;
    auto waiter = preparedObservationWaiter(broker);
    queuePaused(broker, "r-dl", "https://docs.test/get", 200, {{"Content-Disposition", "attachment"}});
    // Already complete when created: verified on the first drain after the response went on.
    broker.queueDownloadEvent(kCreated, testing::downloadItem(41, "https://docs.test/get", "complete", "/tmp/a", true));
    broker.answerSearch(rule.search);
    const auto result = waiter->poll();
    ASSERT_TRUE(result) << rule.name;
    const DownloadKind kind =
        rule.evidence.starts_with("downloads.search") ? DownloadKind::completionVerificationFailed : DownloadKind::downloadEventInvalid;
    EXPECT_EQ(*result, std::unexpected(testing::downloadWaiterFailure(kind, rule.evidence, true, 41))) << rule.name;
  }
}

TEST(DownloadObservation, CreatedEventsBeforeTheResponseIsJudgedAreDropped) {
  ScriptedDownloadBroker broker;
  auto waiter = preparedObservationWaiter(broker, std::chrono::milliseconds(400));
  broker.queueDownloadEvent(kCreated, testing::downloadItem(41, "https://docs.test/get", "in_progress"));
  ASSERT_FALSE(waiter->poll().has_value());
  queuePaused(broker, "r-dl", "https://docs.test/get", 200, {{"Content-Disposition", "attachment"}});
  broker.queueDownloadEvent(kChanged, testing::stateChange(41, "complete"));
  const auto result = testing::pollUntilResult(*waiter);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, std::unexpected(testing::downloadWaiterFailure(
                         DownloadKind::timedOutAfterStart, "download-terminal-event-not-observed-before-timeout", true)));
  EXPECT_EQ(broker.count("downloads.search"), 0U);
  for (const auto* release : {"Fetch.disable", "debugger.unsubscribe", "debugger.lease.release"}) {
    EXPECT_EQ(broker.count(release), 1U) << release;
  }
  EXPECT_EQ(broker.count("downloads.unsubscribe"), 2U);
}

}  // namespace
}  // namespace browser_provider
