// The kernel's runtime core, driven through the real worker: cells, native requests and results,
// output budgets, cell timers and completion.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "workers/computer_program_worker/testing/computer_program_worker_peer.hpp"

namespace workers {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using platform::ChildTermination;
using testing::ComputerProgramWorkerPeer;
using testing::kExitedNormally;
using testing::kExitedWithFailure;
using testing::textOf;


JsonObject complete(std::string_view cell, bool success, bool resetRequired = false, std::string_view error = {}) {
  JsonObject frame{{"kind", "complete"}, {"cell", std::string(cell)}, {"success", success}, {"resetRequired", resetRequired}};
  if (!error.empty()) frame.emplace("error", std::string(error));
  return frame;
}

std::vector<std::string> outputTexts(const std::vector<JsonObject>& frames) {
  std::vector<std::string> texts;
  for (const auto& frame : frames) {
    if (textOf(frame, "kind") == "output") texts.push_back(textOf(frame, "text"));
  }
  return texts;
}

// Answers every native request with success and the given value.
ComputerProgramWorkerPeer::NativeAnswer answering(Json value) {
  return [value](const JsonObject& native) { return ComputerProgramWorkerPeer::resultFor(native, true, value); };
}

class KernelRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(worker.readReady()); }
  void TearDown() override {
    if (!ended) {
      EXPECT_EQ(worker.closeAndWait(), kExitedNormally);
    }
  }

  // The cell's output texts, checking that it completed with success.
  std::vector<std::string> outputOf(std::string_view cell, std::string_view code,
                                    const ComputerProgramWorkerPeer::NativeAnswer& answer = {}) {
    auto frames = worker.runCell(cell, code, answer);
    EXPECT_FALSE(frames.empty());
    if (!frames.empty()) {
      EXPECT_EQ(frames.back(), complete(cell, true)) << foundation::writeJson(Json(frames.back())).value_or("");
    }
    return outputTexts(frames);
  }

  ComputerProgramWorkerPeer worker;
  bool ended = false;
};

TEST_F(KernelRuntimeTest, ANativeRoundTripResolvesTheProgramsAwait) {
  std::vector<JsonObject> natives;
  auto frames = worker.runCell("c1", "const w = computer.getWindow(5); const v = await w.inspect(); emit(v.answer)",
                               [&](const JsonObject& native) {
                                 natives.push_back(native);
                                 return ComputerProgramWorkerPeer::resultFor(native, true, JsonObject{{"answer", "found"}});
                               });
  ASSERT_EQ(natives.size(), 1u);
  EXPECT_EQ(natives[0], (JsonObject{{"kind", "native"}, {"cell", "c1"}, {"id", 1}, {"method", "inspect"},
                                    {"arguments", JsonObject{{"windowId", 5}}},
                                    {"windowTarget", JsonObject{{"binding", nullptr}, {"windowId", 5}}},
                                    {"emit", true}, {"disableDiffing", false}}));
  EXPECT_EQ(outputTexts(frames), std::vector<std::string>{"found"});
  EXPECT_EQ(frames.back(), complete("c1", true));
}

TEST_F(KernelRuntimeTest, DeclarationsPersistAcrossCells) {
  outputOf("c1", "let x = 1; globalThis.f = () => x; function twice(n) { return 2 * n; } class Box {}");
  EXPECT_EQ(outputOf("c2", "emit(String(x) + String(twice(2)) + typeof Box)"), std::vector<std::string>{"14function"});
  EXPECT_EQ(outputOf("c3", "let x = 2; emit(String(f()) + String(x))"), std::vector<std::string>{"12"});
  EXPECT_EQ(outputOf("c4", "session.kept = 'yes'; await null; emit(session.kept)"), std::vector<std::string>{"yes"});
  EXPECT_EQ(outputOf("c5", "emit(typeof __computerSend + typeof __computerExecute + typeof __computerReceive)"),
            std::vector<std::string>{"undefinedundefinedundefined"});
}

TEST_F(KernelRuntimeTest, ACellCompletesEvenWhenTheProgramReplacesPromiseThen) {
  EXPECT_EQ(outputOf("c1", "Promise.prototype.then = function () { return this; }; emit('replaced')"),
            std::vector<std::string>{"replaced"});
}

TEST_F(KernelRuntimeTest, ASourceThatClosesTheWrapperFailsTheCompileCheckAndRunsNothing) {
  auto frames = worker.runCell("c1", "}) (); emit('escaped'); (async function () {");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(textOf(frames[0], "error").rfind("SyntaxError", 0), 0u) << textOf(frames[0], "error");
  EXPECT_EQ(frames[0].at("success"), Json(false));
}

TEST_F(KernelRuntimeTest, OneNativeRequestAtATime) {
  auto frames = worker.runCell(
      "c1",
      "const w = computer.getWindow(5); const first = w.inspect(); "
      "try { await w.inspect(); } catch (error) { emit(error.code + ': ' + error.evidence); } await first; emit('first done')",
      answering(JsonObject{}));
  EXPECT_EQ(outputTexts(frames), (std::vector<std::string>{"concurrentOperationUnsupported: Await each Computer operation.", "first done"}));
  EXPECT_EQ(frames.back(), complete("c1", true));
}

TEST_F(KernelRuntimeTest, AProgramThatLeavesARequestOpenNeedsAReset) {
  auto frames = worker.runCell("c1", "computer.getWindow(5).inspect();");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(textOf(frames[0], "method"), "inspect");
  EXPECT_EQ(frames[1], complete("c1", false, true, "unawaitedOperation"));
  // The session accepts no further cell: "cellAlreadyActive" escapes and ends the worker.
  ASSERT_TRUE(worker.execute("c2", "emit(1)"));
  EXPECT_EQ(worker.closeAndWait(), kExitedWithFailure);
  ended = true;
}

TEST_F(KernelRuntimeTest, AnUnawaitedImageEmissionIsAwaitedByTheCellsEnd) {
  auto frames = worker.runCell("c1", "nodeRepl.emitImage(new Uint8Array([1, 2, 3]));", answering(JsonObject{}));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(textOf(frames[0], "method"), "emitImage");
  EXPECT_EQ(frames[0].at("arguments"), Json(JsonObject{{"base64", "AQID"}}));
  EXPECT_EQ(frames[1], complete("c1", true));
}

TEST_F(KernelRuntimeTest, NativeFailuresRejectWithTheHostsCode) {
  const auto failing = [](const JsonObject& native) {
    return ComputerProgramWorkerPeer::resultFor(native, false, JsonObject{{"error", "windowNotFound"}, {"message", "gone"}});
  };
  EXPECT_EQ(outputOf("c1",
                     "try { await computer.listApplications(); } catch (error) { "
                     "emit([error.name, error.code, error.errorName, error.method, error.message, error.evidence.error].join()); }",
                     failing),
            std::vector<std::string>{"ComputerUseError,windowNotFound,windowNotFound,listApplications,gone,windowNotFound"});
  // Uncaught, it fails the cell without a diagnostic: the host already showed the failure.
  auto frames = worker.runCell("c2", "await computer.listApplications();", failing);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], complete("c2", false, false, "ComputerUseError: gone"));
}

// A result that matches no open request, or that leaves out the window binding of a handle's request,
// ends the worker.
TEST_F(KernelRuntimeTest, AResultThatDoesNotAnswerTheOpenRequestEndsTheWorker) {
  const struct {
    const char* name;
    const char* program;
    std::function<void(JsonObject&)> spoil;
  } cases[] = {
      {"another id", "await computer.listApplications();", [](JsonObject& result) { result["id"] = 7; }},
      {"another cell", "await computer.listApplications();", [](JsonObject& result) { result["cell"] = "c0"; }},
      {"no window binding", "await computer.getWindow(5).ocr();", [](JsonObject& result) { result.erase("windowBinding"); }},
  };
  for (const auto& answer : cases) {
    SCOPED_TRACE(answer.name);
    ComputerProgramWorkerPeer peer;
    ASSERT_TRUE(peer.readReady());
    ASSERT_TRUE(peer.execute("c1", answer.program));
    auto native = peer.readFrame();
    ASSERT_TRUE(native);
    auto result = ComputerProgramWorkerPeer::resultFor(*native, true, JsonObject{});
    answer.spoil(result);
    ASSERT_TRUE(peer.send(result));
    EXPECT_EQ(peer.closeAndWait(), kExitedWithFailure);
  }
}

TEST_F(KernelRuntimeTest, AResultReachesTheKernelWithAllItsKeys) {
  auto frames = worker.runCell("c1", "const v = await computer.listApplications({emit: false}); emit(v)", [](const JsonObject& native) {
    auto result = ComputerProgramWorkerPeer::resultFor(native, true, JsonObject{{"applications", JsonArray{}}});
    result["applicationInstructions"] = JsonObject{{"bundleIdentifier", "org.example.Editor"},
                                                   {"appSpecificInstructions", "Save with Control+S."}};
    result["extraKey"] = "kept";
    return result;
  });
  EXPECT_EQ(outputTexts(frames), (std::vector<std::string>{
                                     R"({"appSpecificInstructions":"Save with Control+S.","bundleIdentifier":"org.example.Editor"})",
                                     R"({"applications":[]})"}));
  // An application is described once per session.
  auto again = worker.runCell("c2", "await computer.listApplications({emit: false});", [](const JsonObject& native) {
    auto result = ComputerProgramWorkerPeer::resultFor(native, true, JsonObject{});
    result["applicationInstructions"] = JsonObject{{"bundleIdentifier", "org.example.Editor"},
                                                   {"appSpecificInstructions", "Save with Control+S."}};
    return result;
  });
  EXPECT_EQ(outputTexts(again), std::vector<std::string>{});
}

TEST_F(KernelRuntimeTest, AResultAlreadyShownIsNotEmittedAgainUntilItChanges) {
  EXPECT_EQ(outputOf("c1",
                     "const v = await computer.listApplications(); emit(v); emit({wrapped: v}); v.count = 2; emit(v)",
                     answering(JsonObject{{"count", 1}})),
            (std::vector<std::string>{R"({"wrapped":"[same native result already emitted in this cell]"})", R"({"count":2})"}));
  EXPECT_EQ(outputOf("c2", "emit('shown by the host'); emit('fresh')",
                     answering(JsonObject{})),
            (std::vector<std::string>{"shown by the host", "fresh"}));
}

TEST_F(KernelRuntimeTest, OutputStaysWithinTheCellsBudget) {
  // 120,832 bytes less the 1,024-byte reserve leaves 119,808; the refusal names the 120,832 that remain.
  const auto texts = outputOf("c1",
                              "try { emit('x'.repeat(119809)); } catch (error) { session.refused = error.code + ' ' + "
                              "error.evidence.requestedBytes + ' ' + error.evidence.remainingBytes; } emit('x'.repeat(119808)); "
                              "try { emit('y'); } catch (error) { session.refused += ', then ' + error.evidence.remainingBytes; }");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].size(), 119'808u);
  EXPECT_EQ(outputOf("c2", "emit(session.refused)"),
            std::vector<std::string>{"outputTooLarge 119809 120832, then 1024"});
  // Multi-byte texts count their UTF-8 bytes: 39,936 three-byte characters fit exactly, one more byte does not.
  EXPECT_EQ(outputOf("c3", "emit('\\u20ac'.repeat(39936)); try { emit('a'); } catch (error) { session.refused = error.code; }").size(), 1u);
  EXPECT_EQ(outputOf("c4", "emit(session.refused)"), std::vector<std::string>{"outputTooLarge"});
}

TEST_F(KernelRuntimeTest, OutputTurnsValuesIntoTexts) {
  EXPECT_EQ(outputOf("c1",
                     "emit(undefined); emit(5); emit({a: [1, 'b']}); emit(null); "
                     "for (const value of [() => 1, Symbol('s')]) { try { emit(value); } catch (error) { emit(error.code); } }"),
            (std::vector<std::string>{"undefined", "5", R"({"a":[1,"b"]})", "null", "unsupportedOutputValue", "unsupportedOutputValue"}));
  // Output after the cell has ended is refused: it would belong to no cell.
  outputOf("c2",
           "let p = Promise.resolve(); for (let i = 0; i < 10; i++) p = p.then(() => 0); "
           "p.then(() => { try { emit('late'); } catch (error) { session.late = error.code; } });");
  EXPECT_EQ(outputOf("c3", "emit(session.late)"), std::vector<std::string>{"cellNotActive"});
}

TEST_F(KernelRuntimeTest, TheLastTwoItemsAreKeptForDiagnostics) {
  auto frames = worker.runCell("c1", "await computer.listApplications({emit: false}); emit('third from last'); emit('too many')",
                               [](const JsonObject& native) {
                                 auto result = ComputerProgramWorkerPeer::resultFor(native, true, JsonObject{});
                                 result["remainingOutputItems"] = 3;
                                 return result;
                               });
  const auto texts = outputTexts(frames);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "third from last");
  auto diagnostic = foundation::readJson(texts[1]);
  ASSERT_TRUE(diagnostic);
  EXPECT_EQ(*diagnostic->findString("error"), "outputTooLarge");
  EXPECT_EQ(diagnostic->find("evidence")->find("availableNextSteps")->ifArray()->size(), 2u);
  EXPECT_EQ(textOf(frames.back(), "error"), "Error: outputTooLarge");
}

TEST_F(KernelRuntimeTest, ACellsOwnErrorsCarryTheirEvidence) {
  auto frames = worker.runCell("c1", "await computer.getWindow(0);");
  ASSERT_EQ(frames.size(), 2u);
  auto diagnostic = foundation::readJson(textOf(frames[0], "text"));
  ASSERT_TRUE(diagnostic);
  EXPECT_EQ(*diagnostic->findString("error"), "invalidWindowId");
  EXPECT_EQ(frames[1], complete("c1", false, false, "Error: invalidWindowId"));
  frames = worker.runCell("c2", "throw {toString() { throw 1; }}");
  EXPECT_EQ(frames.back(), complete("c2", false, false, "Unprintable program error"));
  frames = worker.runCell("c3", "const e = new Error('cyclic'); e.code = 'mine'; e.evidence = {}; e.evidence.self = e.evidence; throw e");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(textOf(frames[0], "text"),
            R"({"error":"programErrorEvidenceUnavailable","evidenceOmitted":true,"reason":"diagnosticSerializationFailed","sessionPreserved":true})");
}

TEST_F(KernelRuntimeTest, TimersBelongToTheirCell) {
  EXPECT_EQ(outputOf("c1",
                     "const order = []; await new Promise((done) => { setTimeout(() => order.push('b'), 5); "
                     "setTimeout(() => order.push('a'), 0); setTimeout(() => { order.push('c'); done(); }, 10); "
                     "order.push('scheduled'); }); emit(order.join())"),
            std::vector<std::string>{"scheduled,a,b,c"});
  EXPECT_EQ(outputOf("c2",
                     "const codes = []; for (const [callback, delay] of [[() => {}, 60001], ['text', 1], [() => {}, -1]]) { "
                     "try { setTimeout(callback, delay); } catch (error) { codes.push(error.code); } } "
                     "for (let i = 0; i < 64; i++) setTimeout(() => {}, 60000); "
                     "try { setTimeout(() => {}, 1); } catch (error) { codes.push(error.code); } "
                     "globalThis.late = 'not run'; emit(codes.join())"),
            std::vector<std::string>{"invalidTimer,invalidTimer,invalidTimer,timerCapacityReached"});
  // A timer still pending when its cell ended never runs.
  outputOf("c3", "setTimeout(() => { globalThis.late = 'ran'; }, 1);");
  EXPECT_EQ(outputOf("c4", "await new Promise((done) => setTimeout(done, 30)); emit(late)"), std::vector<std::string>{"not run"});
}

TEST_F(KernelRuntimeTest, ATimerCallbackThatThrowsFailsTheCell) {
  auto frames = worker.runCell("c1", "setTimeout(() => { throw new Error('from a timer'); }, 1); await new Promise(() => {});");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], complete("c1", false, false, "Error: from a timer"));
  EXPECT_EQ(outputOf("c2", "emit('next cell')"), std::vector<std::string>{"next cell"});
}

TEST_F(KernelRuntimeTest, ImageBytesTravelAsStandardBase64) {
  auto frames = worker.runCell("c1",
                               "const bytes = new Uint8Array(20000).map((_, i) => i * 7); await nodeRepl.emitImage(bytes);",
                               answering(JsonObject{}));
  ASSERT_EQ(frames.size(), 2u);
  std::string expected;
  for (int index = 0; index < 20000; ++index) expected.push_back(static_cast<char>(index * 7));
  EXPECT_EQ(*frames[0].at("arguments").findString("base64"), foundation::base64Encode(expected));
  EXPECT_EQ(outputOf("c2", "try { await nodeRepl.emitImage(new Uint8Array(0)); } catch (error) { emit(error.code) }"),
            std::vector<std::string>{"invalidImageBytes"});
}

TEST_F(KernelRuntimeTest, InvalidImageBytesInAResultEndTheWorker) {
  ASSERT_TRUE(worker.execute("c1", "await computer.getWindow(3).getScreenshot();"));
  auto native = worker.readFrame();
  ASSERT_TRUE(native);
  auto result = ComputerProgramWorkerPeer::resultFor(*native, true, JsonObject{}, JsonObject{{"windowId", 3}, {"processId", 9}, {"startSeconds", 1}, {"startMicroseconds", 2}});
  result["imageBase64"] = "not base64!";
  ASSERT_TRUE(worker.send(result));
  EXPECT_EQ(worker.closeAndWait(), kExitedWithFailure);
  ended = true;
}

}  // namespace
}  // namespace workers
