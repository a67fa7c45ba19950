#include "browser_provider/page_waiters/file_chooser/browser_file_chooser_waiter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/persistent_observers/tab_observation/testing/poll_until_result.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/scripted_observed_tab.hpp"
#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::ScriptedObservedTab;
using ChooserWaiter = CorvaneZurireviBrowserFileChooserWaiter;
using UploadKind = BrowserFileUploadFailureKind;

const BrowserPageTarget kChooserTarget{"instance-1", "connection-1", testing::kObservedTabID};
const BrowserPageMainFrame kStartDocument{"F1", "L1", "https://a.test/page"};

ChooserWaiter chooserWaiter(const ScriptedObservedTab& tab, std::int64_t timeoutMilliseconds = 3'000) {
  return ChooserWaiter("request-2", "invocation-2", kChooserTarget, timeoutMilliseconds, tab.connection(),
                       tab.broker());
}

std::optional<ChooserWaiter::Result> pollChooser(ChooserWaiter& waiter, int polls = 400) {
  for (int poll = 0; poll < polls; ++poll) {
    if (auto result = waiter.poll()) return result;
  }
  return std::nullopt;
}

BrowserProgramFailure uploadFailed(UploadKind kind, std::string evidence) {
  return BrowserProgramFailure::browserFileUploadFailed(kind, std::move(evidence), kChooserTarget.jsonValue(), false);
}

JsonObject chooserOpened(Json backendNodeID = 42, Json mode = "selectSingle", std::string frameID = "F1") {
  return {{"frameId", std::move(frameID)}, {"backendNodeId", std::move(backendNodeID)}, {"mode", std::move(mode)}};
}

// Interception turned on once and off once, the subscription ended, and the lease released or kept.
void expectReleased(ScriptedObservedTab& tab, bool leaseReleased) {
  EXPECT_EQ(tab.argumentsOf("sendCommand Page.setInterceptFileChooserDialog"),
            (std::vector<Json>{JsonObject{{"enabled", true}}, JsonObject{{"enabled", false}}}));
  EXPECT_EQ(tab.count("debugger.subscribe"), 1U);
  EXPECT_EQ(tab.count("debugger.unsubscribe"), 1U);
  EXPECT_EQ(tab.count("debugger.lease.acquire"), 1U);
  EXPECT_EQ(tab.count("debugger.lease.release"), leaseReleased ? 1U : 0U);
}

TEST(BrowserFileChooserWaiter, OpenedChooserBecomesABindingThatKeepsTheLease) {
  for (const bool multiple : {false, true}) {
    ScriptedObservedTab tab;
    auto waiter = chooserWaiter(tab);
    ASSERT_TRUE(waiter.prepare().has_value());
    EXPECT_FALSE(waiter.poll().has_value());
    // The same document announced again, and a child frame's navigation, change nothing.
    tab.queueEvent("Page.frameNavigated",
                   {{"frame", JsonObject{{"id", "F1"}, {"loaderId", "L1"}, {"url", kStartDocument.url}}}});
    tab.queueEvent("Page.frameNavigated",
                   {{"frame", JsonObject{{"id", "F2"}, {"loaderId", "L9"}, {"url", "https://b.test/"},
                                         {"parentId", "F1"}}}});
    tab.queueEvent("Page.navigatedWithinDocument", {{"frameId", "F2"}, {"url", "https://b.test/#x"}});
    tab.queueEvent("Page.fileChooserOpened", chooserOpened(42, multiple ? "selectMultiple" : "selectSingle"));
    auto result = pollChooser(waiter);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->has_value()) << result->error().code();
    const BrowserFileChooserBinding& binding = **result;
    EXPECT_TRUE(foundation::Uuid::isLowercaseText(binding.identifier)) << binding.identifier;
    EXPECT_EQ(binding, (BrowserFileChooserBinding{binding.identifier, "invocation-2", kChooserTarget, kStartDocument,
                                                  42, multiple}));
    expectReleased(tab, false);
    EXPECT_FALSE(waiter.poll().has_value());
    // The lease is the binding's now: cancelling the finished waiter leaves it.
    EXPECT_TRUE(waiter.cancel().empty());
    EXPECT_EQ(tab.count("debugger.lease.release"), 0U);
    EXPECT_EQ(tab.requestNames().front(), "tabs.query");
    EXPECT_EQ(tab.count("sendCommand Page.enable"), 1U);
  }
}

TEST(BrowserFileChooserWaiter, ChangedDocumentOrABadChooserEndsTheWait) {
  const struct {
    std::string_view name;
    std::vector<std::pair<std::string, JsonObject>> events;
    bool hasChildSession;
    BrowserProgramFailure failure;
  } cases[] = {
      {"same-document change first",
       {{"Page.navigatedWithinDocument", {{"frameId", "F1"}, {"url", "https://a.test/page#next"}}},
        {"Page.fileChooserOpened", chooserOpened()}},
       false,
       uploadFailed(UploadKind::sourceDocumentChanged, "source-document-changed-before-file-chooser")},
      {"new document first",
       {{"Page.frameNavigated", {{"frame", JsonObject{{"id", "F1"}, {"loaderId", "L2"}, {"url", kStartDocument.url}}}}},
        {"Page.fileChooserOpened", chooserOpened()}},
       false,
       uploadFailed(UploadKind::sourceDocumentChanged, "source-document-changed-before-file-chooser")},
      {"out-of-process frame", {{"Page.fileChooserOpened", chooserOpened()}}, true,
       uploadFailed(UploadKind::chooserEventInvalid, "out-of-process-frame-file-chooser-unsupported")},
      {"child frame in process", {{"Page.fileChooserOpened", chooserOpened(42, "selectSingle", "F2")}}, false,
       uploadFailed(UploadKind::chooserEventInvalid, "Page.fileChooserOpened-invalid")},
      {"node id 0", {{"Page.fileChooserOpened", chooserOpened(0)}}, false,
       uploadFailed(UploadKind::chooserEventInvalid, "Page.fileChooserOpened-invalid")},
      {"node id above 32 bits", {{"Page.fileChooserOpened", chooserOpened(2'147'483'648)}}, false,
       uploadFailed(UploadKind::chooserEventInvalid, "Page.fileChooserOpened-invalid")},
      {"node id a number", {{"Page.fileChooserOpened", chooserOpened(4.0)}}, false,
       uploadFailed(UploadKind::chooserEventInvalid, "Page.fileChooserOpened-invalid")},
      {"other mode", {{"Page.fileChooserOpened", chooserOpened(42, "uploadFolder")}}, false,
       uploadFailed(UploadKind::chooserEventInvalid, "Page.fileChooserOpened-invalid")},
      {"navigation without loader", {{"Page.frameNavigated", {{"frame", JsonObject{{"id", "F1"}, {"url", "u"}}}}}},
       false, uploadFailed(UploadKind::chooserEventInvalid, "Page.frameNavigated-invalid")},
      {"same-document change without URL", {{"Page.navigatedWithinDocument", {{"frameId", "F1"}}}}, false,
       uploadFailed(UploadKind::chooserEventInvalid, "Page.navigatedWithinDocument-invalid")},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.name);
    ScriptedObservedTab tab;
    auto waiter = chooserWaiter(tab);
    ASSERT_TRUE(waiter.prepare().has_value());
    for (const auto& [method, parameters] : rule.events) {
      tab.queueEvent(method, parameters, rule.hasChildSession && method == "Page.fileChooserOpened");
    }
    EXPECT_EQ(pollChooser(waiter), ChooserWaiter::Result(std::unexpected(rule.failure)));
    expectReleased(tab, true);
  }
}

TEST(BrowserFileChooserWaiter, NavigationEndedDuringPreparationChangesTheDocument) {
  ScriptedObservedTab tab;
  tab.with([](auto& state) { state.urlOnPageEnable = "https://a.test/elsewhere"; });
  auto waiter = chooserWaiter(tab);
  ASSERT_TRUE(waiter.prepare().has_value());
  tab.queueEvent("Page.fileChooserOpened", chooserOpened());
  EXPECT_EQ(pollChooser(waiter), ChooserWaiter::Result(std::unexpected(uploadFailed(
                                     UploadKind::sourceDocumentChanged, "source-document-changed-before-file-chooser"))));
  expectReleased(tab, true);
}

TEST(BrowserFileChooserWaiter, DeadlineReleasesInterceptionSubscriptionAndLeaseFirst) {
  ScriptedObservedTab tab;
  // Long enough that preparing, a few requests over the socket, ends well before it on a loaded machine.
  auto waiter = chooserWaiter(tab, 1'000);
  ASSERT_TRUE(waiter.prepare().has_value());
  // A change of document without a chooser ends with the time-out, not the change.
  tab.queueEvent("Page.navigatedWithinDocument", {{"frameId", "F1"}, {"url", "https://a.test/page#next"}});
  EXPECT_EQ(testing::pollUntilResult(waiter), ChooserWaiter::Result(std::unexpected(uploadFailed(
                                              UploadKind::chooserTimedOut, "file-chooser-not-observed-before-timeout"))));
  expectReleased(tab, true);
  const auto names = tab.requestNames();
  const std::vector<std::string> releases(names.end() - 3, names.end());
  EXPECT_EQ(releases, (std::vector<std::string>{"sendCommand Page.setInterceptFileChooserDialog",
                                                "debugger.unsubscribe", "debugger.lease.release"}));
  EXPECT_FALSE(waiter.poll().has_value());
}

TEST(BrowserFileChooserWaiter, ObservationFailuresAreNormalisedExceptCancellation) {
  const struct {
    BrowserProgramFailure answered;
    BrowserProgramFailure expected;
  } cases[] = {
      {BrowserProgramFailure::browserCommandDeadlineExceeded("api.event.poll"),
       uploadFailed(UploadKind::chooserEventInvalid, "browserProgram.browserCommandDeadlineExceeded")},
      {BrowserProgramFailure::programCancelled(), BrowserProgramFailure::programCancelled()},
  };
  for (const auto& rule : cases) {
    SCOPED_TRACE(rule.answered.code());
    ScriptedObservedTab tab;
    tab.fail("debugger.event.dequeue", rule.answered);
    auto waiter = chooserWaiter(tab);
    ASSERT_TRUE(waiter.prepare().has_value());
    const auto result = pollChooser(waiter, 1);
    ASSERT_TRUE(result.has_value() && !result->has_value());
    EXPECT_EQ(result->error().innermostFailure().evidenceJSON(), rule.expected.evidenceJSON());
    expectReleased(tab, true);
  }
}

TEST(BrowserFileChooserWaiter, FailedReleasesAreReportedAndTheLeaseGoesWithThem) {
  const auto commandFailed =
      BrowserProgramFailure::debuggerCommandFailed("Page.setInterceptFileChooserDialog", "API_ERROR", "gone");
  ScriptedObservedTab tab;
  // The first request turns interception on; turning it off fails.
  tab.fail("sendCommand Page.setInterceptFileChooserDialog", commandFailed, 1);
  auto waiter = chooserWaiter(tab);
  ASSERT_TRUE(waiter.prepare().has_value());
  tab.queueEvent("Page.fileChooserOpened", chooserOpened());
  EXPECT_EQ(pollChooser(waiter), ChooserWaiter::Result(std::unexpected(
                                     uploadFailed(UploadKind::cleanupFailed, "browserProgram.debuggerCommandFailed"))));
  expectReleased(tab, true);

  const auto detachFailed = BrowserProgramFailure::debuggerDetachFailed("API_ERROR", "gone");
  ScriptedObservedTab missing;
  missing.with([](auto& state) { state.listedTabs = {}; });
  auto unlisted = chooserWaiter(missing);
  EXPECT_EQ(unlisted.prepare(), std::unexpected(uploadFailed(UploadKind::chooserNotFound, "target-tab-not-live")));
  EXPECT_EQ(missing.requestNames(), std::vector<std::string>{"tabs.query"});

  ScriptedObservedTab cancelled;
  cancelled.fail("debugger.lease.release", detachFailed);
  auto pending = chooserWaiter(cancelled);
  ASSERT_TRUE(pending.prepare().has_value());
  const auto failures = pending.cancel();
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_EQ(failures[0].code(), detachFailed.code());
  EXPECT_FALSE(pending.poll().has_value());
  expectReleased(cancelled, true);
}

TEST(BrowserFileChooserWaiter, FailedPreparationReleasesWhatItTook) {
  ScriptedObservedTab tab;
  tab.fail("sendCommand Page.setInterceptFileChooserDialog",
           BrowserProgramFailure::debuggerCommandFailed("Page.setInterceptFileChooserDialog", "API_ERROR", "no"));
  tab.fail("debugger.unsubscribe", BrowserProgramFailure::debuggerDetachFailed("API_ERROR", "gone"));
  auto waiter = chooserWaiter(tab);
  const auto prepared = waiter.prepare();
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error().evidenceJSON(),
            BrowserProgramFailure::withCleanupFailure(
                BrowserProgramFailure::debuggerCommandFailed("Page.setInterceptFileChooserDialog", "API_ERROR", "no"),
                "fileChooserPreparationCleanup", BrowserProgramFailure::debuggerDetachFailed("API_ERROR", "gone"))
                .evidenceJSON());
  // Interception never came on, so only the subscription and the lease are released.
  EXPECT_EQ(tab.argumentsOf("sendCommand Page.setInterceptFileChooserDialog").size(), 1U);
  EXPECT_EQ(tab.count("debugger.unsubscribe"), 1U);
  EXPECT_EQ(tab.count("debugger.lease.release"), 1U);

  const struct {
    Json frameTree;
    bool accepted;
  } trees[] = {
      {JsonObject{{"frameTree", JsonObject{{"frame", JsonObject{{"id", ""}, {"loaderId", ""}, {"url", ""}}}}}}, true},
      {JsonObject{{"frameTree", JsonObject{{"frame", JsonObject{{"id", "F1"}, {"loaderId", "L1"}}}}}}, false},
      {JsonObject{{"frameTree", JsonObject{{"frame", "F1"}}}}, false},
      {JsonObject{{"frame", kStartDocument.jsonValue()}}, false},
  };
  for (const auto& rule : trees) {
    ScriptedObservedTab malformed;
    malformed.with([&](auto& state) { state.frameTree = rule.frameTree; });
    auto reading = chooserWaiter(malformed);
    if (rule.accepted) {
      EXPECT_TRUE(reading.prepare().has_value());
      EXPECT_TRUE(reading.cancel().empty());
    } else {
      EXPECT_EQ(reading.prepare(), std::unexpected(uploadFailed(UploadKind::chooserEventInvalid,
                                                                "Page.getFrameTree-main-frame-invalid")));
      EXPECT_EQ(malformed.count("debugger.subscribe"), 0U);
    }
    EXPECT_EQ(malformed.count("debugger.lease.release"), 1U);
  }
}

}  // namespace
}  // namespace browser_provider
