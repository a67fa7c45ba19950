// Page waits on real tabs of the fixture pages: load states, texts in and out of the rendered page, an
// element of a snapshot, and the time-out with the last state seen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_operations/pointer_input/testing/forwarding_page_connection.hpp"
#include "browser_provider/page_operations/testing/page_node_lookup.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"
#include "browser_provider/page_operations/page_waits/page_wait.hpp"
#include "browser_provider/page_operations/page_waits/page_wait_probes.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using Failure = BrowserProgramFailure;
using State = BrowserPageElementWaitState;

// The browser, but ending a debugger event subscription runs out of time.
class WaitsFailingUnsubscription final : public testing::ForwardingPageConnection {
 public:
  using ForwardingPageConnection::ForwardingPageConnection;
  std::expected<void, Failure> unsubscribeDebuggerEvents(const std::string&, TimePoint) override {
    return std::unexpected(Failure::browserCommandDeadlineExceeded("debugger.onEvent.unsubscribe"));
  }
};

class PageWaitsChromium : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("page_waits.html"); }
  void open(std::string_view query) { openPage("page_waits.html" + std::string(query)); }

  // Waits meant to end before their time-out get ten seconds, which a loaded machine's slowest scan fits in.
  std::expected<BrowserProgramJSONValue, Failure> wait(const BrowserPageWaitCondition& condition,
                                                       std::int64_t timeout = 10'000) {
    return waitForPageCondition(*chromium_, clock_, target(), condition, timeout, invocation_);
  }
  std::expected<BrowserProgramJSONValue, Failure> waitText(std::string text, State state,
                                                           std::int64_t timeout = 10'000) {
    return wait(BrowserPageTextWaitCondition{std::move(text), state}, timeout);
  }
  // A wait meant to time out, run by `attempt`. A probe still outstanding when the deadline passes fails
  // with the command's deadline instead (with any clean-up failure beside it), as a loaded machine can give,
  // so such a run is tried again.
  template <class Attempt>
  static auto untilTimedOutByItsOwnDeadline(Attempt attempt) {
    auto result = attempt();
    for (int tries = 1; tries < 4 && !result &&
                        result.error().innermostFailure().kind() == Failure::Case::browserCommandDeadlineExceeded;
         ++tries) {
      result = attempt();
    }
    return result;
  }
  std::expected<BrowserProgramJSONValue, Failure> waitTextToTimeOut(const std::string& text, State state,
                                                                    std::int64_t timeout) {
    return untilTimedOutByItsOwnDeadline([&] { return waitText(text, state, timeout); });
  }
  // Navigates the tab to `query`, whose slow image keeps the load pending; true once the new document is
  // interactive. Reads while the old document is torn down have no value, and are made again.
  ::testing::AssertionResult navigateUntilInteractive(const std::string& query) {
    evaluateInPage("location.search = '" + query + "', true");
    const Json interactive(query + " interactive");
    std::optional<Json> state;
    const auto reached = [&] {
      state = evaluateInPageIfAny("location.search + ' ' + document.readyState");
      return state == interactive;
    };
    if (foundation::testing::eventually(reached, kWaitLimit, std::chrono::milliseconds(20))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << query << " never became interactive; last seen "
                                         << (state && state->ifString() ? *state->ifString() : std::string("no text"));
  }
  // The element wait's reference to `selector` as a snapshot would have recorded it.
  BrowserPageElementWaitReference reference(const std::string& selector) {
    auto found = run([&](CorvaneZurireviDebuggerPageSession& s)
                         -> std::expected<BrowserPageElementWaitReference, Failure> {
      auto frame = fetchFrameTree(s);
      if (!frame) return std::unexpected(frame.error());
      auto backend = testing::backendNodeOf(s, selector);
      if (!backend) return std::unexpected(backend.error());
      return BrowserPageElementWaitReference{"snapshot", "e1", target(), frame->frameID, frame->loaderID, frame->url,
                                             *backend};
    });
    EXPECT_TRUE(found) << selector;
    return found.value_or(BrowserPageElementWaitReference{});
  }
  std::expected<BrowserPageWaitMatch, Failure> waitElement(const BrowserPageElementWaitReference& ref, State state,
                                                           std::int64_t timeout = 10'000) {
    CorvaneZurireviDebuggerPageSession s(*chromium_, clock_, target(), CorvaneZurireviPageOperation::wait,
                                         clock_.now() + std::chrono::milliseconds(timeout));
    const BrowserPageWaitCondition condition = BrowserPageElementWaitCondition{"snapshot", "e1", state};
    return runPrepared(s, [&](CorvaneZurireviDebuggerPageSession& prepared) {
      return performPageWait(prepared, condition, ref, timeout);
    });
  }

  static std::string observed(const std::expected<BrowserProgramJSONValue, Failure>& result) {
    if (!result) return result.error().code();
    return *result->find("match")->findString("observedState");
  }
  static std::string lastObserved(const Failure& failure) {
    return failure.kind() == Failure::Case::pageWaitTimedOut
               ? failure.payloadAs<PageWaitTimedOutPayload>().lastObservedState
               : failure.code();
  }

  BrowserProgramInvocationContext invocation_{
      "5e5e5e5e-0000-4000-8000-00000000wait",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
};

TEST_F(PageWaitsChromium, LoadWaitOnALoadedPageMatchesAtTheFirstPoll) {
  for (const auto state : {BrowserPageLoadWaitState::load, BrowserPageLoadWaitState::domcontentloaded}) {
    auto result = wait(BrowserPageLoadWaitCondition{state});
    ASSERT_TRUE(result) << result.error().code();
    EXPECT_EQ(*result->find("pollCount"), Json(std::int64_t{1}));
    EXPECT_EQ(observed(result), "complete");
    EXPECT_EQ(result->find("match")->find("triggeringEvent"), nullptr);
    EXPECT_GE(*result->find("elapsedMilliseconds")->ifInteger(), 0);
  }
}

TEST_F(PageWaitsChromium, LoadWaitOnALoadingPageMatchesAtAnEventAfterIt) {
  ASSERT_TRUE(navigateUntilInteractive("?slowImage=1500"));
  auto contentLoaded = wait(BrowserPageLoadWaitCondition{BrowserPageLoadWaitState::domcontentloaded});
  ASSERT_TRUE(contentLoaded) << contentLoaded.error().code();
  EXPECT_EQ(observed(contentLoaded), "interactive");

  auto loaded = wait(BrowserPageLoadWaitCondition{BrowserPageLoadWaitState::load});
  ASSERT_TRUE(loaded) << loaded.error().code();
  EXPECT_EQ(observed(loaded), "complete");
  EXPECT_GT(*loaded->find("pollCount")->ifInteger(), 1);
  EXPECT_NE(loaded->find("match")->findString("triggeringEvent"), nullptr);
  EXPECT_NE(loaded->find("match")->find("document")->findString("url")->find("slowImage"), std::string::npos);
}

TEST_F(PageWaitsChromium, LoadWaitThatSeesNoEventTimesOutWithTheLastReadyState) {
  ASSERT_TRUE(navigateUntilInteractive("?slowImage=2500"));
  auto loaded = wait(BrowserPageLoadWaitCondition{BrowserPageLoadWaitState::load}, 300);
  ASSERT_FALSE(loaded);
  ASSERT_EQ(loaded.error().kind(), Failure::Case::pageWaitTimedOut) << loaded.error().code();
  EXPECT_EQ(lastObserved(loaded.error()), "interactive");
}

TEST_F(PageWaitsChromium, AFailedUnsubscriptionIsTheFailureOrRidesBesideTheWaitsOwn) {
  WaitsFailingUnsubscription failing(*chromium_);
  const BrowserPageWaitCondition load = BrowserPageLoadWaitCondition{BrowserPageLoadWaitState::load};
  auto matched = waitForPageCondition(failing, clock_, target(), load, 10'000, invocation_);
  ASSERT_FALSE(matched);
  EXPECT_EQ(matched.error().kind(), Failure::Case::browserCommandDeadlineExceeded) << matched.error().code();

  // Each try on a document of its own whose load is still pending.
  int tries = 0;
  auto timedOut = untilTimedOutByItsOwnDeadline([&]() -> std::expected<BrowserProgramJSONValue, Failure> {
    const auto loading = navigateUntilInteractive("?slowImage=2500&try=" + std::to_string(++tries));
    if (!loading) return std::unexpected(Failure::workerProtocolViolation(loading.message()));
    return waitForPageCondition(failing, clock_, target(), load, 200, invocation_);
  });
  ASSERT_FALSE(timedOut);
  ASSERT_EQ(timedOut.error().kind(), Failure::Case::contextualFailure) << timedOut.error().code();
  EXPECT_EQ(timedOut.error().code(), "browserProgram.pageWaitTimedOut");
}

TEST_F(PageWaitsChromium, TextMatchesNormalisedCaseInsensitiveAcrossElementsAndShadowRoots) {
  EXPECT_EQ(observed(waitText("  visible split\n WORDS ", State::visible)), "visible");
  EXPECT_EQ(observed(waitText("shadow root words", State::visible)), "visible");
  // Present, but under a hidden ancestor: attached and hidden hold, visible does not.
  EXPECT_EQ(observed(waitText("Hidden Ancestor Words", State::attached)), "attached");
  EXPECT_EQ(observed(waitText("Hidden Ancestor Words", State::hidden)), "attached");
  auto notVisible = waitTextToTimeOut("Hidden Ancestor Words", State::visible, 300);
  ASSERT_FALSE(notVisible);
  EXPECT_EQ(notVisible.error().code(), "browserProgram.pageWaitTimedOut");
  EXPECT_EQ(lastObserved(notVisible.error()), "attached");
  // Script, noscript and template texts are never the page's.
  for (const auto* text : {"Script Only Words", "Noscript Only Words", "Template Only Words"}) {
    EXPECT_EQ(observed(waitText(text, State::detached)), "detached") << text;
  }
}

TEST_F(PageWaitsChromium, AScanCutByTheNodeBudgetProvesOnlyWhatItFound) {
  open("?manyNodes=60000");
  // A scan of 100,000 nodes takes seconds on a loaded machine: the deadline leaves it room, as the case is
  // about the budget.
  constexpr std::int64_t kRoomForTheScan = 60'000;
  // Found before the budget ran out: attached holds.
  EXPECT_EQ(observed(waitText("visible split words", State::attached, kRoomForTheScan)), "visible");
  // Absence cannot be shown by a partial scan.
  auto absent = waitText("never on this page", State::detached, kRoomForTheScan);
  ASSERT_FALSE(absent);
  ASSERT_EQ(absent.error().kind(), Failure::Case::resourceLimit) << absent.error().code();
  EXPECT_EQ(absent.error().payloadAs<ResourceLimitPayload>().resource, BrowserProgramResource::pageWaitSourceNodes);
  EXPECT_EQ(absent.error().payloadAs<ResourceLimitPayload>().maximum, 100'000U);
}

TEST_F(PageWaitsChromium, TextThatArrivesLaterIsFoundByALaterPoll) {
  // The text comes 400 ms after the page loads; a loaded machine may start the wait later than that, and
  // then its first poll finds it: such a run shows nothing of later polls and is made again.
  auto started = clock_.now();
  std::optional<std::expected<BrowserProgramJSONValue, Failure>> waited;
  for (int attempt = 0; attempt < 5; ++attempt) {
    open("?textAfter=400");
    started = clock_.now();
    waited = waitText("arrived later", State::visible);
    if (!*waited || *(*waited)->find("pollCount")->ifInteger() > 1) break;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - started).count();
  const auto& result = *waited;
  ASSERT_TRUE(result) << result.error().code();
  const auto polls = *result->find("pollCount")->ifInteger();
  EXPECT_GT(polls, 1);
  // Polls lie a 100 ms pause apart, and the time given is the wait's own: how late the wait began after
  // the page loaded is no part of it.
  const auto elapsed = *result->find("elapsedMilliseconds")->ifInteger();
  EXPECT_GE(elapsed, 100 * (polls - 1));
  EXPECT_LE(elapsed, took);
  EXPECT_GT(*result->find("match")->find("sourceNodeCount")->ifInteger(), 0);
}

TEST_F(PageWaitsChromium, TimesOutWithTheDesiredAndLastObservedState) {
  // The time of the run that is checked.
  auto started = clock_.now();
  auto result = untilTimedOutByItsOwnDeadline([&] {
    started = clock_.now();
    return waitText("never on this page", State::attached, 1'500);
  });
  const auto took = clock_.now() - started;
  ASSERT_FALSE(result);
  ASSERT_EQ(result.error().kind(), Failure::Case::pageWaitTimedOut);
  const auto& timedOut = result.error().payloadAs<PageWaitTimedOutPayload>();
  EXPECT_EQ(timedOut.conditionKind, "text");
  EXPECT_EQ(timedOut.desiredState, "attached");
  EXPECT_EQ(timedOut.timeoutMilliseconds, 1'500);
  EXPECT_EQ(timedOut.lastObservedState, "detached");
  EXPECT_GE(took, std::chrono::milliseconds(1'450));
  EXPECT_LT(took, std::chrono::milliseconds(4'000));
}

TEST_F(PageWaitsChromium, ElementWaitsFollowTheSnapshotElement) {
  const auto present = reference("#present");
  auto visible = waitElement(present, State::visible);
  ASSERT_TRUE(visible) << visible.error().code();
  EXPECT_EQ(visible->observedState, "visible");
  // The changes are timed from here, not from the page's load, which a loaded machine can make slower
  // than they are.
  evaluateInPage(
      "setTimeout(() => { document.getElementById('present').style.display = 'none'; }, 300);"
      "setTimeout(() => { document.getElementById('present').remove(); }, 700), true");
  auto hidden = waitElement(present, State::hidden);
  ASSERT_TRUE(hidden) << hidden.error().code();
  EXPECT_EQ(hidden->observedState, "attached");
  auto detached = waitElement(present, State::detached);
  ASSERT_TRUE(detached) << detached.error().code();
  EXPECT_EQ(detached->observedState, "detached");

  // A box of zero width is connected but never visible.
  const auto emptyBox = reference("#empty-box");
  auto empty = untilTimedOutByItsOwnDeadline([&] { return waitElement(emptyBox, State::visible, 300); });
  ASSERT_FALSE(empty);
  EXPECT_EQ(lastObserved(empty.error()), "attached");
}

TEST_F(PageWaitsChromium, ElementOfAnEarlierDocumentIsStale) {
  const auto present = reference("#present");
  evaluateInPage("location.reload(), true");
  for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < giveUp;) {
    auto seen = waitElement(present, State::attached, 200);
    if (!seen && seen.error().kind() == Failure::Case::stalePageReference) {
      EXPECT_EQ(seen.error().payloadAs<std::string>(), "element-document-generation-changed");
      return;
    }
  }
  FAIL() << "the reload was never seen";
}

TEST_F(PageWaitsChromium, RefusesProbeAnswersOfTheWrongShape) {
  const Json schemaTwo = foundation::JsonObject{
      {"result", foundation::JsonObject{{"type", "object"}, {"value", foundation::JsonObject{{"schemaVersion", 2}}}}}};
  const struct {
    const char* method;
    Json answer;
    std::string evidence;
  } cases[] = {
      {"Page.createIsolatedWorld", foundation::JsonObject{{"executionContextId", 0}}, "isolated-world-context-invalid"},
      {"Runtime.evaluate", foundation::JsonObject{{"result", foundation::JsonObject{{"type", "string"}}}},
       "page-wait-text-runtime-result-invalid"},
      {"Runtime.evaluate", schemaTwo, "text-observation-invalid"},
  };
  for (const auto& each : cases) {
    auto script = scripted([&](const testing::ScriptedPageCommand& command)
                               -> std::optional<testing::ScriptedPageCommands::Answer> {
      if (command.method != each.method) return std::nullopt;
      return BrowserProgramJSONValue(each.answer);
    });
    auto result = waitForPageCondition(script, clock_, target(), BrowserPageTextWaitCondition{"words", State::visible},
                                       1'000, invocation_);
    ASSERT_FALSE(result) << each.evidence;
    ASSERT_EQ(result.error().kind(), Failure::Case::pageWaitObservationInvalid) << result.error().code();
    EXPECT_EQ(result.error().payloadAs<std::string>(), each.evidence);
  }
}

}  // namespace
}  // namespace browser_provider
