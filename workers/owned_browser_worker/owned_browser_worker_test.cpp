// The owned-browser worker as its runtime starts it: a real process over real pipes, spoken to in lines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "workers/owned_browser_worker/owned_worker.hpp"
#include "workers/owned_browser_worker/testing/owned_browser_worker_peer.hpp"

namespace workers {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::kTestBootstrap;
using testing::OwnedBrowserWorkerPeer;
using testing::ownedWorkerExit;
using testing::protocolErrorLine;

std::string lineOf(const JsonObject& message) { return foundation::writeJson(Json(message)).value() + "\n"; }
std::string initializeLine(std::string_view source) { return lineOf({{"kind", "initialize"}, {"source", std::string(source)}}); }
std::string executeLine(std::string_view callId, std::string_view code) {
  return lineOf({{"kind", "execute"}, {"callId", std::string(callId)}, {"code", std::string(code)}});
}
std::string hostResultLine(std::string_view callId, std::string_view requestId, Json succeeded, Json payload) {
  return lineOf({{"kind", "hostResult"}, {"callId", std::string(callId)}, {"requestId", std::string(requestId)},
                 {"succeeded", std::move(succeeded)}, {"payload", std::move(payload)}});
}

double numberIn(const Json& value) {
  if (const auto* integer = value.ifInteger()) return static_cast<double>(*integer);
  return value.ifNumber() != nullptr ? *value.ifNumber() : -1.0;
}

// The last line the worker writes before it ends.
std::string lastLineBeforeTheEnd(OwnedBrowserWorkerPeer& worker) {
  std::string last = "<nothing>";
  while (auto line = worker.readLineText()) last = std::move(*line);
  return last;
}

const std::string kWaitsForAHostCall = "await api.host('browser.setup', {}, 'r1');";

TEST(OwnedBrowserWorker, RunsProgramsWithAnsweredHostCallsAndStopsOnShutdown) {
  OwnedBrowserWorkerPeer worker;
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  ASSERT_TRUE(worker.execute("c1", "const page = await api.host('browser.execute', {script: '1 + 1'});"
                                   "api.output({type: 'text', text: String(page.value)}); return page;"));
  EXPECT_EQ(worker.readLineText(),
            R"({"callId":"c1","kind":"hostCall","method":"browser.execute","params":{"script":"1 + 1"},"requestId":"c1:1"})");
  ASSERT_TRUE(worker.answer({{"callId", "c1"}, {"requestId", "c1:1"}}, true, JsonObject{{"value", 2}}));
  EXPECT_EQ(worker.readLineText(), R"({"callId":"c1","content":{"text":"2","type":"text"},"kind":"output"})");
  EXPECT_EQ(worker.readLineText(), R"({"callId":"c1","kind":"complete","result":{"value":2}})");

  // A null payload is a payload; a failed host call rejects; the program's own failure is forwarded.
  ASSERT_TRUE(worker.execute("c2", "try { await api.host('browser.setup', null); } catch (payload) { throw new Error('refused: ' + payload); }"));
  auto hostCall = worker.readLine();
  ASSERT_TRUE(hostCall);
  ASSERT_TRUE(worker.answer(*hostCall, false, nullptr));
  EXPECT_EQ(worker.readLineText(), R"({"callId":"c2","error":{"message":"Error: refused: null"},"kind":"failed"})");

  // The natives were the bootstrap's alone; the clock natives it kept count from the session's start.
  ASSERT_TRUE(worker.execute("c3", "return [typeof globalThis.__dursa_native_send, typeof globalThis.__dursa_native_monotonic_now,"
                                   "typeof globalThis.__dursa_native_time_origin, api.now(), api.origin, Date.now()];"));
  auto completion = worker.readLine();
  ASSERT_TRUE(completion);
  const auto& values = *completion->at("result").ifArray();
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values[0], Json("undefined"));
  EXPECT_EQ(values[1], Json("undefined"));
  EXPECT_EQ(values[2], Json("undefined"));
  const double elapsed = numberIn(values[3]);
  EXPECT_GT(elapsed, 0.0);
  EXPECT_LT(elapsed, 60'000.0);
  EXPECT_NEAR(numberIn(values[4]) + elapsed, numberIn(values[5]), 1'000.0);

  ASSERT_TRUE(worker.send({{"kind", "shutdown"}}));
  EXPECT_EQ(worker.readLineText(), R"({"kind":"stopped"})");
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(0));
  EXPECT_EQ(worker.standardErrorToEnd(), "");
}

TEST(OwnedBrowserWorker, EndsQuietlyWhenItsInputEndsWhileIdle) {
  for (const bool initialized : {false, true}) {
    SCOPED_TRACE(initialized ? "after initialize" : "before initialize");
    OwnedBrowserWorkerPeer worker;
    if (initialized) {
      ASSERT_TRUE(worker.initialize(kTestBootstrap));
    }
    EXPECT_EQ(worker.closeAndWait(), ownedWorkerExit(0));
    EXPECT_EQ(worker.readLineText(std::chrono::milliseconds(100)), std::nullopt);
  }
}

TEST(OwnedBrowserWorker, ASessionWithoutBootstrapMayBeShutDown) {
  OwnedBrowserWorkerPeer worker;
  ASSERT_TRUE(worker.send({{"kind", "shutdown"}}));
  EXPECT_EQ(worker.readLineText(), R"({"kind":"stopped"})");
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(0));
}

// Every violation writes one protocol-error report as the last line and ends the worker with status 65.
TEST(OwnedBrowserWorker, RefusesEveryProtocolViolationWithItsReason) {
  const std::string bootstrapLine = initializeLine(kTestBootstrap);
  const std::string bigCode(OwnedWorker::kMaximumCodeBytes + 1, ' ');
  const struct {
    const char* name;
    std::string input;
    const char* reason;
  } cases[] = {
      {"not JSON", "{nope\n", "input-frame-invalid"},
      {"an array", "[1]\n", "input-frame-invalid"},
      {"no kind", "{\"source\":\"x\"}\n", "input-frame-invalid"},
      {"kind not a text", "{\"kind\":1}\n", "input-frame-invalid"},
      {"not UTF-8", "{\"kind\":\"\xff\"}\n", "input-frame-invalid"},
      {"a member named twice", "{\"kind\":\"shutdown\",\"kind\":\"shutdown\"}\n", "input-frame-invalid"},
      {"unknown kind", "{\"kind\":\"ping\"}\n", "input-kind-unknown"},
      {"execute before initialize", executeLine("c1", "return 1"), "execute-invalid"},
      {"initialize with an extra key", lineOf({{"kind", "initialize"}, {"source", "({})"}, {"extra", 1}}), "initialize-invalid"},
      {"initialize with an empty source", initializeLine(""), "initialize-invalid"},
      {"initialize with a source that is no text", lineOf({{"kind", "initialize"}, {"source", 5}}), "initialize-invalid"},
      {"a second initialize", bootstrapLine + bootstrapLine, "initialize-invalid"},
      {"a bootstrap without receive", initializeLine("({execute() {}})"), "bootstrap-invalid"},
      {"a bootstrap that throws", initializeLine("throw new Error('no')"), "bootstrap-invalid"},
      {"a bootstrap that sends while it is evaluated",
       initializeLine("__dursa_native_send('{\"kind\":\"output\",\"callId\":\"c\",\"content\":{\"type\":\"text\"}}');"
                      "({execute() {}, receive() {}})"),
       "bootstrap-event-invalid"},
      {"a call id used before", bootstrapLine + executeLine("c1", "return 1") + executeLine("c1", "return 2"), "execute-invalid"},
      {"a call id of 257 bytes", bootstrapLine + executeLine(std::string(257, 'c'), "return 1"), "execute-invalid"},
      {"a call id with a zero-width joiner", bootstrapLine + executeLine("c\u200d1", "return 1"), "execute-invalid"},
      {"an empty call id", bootstrapLine + executeLine("", "return 1"), "execute-invalid"},
      {"code above 1 MiB", bootstrapLine + executeLine("c1", bigCode), "execute-invalid"},
      {"code that is no text", bootstrapLine + lineOf({{"kind", "execute"}, {"callId", "c1"}, {"code", 1}}), "execute-invalid"},
      {"execute while a program runs", bootstrapLine + executeLine("c1", kWaitsForAHostCall) + executeLine("c2", "return 1"),
       "execute-invalid"},
      {"a host result whose succeeded is a number",
       bootstrapLine + executeLine("c1", kWaitsForAHostCall) + hostResultLine("c1", "r1", 1, nullptr), "host-result-invalid"},
      {"a host result for no pending request",
       bootstrapLine + executeLine("c1", kWaitsForAHostCall) + hostResultLine("c1", "r2", true, nullptr), "host-result-invalid"},
      {"a host result for another call",
       bootstrapLine + executeLine("c1", kWaitsForAHostCall) + hostResultLine("c2", "r1", true, nullptr), "host-result-invalid"},
      {"a host result without payload",
       bootstrapLine + executeLine("c1", kWaitsForAHostCall) +
           lineOf({{"kind", "hostResult"}, {"callId", "c1"}, {"requestId", "r1"}, {"succeeded", true}}),
       "host-result-invalid"},
      {"a host call of an unknown method", bootstrapLine + executeLine("c1", "await api.host('browser.navigate', {});"),
       "host-call-invalid"},
      {"a host call reusing an answered request id",
       bootstrapLine + executeLine("c1", kWaitsForAHostCall + kWaitsForAHostCall) + hostResultLine("c1", "r1", true, nullptr),
       "host-call-invalid"},
      {"a host call without params",
       bootstrapLine + executeLine("c1", "api.send({kind: 'hostCall', callId: api.callId, requestId: 'r1', method: 'browser.setup'});"),
       "host-call-invalid"},
      {"output of type html", bootstrapLine + executeLine("c1", "api.output({type: 'html'});"), "output-invalid"},
      {"output whose content is no object", bootstrapLine + executeLine("c1", "api.output('text');"), "output-invalid"},
      {"a completion with an extra key",
       bootstrapLine + executeLine("c1", "api.send({kind: 'complete', callId: api.callId, result: 1, extra: 2});"),
       "completion-invalid"},
      {"an event of an unknown kind", bootstrapLine + executeLine("c1", "api.send({kind: 'progress', callId: api.callId});"),
       "bootstrap-event-kind-unknown"},
      {"an event for another call",
       bootstrapLine + executeLine("c1", "api.send({kind: 'output', callId: 'c9', content: {type: 'text'}});"),
       "bootstrap-event-invalid"},
      {"an event that is not JSON", bootstrapLine + executeLine("c1", "api.send('nope');"), "bootstrap-event-invalid"},
      {"an event with a lone surrogate",
       bootstrapLine + executeLine("c1", "api.send('{\"kind\":\"output\",\"callId\":\"c1\",\"content\":{\"type\":\"text\",\"text\":\"' + '\\uD800' + '\"}}');"),
       "bootstrap-event-invalid"},
      {"an event after the program completed",
       bootstrapLine + executeLine("c1", "api.send({kind: 'complete', callId: api.callId, result: 1}); api.output({type: 'text'});"),
       "bootstrap-event-invalid"},
      {"a bootstrap that throws after completing",
       initializeLine("(() => { const send = __dursa_native_send; return {execute(callId) {"
                      " send(JSON.stringify({kind: 'complete', callId, result: null})); throw new Error('after'); }, receive() {}}; })()") +
           executeLine("c1", ""),
       "bootstrap-invocation-threw"},
      {"shutdown while a program runs", bootstrapLine + executeLine("c1", kWaitsForAHostCall) + lineOf({{"kind", "shutdown"}}),
       "shutdown-while-active"},
      {"shutdown with an extra key", lineOf({{"kind", "shutdown"}, {"now", true}}), "shutdown-while-active"},
      {"input that ends while a program runs", bootstrapLine + executeLine("c1", kWaitsForAHostCall), "input-ended-while-active"},
      {"input that ends inside a line", bootstrapLine + "{\"kind\":", "unterminated-input-frame"},
  };
  for (const auto& violation : cases) {
    SCOPED_TRACE(violation.name);
    OwnedBrowserWorkerPeer worker;
    ASSERT_TRUE(worker.sendBytes(violation.input));
    worker.process().closeStandardInput();
    EXPECT_EQ(lastLineBeforeTheEnd(worker), protocolErrorLine(violation.reason));
    EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(65));
  }
}

// Standard input that cannot be read (a directory) is reported before anything else happens.
TEST(OwnedBrowserWorker, ReportsInputThatCannotBeRead) {
  OwnedBrowserWorkerPeer worker("/bin/sh", {"-c", "exec \"$0\" < /", OwnedBrowserWorkerPeer::workerPath()});
  EXPECT_EQ(worker.readLineText(), protocolErrorLine("input-read-failed"));
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(65));
}

// A "failed" event of exactly 16 MiB is taken, but the report that carries its error along with the pending
// request ids would pass 16 MiB: it is never cut or sent.
TEST(OwnedBrowserWorker, ReportsALineThatWouldPassSixteenMebibytes) {
  OwnedBrowserWorkerPeer worker;
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  ASSERT_TRUE(worker.execute("c1", "api.host('browser.setup', {}, 'r1');"
                                   "const head = '{\"kind\":\"failed\",\"callId\":\"c1\",\"error\":{\"text\":\"', tail = '\"}}';"
                                   "api.send(head + 'x'.repeat(16777216 - head.length - tail.length) + tail);"));
  ASSERT_TRUE(worker.readLine());
  EXPECT_EQ(worker.readLineText(), protocolErrorLine("output-frame-invalid"));
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(65));
}

TEST(OwnedBrowserWorker, AcceptsIdentifiersAndCodeUpToTheirLimits) {
  OwnedBrowserWorkerPeer worker;
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  const std::string longestCallId(256, 'c');
  const std::string longestCode = "return 7;" + std::string(OwnedWorker::kMaximumCodeBytes - 9, ' ');
  ASSERT_TRUE(worker.execute(longestCallId, longestCode));
  EXPECT_EQ(worker.readLineText(), R"({"callId":")" + longestCallId + R"(","kind":"complete","result":7})");
  ASSERT_TRUE(worker.execute("empty", ""));
  EXPECT_EQ(worker.readLineText(), R"({"callId":"empty","kind":"complete","result":null})");
  EXPECT_EQ(worker.closeAndWait(), ownedWorkerExit(0));
}

// Lines are handled one at a time, in order: the second "execute" of one write arrives only after the
// first program has completed and written its lines.
TEST(OwnedBrowserWorker, HandlesTwoLinesOfOneWriteOneAfterTheOther) {
  OwnedBrowserWorkerPeer worker;
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  ASSERT_TRUE(worker.sendBytes(executeLine("c1", "api.output({type: 'text', text: 'one'}); return 1;") + executeLine("c2", "return 2;")));
  EXPECT_EQ(worker.readLineText(), R"({"callId":"c1","content":{"text":"one","type":"text"},"kind":"output"})");
  EXPECT_EQ(worker.readLineText(), R"({"callId":"c1","kind":"complete","result":1})");
  EXPECT_EQ(worker.readLineText(), R"({"callId":"c2","kind":"complete","result":2})");
  EXPECT_EQ(worker.closeAndWait(), ownedWorkerExit(0));
}

TEST(OwnedBrowserWorker, ReportsAProgramThatCompletesWithHostCallsPending) {
  OwnedBrowserWorkerPeer worker;
  ASSERT_TRUE(worker.initialize(kTestBootstrap));
  ASSERT_TRUE(worker.execute("c1", "api.host('browser.setup', {}, 'b'); api.host('browser.execute', {}, 'a'); return 1;"));
  EXPECT_EQ(worker.readLine()->at("requestId"), Json("b"));
  EXPECT_EQ(worker.readLine()->at("requestId"), Json("a"));
  EXPECT_EQ(worker.readLineText(),
            R"({"callId":"c1","error":{"code":"browserProgram.pendingCallsAtCompletion","decisionRequired":true,)"
            R"("evidence":{"outcomeUnknown":true,"pendingRequestIds":["a","b"],"workerUnusable":true}},"kind":"failed"})");
  EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(65));

  // A "failed" event brings its error along.
  OwnedBrowserWorkerPeer failing;
  ASSERT_TRUE(failing.initialize(kTestBootstrap));
  ASSERT_TRUE(failing.execute("c1", "api.host('browser.setup', {}, 'r1'); throw 'gave up';"));
  ASSERT_TRUE(failing.readLine());
  EXPECT_EQ(failing.readLineText(),
            R"({"callId":"c1","error":{"code":"browserProgram.pendingCallsAtCompletion","decisionRequired":true,)"
            R"("evidence":{"bootstrapError":{"message":"gave up"},"outcomeUnknown":true,"pendingRequestIds":["r1"],)"
            R"("workerUnusable":true}},"kind":"failed"})");
  EXPECT_EQ(failing.waitForExit(), ownedWorkerExit(65));
}

// The bootstrap's `execute` throws for code that does not compile; its `receive` throws for a request it
// never registered (one sent as a raw event), with another host call still pending.
TEST(OwnedBrowserWorker, ReportsABootstrapThatThrowsWhileAProgramRuns) {
  const struct {
    const char* name;
    std::string input;
    std::string report;
  } cases[] = {
      {"execute throws, nothing pending", executeLine("c1", ")("),
       R"({"callId":"c1","error":{"code":"browserProgram.bootstrapInvocationThrew","decisionRequired":true,)"
       R"("evidence":{"outcomeUnknown":false,"pendingCount":0,"workerUnusable":true}},"kind":"failed"})"},
      {"receive throws, one call pending",
       executeLine("c1", "api.send({kind: 'hostCall', callId: api.callId, requestId: 'r1', method: 'browser.setup', params: {}});"
                         "await api.host('browser.setup', {}, 'r2');") +
           hostResultLine("c1", "r1", true, nullptr),
       R"({"callId":"c1","error":{"code":"browserProgram.bootstrapInvocationThrew","decisionRequired":true,)"
       R"("evidence":{"outcomeUnknown":true,"pendingCount":1,"workerUnusable":true}},"kind":"failed"})"},
  };
  for (const auto& thrown : cases) {
    SCOPED_TRACE(thrown.name);
    OwnedBrowserWorkerPeer worker;
    ASSERT_TRUE(worker.initialize(kTestBootstrap));
    ASSERT_TRUE(worker.sendBytes(thrown.input));
    EXPECT_EQ(lastLineBeforeTheEnd(worker), thrown.report);
    EXPECT_EQ(worker.waitForExit(), ownedWorkerExit(65));
  }
}

}  // namespace
}  // namespace workers
