// Worker mode as a real process over real pipes: the execute envelope, browser calls and their answers
// in any order, the call limit, the program's end as completion, forwarded failure or evaluation failure,
// the CPU limit.
#include "browser_provider/runtime/worker/browser_program_worker.hpp"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "browser_provider/runtime/prelude/browser_program_script.hpp"
#include "browser_provider/runtime/worker/testing/browser_program_worker_peer.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"

namespace browser_provider::worker_test {
namespace {

using foundation::Json;
using foundation::JsonObject;
using worker_testing::BrowserProgramWorkerPeer;

const platform::ChildTermination kExitedNormally{platform::ChildTermination::Kind::exited, 0};

Json completed(Json result) { return JsonObject{{"kind", "worker:completed"}, {"result", std::move(result)}}; }

Json workerFailed(std::string_view code, std::optional<std::string> detail = std::nullopt) {
  JsonObject frame{{"failure", std::string(code)}, {"kind", "worker:failed"}};
  if (detail) frame.emplace("detail", *detail);
  return frame;
}

// Frames shown as their text, so a difference reads as JSON.
std::string shown(const std::optional<Json>& frame) {
  return frame ? foundation::writeJson(*frame).value_or("(no text)") : "(no frame)";
}

std::string textOf(const std::optional<Json>& frame, std::string_view name) {
  const auto* text = frame ? frame->findString(name) : nullptr;
  return text ? *text : "(none)";
}

// Programs that need no browser: what the worker reports, and that it then exits 0 with nothing on
// standard error.
TEST(BrowserProgramWorker, ReportsTheEndOfAProgramThatMakesNoCall) {
  const struct {
    const char* name;
    std::string program;
    Json frame;
  } cases[] = {
      {"a value", "return 1 + 1", completed(2)},
      {"undefined is null", "return undefined", completed(nullptr)},
      {"an object, keys sorted by the worker", "return {b: 'x/y', a: [true, 2.5]}",
       completed(JsonObject{{"a", foundation::JsonArray{true, 2.5}}, {"b", "x/y"}})},
      {"top-level await", "return await Promise.resolve('later')", completed("later")},
      {"the native function is out of reach", "return typeof __corvane_talvo_browser_call", completed("undefined")},
      {"a syntax error", "return (",
       workerFailed("browserProgram.workerEvaluationFailed", "SyntaxError: Unexpected token '}'")},
      {"a value without JSON form fails at once", "return () => 1",
       workerFailed("browserProgram.workerEvaluationFailed", std::string(kProgramResultNotSerializable))},
      {"a thrown string", "throw 'no luck'", workerFailed("browserProgram.workerEvaluationFailed", "no luck")},
      {"a failure text with a third key is no browser failure",
       R"(throw '{"code":"browserProgram.programCancelled","evidence":{},"extra":1}')",
       workerFailed("browserProgram.workerEvaluationFailed",
                    R"({"code":"browserProgram.programCancelled","evidence":{},"extra":1})")},
      {"a failure text whose evidence is not a provider's", R"(throw '{"code":"browserProgram.x","evidence":{}}')",
       workerFailed("browserProgram.workerEvaluationFailed", R"({"code":"browserProgram.x","evidence":{}})")},
      {"a program of exactly 65,536 bytes runs", "return 7;" + std::string(65'536 - 9, ' '), completed(7)},
      {"a text with a lone surrogate has no JSON the provider takes", "return 'a\\ud800'",
       workerFailed("browserProgram.workerEvaluationFailed",
                    "program result is not JSON the provider accepts: invalid JSON text")},
      {"nor has an object with canonically equivalent keys", "return {'\\u00e9': 1, 'e\\u0301': 2}",
       workerFailed("browserProgram.workerEvaluationFailed",
                    "program result is not JSON the provider accepts: JSON object with equivalent keys")},
      {"nor a nesting deeper than 1,024", "return JSON.parse('['.repeat(1100) + ']'.repeat(1100))",
       workerFailed("browserProgram.workerEvaluationFailed",
                    "program result is not JSON the provider accepts: JSON nested deeper than 1024 levels")},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.name);
    BrowserProgramWorkerPeer worker;
    ASSERT_TRUE(worker.execute(run.program));
    EXPECT_EQ(shown(worker.readFrame()), shown(run.frame));
    EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
    EXPECT_EQ(worker.standardErrorToEnd(), "");
  }
}

TEST(BrowserProgramWorker, AnUncaughtErrorCarriesItsMessageAndStack) {
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute("await 0; null.x"));
  const auto frame = worker.readFrame();
  EXPECT_EQ(textOf(frame, "failure"), "browserProgram.workerEvaluationFailed");
  EXPECT_TRUE(textOf(frame, "detail").starts_with("null is not an object")) << textOf(frame, "detail");
  EXPECT_NE(textOf(frame, "detail").find("dursaBarBrowserProgram"), std::string::npos) << textOf(frame, "detail");
}

TEST(BrowserProgramWorker, RefusesAFirstFrameThatIsNoExecuteEnvelope) {
  const std::string tooLong(65'537, ' ');
  const char* const bodies[] = {
      "[1]",
      R"({"kind":"worker:browserResult","code":"return 1"})",
      R"({"code":"return 1"})",
      R"({"kind":"worker:execute"})",
      R"({"kind":"worker:execute","code":5})",
  };
  for (const auto* body : bodies) {
    SCOPED_TRACE(body);
    BrowserProgramWorkerPeer worker;
    ASSERT_TRUE(worker.sendBody(body));
    EXPECT_EQ(shown(worker.readFrame()), shown(workerFailed("browserProgram.workerProtocolViolation")));
    EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
  }
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute(tooLong));
  EXPECT_EQ(shown(worker.readFrame()), shown(workerFailed("browserProgram.workerProtocolViolation")));
}

TEST(BrowserProgramWorker, SendsACallAndSettlesItsPromiseWithTheAnswer) {
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute("const tabs = await browser.tabs.list({windowId: 2}); return tabs[0].title"));
  const auto call = worker.readFrame();
  ASSERT_TRUE(call);
  const auto requestId = textOf(call, "requestId");
  EXPECT_TRUE(foundation::Uuid::parse(requestId) && foundation::Uuid::parse(requestId)->lowercaseText() == requestId);
  EXPECT_EQ(shown(call), shown(JsonObject{{"arguments", JsonObject{{"windowId", 2}}},
                                          {"kind", "worker:browserCall"},
                                          {"method", "browser.tabs.list"},
                                          {"requestId", requestId}}));
  ASSERT_TRUE(worker.send(
      BrowserProgramWorkerPeer::succeeded(requestId, foundation::JsonArray{JsonObject{{"title", "Start"}}})));
  EXPECT_EQ(shown(worker.readFrame()), shown(completed("Start")));
  EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
}

TEST(BrowserProgramWorker, SettlesCallsInTheOrderTheirAnswersArrive) {
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute(R"(
    const order = [];
    const first = browser.tabs.list().then((v) => order.push('first:' + v));
    const second = browser.windows.list().then((v) => order.push('second:' + v));
    await Promise.all([first, second]);
    return order;)"));
  const auto first = worker.readFrame();
  const auto second = worker.readFrame();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(textOf(second, "method"), "browser.windows.list");
  ASSERT_TRUE(worker.send(BrowserProgramWorkerPeer::succeeded(textOf(second, "requestId"), 2)));
  ASSERT_TRUE(worker.send(BrowserProgramWorkerPeer::succeeded(textOf(first, "requestId"), 1)));
  EXPECT_EQ(shown(worker.readFrame()), shown(completed(foundation::JsonArray{"second:2", "first:1"})));
}

// Two calls of nearly 1 MiB each in flight, answered with nearly 1 MiB each: frames of the full size
// both ways, while the other side still has one to send.
TEST(BrowserProgramWorker, CarriesTwoLargeCallsAndAnswersInFlight) {
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute(R"(
    const big = 'x'.repeat(1000000);
    const [a, b] = await Promise.all([browser.tabs.list({big}), browser.tabs.list({big})]);
    return a.length + b.length;)"));
  const auto first = worker.readFrame();
  const auto second = worker.readFrame();
  ASSERT_TRUE(first && second);
  const std::string answer(1'000'000, 'y');
  ASSERT_TRUE(worker.send(BrowserProgramWorkerPeer::succeeded(textOf(first, "requestId"), answer)));
  ASSERT_TRUE(worker.send(BrowserProgramWorkerPeer::succeeded(textOf(second, "requestId"), answer)));
  EXPECT_EQ(shown(worker.readFrame()), shown(completed(2'000'000)));
}

// A browser failure the program does not catch ends the run as that failure; one it catches is an
// error with the code and evidence.
TEST(BrowserProgramWorker, ForwardsABrowserFailureTheProgramDoesNotCatch) {
  const auto failure = BrowserProgramFailure::tabNotFound("TARGET_GONE", "No tab with id 4");
  const Json evidence = failure.evidenceJSON();
  {
    BrowserProgramWorkerPeer worker;
    ASSERT_TRUE(worker.execute("await browser.tabs.close({tabId: 4})"));
    const auto call = worker.readFrame();
    ASSERT_TRUE(worker.send(BrowserProgramWorkerPeer::failed(textOf(call, "requestId"), failure.code(), evidence)));
    EXPECT_EQ(
        shown(worker.readFrame()),
        shown((JsonObject{{"evidence", evidence}, {"failure", failure.code()}, {"kind", "worker:browserFailure"}})));
    EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
  }
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute(
      "try { await browser.tabs.close({tabId: 4}) } catch (e) { return [e.message, e.evidence.reason] }"));
  const auto call = worker.readFrame();
  ASSERT_TRUE(worker.send(BrowserProgramWorkerPeer::failed(textOf(call, "requestId"), failure.code(), evidence)));
  EXPECT_EQ(shown(worker.readFrame()), shown(completed(foundation::JsonArray{failure.code(), failure.code()})));
}

// Rejections the native function makes itself carry a serialized failure, so the program sees their own
// code: arguments that are no object (not counted among the 64), and every call past the 64th, refused
// without a frame.
TEST(BrowserProgramWorker, RefusesThe65thCallWithoutAFrame) {
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute(R"(
    const codeOf = (call) => call.then(() => 'sent', (e) => e.message);
    const refused = await browser.page.paste(5).catch((e) => [e.message, e.evidence]);
    const calls = [];
    for (let i = 0; i < 65; i += 1) calls.push(codeOf(browser.tabs.list({i})));
    const last = await calls[64];
    await Promise.all(calls.slice(0, 64));
    try { await browser.tabs.list() } catch (e) { return [refused, last, e.evidence.details] }
  )"));
  for (int index = 0; index < 64; ++index) {
    const auto call = worker.readFrame();
    ASSERT_TRUE(call) << index;
    const auto* arguments = call->find("arguments");
    ASSERT_TRUE(arguments) << shown(call);
    EXPECT_EQ(shown(*arguments), shown(JsonObject{{"i", index}}));
    ASSERT_TRUE(worker.send(BrowserProgramWorkerPeer::succeeded(textOf(call, "requestId"), nullptr)));
  }
  // A code without a case of its own has the evidence every such code has.
  const Json refused =
      foundation::JsonArray{"browserProgram.invalidBrowserArguments",
                            BrowserProgramFailure::forwarded("browserProgram.invalidBrowserArguments").evidenceJSON()};
  const Json limit = BrowserProgramFailure::resourceLimit(BrowserProgramResource::browserSubcalls, 64).detailsJSON();
  EXPECT_EQ(shown(worker.readFrame()),
            shown(completed(foundation::JsonArray{refused, "browserProgram.resourceLimit", limit})));
}

// A call whose frame would pass 1 MiB is refused with the frame's limit, and the next call goes out as usual.
TEST(BrowserProgramWorker, RefusesACallTooLargeForItsFrame) {
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute(R"(
    const refused = await browser.tabs.list({big: 'x'.repeat(1048576)}).catch((e) => [e.message, e.evidence.details]);
    return [refused, await browser.tabs.list({small: true})];
  )"));
  const auto call = worker.readFrame();
  ASSERT_TRUE(call);
  EXPECT_EQ(shown(*call->find("arguments")), shown(JsonObject{{"small", true}}));
  ASSERT_TRUE(worker.send(BrowserProgramWorkerPeer::succeeded(textOf(call, "requestId"), "ok")));
  const Json limit =
      BrowserProgramFailure::resourceLimit(BrowserProgramResource::workerFrameBytes, 1'048'576).detailsJSON();
  EXPECT_EQ(
      shown(worker.readFrame()),
      shown(completed(foundation::JsonArray{foundation::JsonArray{"browserProgram.resourceLimit", limit}, "ok"})));
}

// Answers the worker cannot take end it, and so does the coordinator's going away.
TEST(BrowserProgramWorker, EndsOnAnAnswerItCannotTake) {
  const struct {
    const char* name;
    std::function<Json(const std::string& requestId)> answer;
  } cases[] = {
      {"an identifier that is not pending",
       [](const std::string&) { return BrowserProgramWorkerPeer::succeeded("other", 1); }},
      {"another kind",
       [](const std::string& id) {
         return Json(JsonObject{{"kind", "worker:execute"}, {"requestId", id}});
       }},
      {"succeeded a text",
       [](const std::string& id) {
         return Json(
             JsonObject{{"kind", "worker:browserResult"}, {"requestId", id}, {"succeeded", "true"}, {"result", 1}});
       }},
      {"no result",
       [](const std::string& id) {
         return Json(JsonObject{{"kind", "worker:browserResult"}, {"requestId", id}, {"succeeded", true}});
       }},
      {"a failure without evidence",
       [](const std::string& id) {
         return Json(
             JsonObject{{"kind", "worker:browserResult"}, {"requestId", id}, {"succeeded", false}, {"failure", "x"}});
       }},
  };
  for (const auto& answer : cases) {
    SCOPED_TRACE(answer.name);
    BrowserProgramWorkerPeer worker;
    ASSERT_TRUE(worker.execute("await browser.tabs.list()"));
    const auto call = worker.readFrame();
    ASSERT_TRUE(worker.send(answer.answer(textOf(call, "requestId"))));
    EXPECT_EQ(shown(worker.readFrame()), shown(workerFailed("browserProgram.workerProtocolViolation")));
    EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
  }
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute("await browser.tabs.list()"));
  ASSERT_TRUE(worker.readFrame());
  worker.process().closeStandardInput();
  EXPECT_EQ(shown(worker.readFrame()), shown(workerFailed("browserProgram.bridgeDisconnected")));
  EXPECT_EQ(worker.waitForExit(), kExitedNormally);
}

// A result text the wrapper did not make (the program set the global itself).
TEST(BrowserProgramWorker, RefusesAResultTextBeyondItsLimitOrNotJSON) {
  {
    BrowserProgramWorkerPeer worker;
    ASSERT_TRUE(
        worker.execute("globalThis.__corvane_talvo_program_result = JSON.stringify('x'.repeat(1048575)); await new "
                       "Promise(() => {})"));
    EXPECT_EQ(shown(worker.readFrame()), shown(workerFailed("browserProgram.resourceLimit")));
    EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
  }
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute("globalThis.__corvane_talvo_program_result = '{'; await new Promise(() => {})"));
  EXPECT_EQ(shown(worker.readFrame()),
            shown(workerFailed("browserProgram.workerEvaluationFailed",
                               "program result is not JSON the provider accepts: invalid JSON text")));
  EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
}

TEST(BrowserProgramWorker, IsEndedByTheKernelOnceItsCpuTimeIsSpent) {
  BrowserProgramWorkerPeer worker;
  ASSERT_TRUE(worker.execute("while (true) {}"));
  // Ended by a signal, whichever the kernel sends at the limit: the coordinator reports workerTerminated.
  // Its start spends some CPU time too, a sanitized one more.
  const auto termination = worker.waitForExitWithinCpuTime(std::chrono::seconds(kWorkerCpuSeconds + 5));
  ASSERT_TRUE(termination);
  EXPECT_EQ(termination->kind, platform::ChildTermination::Kind::signalled);
}

// In-process: the one failure before anything is read.
TEST(BrowserProgramWorker, FailsWhenItsCpuLimitCannotBeSet) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  BrowserProgramWorkerSetup setup{input[0], -1, [] { return std::expected<void, int>(std::unexpected(EPERM)); }};
  auto ran = runBrowserProgramWorker(setup);
  ::close(input[0]);
  ::close(input[1]);
  ASSERT_FALSE(ran);
  const auto* failure = std::get_if<BrowserProgramFailure>(&ran.error());
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, BrowserProgramFailure::socketOperationFailed("worker-cpu-limit", EPERM));
}

}  // namespace
}  // namespace browser_provider::worker_test
