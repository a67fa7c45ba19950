// The computer API of the kernel, driven through the real worker: the requests each method sends, and
// the checks that refuse a call before anything is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "workers/computer_program_worker/testing/computer_program_worker_peer.hpp"

namespace workers {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using testing::ComputerProgramWorkerPeer;
using testing::kExitedNormally;
using testing::textOf;

Json parsed(std::string_view text) { return foundation::readJson(text).value(); }

std::string written(const Json& value) { return foundation::writeJson(value).value_or("?"); }

// An observation of window 5: a button (index 0) holding a label (index 1), and a node with the id "e7"
// at index 3 that has no bounds.
const char* const kObservation = R"({"elements":[
  {"id":"e1","elementIndex":0,"description":"OK","bounds":{"x":10,"y":20,"width":100,"height":40},
   "children":[{"id":"e2","elementIndex":1,"description":"label","bounds":{"x":12,"y":22,"width":10,"height":10}}]},
  {"id":"e7","elementIndex":3,"description":"no bounds"}]})";

// A search that found the button again; and a later complete observation that holds one other node.
const char* const kSearchResult = R"({"queries":[{"query":"OK","matches":[{"id":"e1","elementIndex":0,"description":"OK"}]}]})";
const char* const kLaterObservation = R"({"accessibility":{"elements":[{"id":"e9","elementIndex":0,"description":"new"}]}})";

struct CellRun {
  std::vector<JsonObject> natives;
  std::vector<std::string> outputs;
  JsonObject completion;
};

class KernelApiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(worker.readReady()); }
  void TearDown() override { EXPECT_EQ(worker.closeAndWait(), kExitedNormally); }

  // Runs a cell whose natives are answered like a small desktop: "inspect" gets the observation above,
  // "getWindowGeometry" a window `windowHeight` high, everything else an empty object.
  CellRun run(std::string_view code, int windowHeight = 800) {
    CellRun cellRun;
    auto frames = worker.runCell("cell" + std::to_string(++cells_), code, [&](const JsonObject& native) {
      cellRun.natives.push_back(native);
      const auto method = textOf(native, "method");
      Json value = JsonObject{};
      const bool searches = native.at("arguments").find("queries") != nullptr;
      if (method == "inspect") value = parsed(searches ? kSearchResult : kObservation);
      if (method == "getAXState" && !searches) value = parsed(kLaterObservation);
      if (method == "getWindowGeometry") value = JsonObject{{"width", 300}, {"height", windowHeight}};
      if (method == "resolveApplication") value = JsonObject{{"bundleIdentifier", "org.example.Editor"}};
      if (method == "resolveAppWindow") value = JsonObject{{"windowId", 8}};
      Json binding = nullptr;
      if (native.at("windowTarget").ifObject() != nullptr) {
        binding = JsonObject{{"windowId", native.at("windowTarget").find("windowId") ? *native.at("windowTarget").find("windowId") : Json(0)},
                             {"processId", 40}, {"startSeconds", 1}, {"startMicroseconds", 2}};
      }
      return ComputerProgramWorkerPeer::resultFor(native, true, value, binding);
    });
    for (const auto& frame : frames) {
      if (textOf(frame, "kind") == "output") cellRun.outputs.push_back(textOf(frame, "text"));
      if (textOf(frame, "kind") == "complete") cellRun.completion = frame;
    }
    return cellRun;
  }

  // The code of the error a program raises, or "no error".
  std::string codeRaisedBy(std::string_view program, std::size_t expectedNatives = 0) {
    const auto cellRun = run(std::string("try { ") + std::string(program) + "; emit('no error'); } catch (error) { emit(error.code); }");
    EXPECT_EQ(cellRun.natives.size(), expectedNatives) << program;
    return cellRun.outputs.empty() ? "" : cellRun.outputs.back();
  }

  ComputerProgramWorkerPeer worker;
  int cells_ = 0;
};

constexpr std::string_view kObserved = "const w = computer.getWindow(5); await w.inspect(); ";

TEST_F(KernelApiTest, EachMethodSendsItsRequest) {
  const struct {
    const char* name;
    std::string program;
    const char* method;
    const char* arguments;
  } cases[] = {
      {"click at a point", "await computer.getWindow(5).click([100, 200])", "pointer",
       R"({"actions":[{"button":"left","count":1,"operation":"repeatClick","point":{"x":100,"y":200}}],"delivery":"backgroundOnly","windowId":5})"},
      {"click on an index", std::string(kObserved) + "await w.click(0)", "clickElement",
       R"({"button":"left","count":1,"delivery":"backgroundOnly","elementId":"e1","windowId":5})"},
      {"click with aliases", "await computer.getWindow(5).click([1, 2], {clickCount: 2, mouseButton: ' R '})", "pointer",
       R"({"actions":[{"button":"right","count":2,"operation":"repeatClick","point":{"x":1,"y":2}}],"delivery":"backgroundOnly","windowId":5})"},
      {"click on a node of the observation", std::string(kObserved) + "await w.click(w.lastObservation.nodes[1], {delivery: 'foreground'})",
       "clickElement", R"({"button":"left","count":1,"delivery":"foregroundOnly","elementId":"e2","windowId":5})"},
      {"shortcut", "await computer.getWindow(5).pressKey('super+c')", "keyboard",
       R"({"actions":[{"key":"c","modifiers":["command"],"operation":"shortcut"}],"delivery":"background","windowId":5})"},
      {"modifiers once each, first seen first", "await computer.getWindow(5).pressKey('cmd+Shift+meta+x')", "keyboard",
       R"({"actions":[{"key":"x","modifiers":["command","shift"],"operation":"shortcut"}],"delivery":"background","windowId":5})"},
      {"three keys", "await computer.getWindow(5).pressKey('a  b Return')", "keyboard",
       R"({"actions":[{"key":"a","operation":"pressKey"},{"key":"b","operation":"pressKey"},{"key":"Return","operation":"pressKey"}],"delivery":"background","windowId":5})"},
      {"key with focus", "await computer.getWindow(5).pressKey('x', {focus: [3, 4]})", "keyboard",
       R"({"actions":[{"key":"x","operation":"pressKey","target":{"x":3,"y":4}}],"delivery":"background","windowId":5})"},
      {"typed text with a misspelt delivery", "await computer.getWindow(5).typeText('hi', {deliery: 'foreground'})", "keyboard",
       R"({"actions":[{"operation":"typeText","text":"hi"}],"delivery":"foreground","windowId":5})"},
      {"paste", "await computer.getWindow(5).paste('hi')", "keyboard",
       R"({"actions":[{"format":"text","operation":"paste","text":"hi"}],"delivery":"background","windowId":5})"},
      {"repeated key", "await computer.getWindow(5).repeatKey('Down', 3)", "keyboard",
       R"({"actions":[{"count":3,"key":"Down","modifiers":[],"operation":"repeatKey"}],"delivery":"background","windowId":5})"},
      {"hold", "await computer.getWindow(5).holdPointer({x: 1, y: 2})", "pointer",
       R"({"actions":[{"button":"left","durationMs":500,"operation":"press","point":{"x":1,"y":2}}],"delivery":"backgroundOnly","windowId":5})"},
      {"drag", "await computer.getWindow(5).drag([1, 2], [3, 4], {destinationWindow: 9})", "pointer",
       R"({"actions":[{"destinationWindowId":9,"durationMs":0,"from":{"x":1,"y":2},"operation":"drag","to":{"x":3,"y":4}}],"delivery":"backgroundOnly","windowId":5})"},
      {"move to an indexed node's centre", std::string(kObserved) + "await w.move(0)", "pointer",
       R"({"actions":[{"operation":"move","point":{"x":60,"y":40}}],"delivery":"backgroundOnly","windowId":5})"},
      {"scroll an element", std::string(kObserved) + "await w.scroll(0, 'D')", "scrollElement",
       R"({"direction":"down","elementId":"e1","pages":1,"windowId":5})"},
      {"scroll by a delta", "await computer.getWindow(5).scroll([1, 1], 40, {deltaX: -3})", "pointer",
       R"({"actions":[{"deltaX":-3,"deltaY":40,"operation":"scroll","point":{"x":1,"y":1}}],"delivery":"backgroundOnly","windowId":5})"},
      {"set a value", std::string(kObserved) + "await w.setValue(1, 'new')", "accessibility",
       R"({"actions":[{"elementId":"e2","operation":"setValue","value":"new"}],"interActionDelayMs":0,"windowId":5})"},
      {"select text", std::string(kObserved) + "await w.selectText(0, 'abc', {prefix: 'x'})", "accessibility",
       R"({"actions":[{"elementId":"e1","operation":"selectText","prefix":"x","text":"abc"}],"interActionDelayMs":0,"windowId":5})"},
      {"read an element", std::string(kObserved) + "await w.read(0)", "read",
       R"({"elementIds":["e1"],"fieldReads":[{"elementId":"e1","field":"value","maxCharacters":12000,"offset":0}],"windowId":5})"},
      {"read a request", std::string(kObserved) + "await w.read({elementIds: [0, 1], subtreeRootElementId: 0})", "read",
       R"({"elementIds":["e1","e2"],"subtreeRootElementId":"e1","windowId":5})"},
      {"wait for a text", "await computer.getWindow(5).waitFor('Done', {timeout: 3000})", "waitFor",
       R"({"condition":{"text":"Done"},"timeoutMs":3000,"windowId":5})"},
      {"read a region of an element", std::string(kObserved) + "await w.readRegion(0, {maxScreens: 2})", "readRegion",
       R"({"direction":"down","maxScreens":2,"region":{"elementId":"e1","kind":"accessibility"},"windowId":5})"},
      {"read a pointer region", "await computer.getWindow(5).readRegion({region: {kind: 'pointer', point: [5, 6]}})", "readRegion",
       R"({"region":{"delivery":"backgroundOnly","kind":"pointer","point":{"x":5,"y":6}},"windowId":5})"},
      {"search observation", "await computer.getWindow(5).getAXState('Save')", "getAXState",
       R"({"queries":["Save"],"windowId":5})"},
      {"list windows", "await computer.listWindows({bundleIdentifier: 'org.example.Editor'})", "listWindows",
       R"({"bundleIdentifier":"org.example.Editor"})"},
      {"describe images", "await computer.describe(computer.getWindow(4), 'What is shown?')", "describeImages",
       R"({"images":[{"windowId":4}],"prompt":"What is shown?"})"},
  };
  for (const auto& request : cases) {
    SCOPED_TRACE(request.name);
    const auto cellRun = run(request.program);
    ASSERT_FALSE(cellRun.natives.empty());
    const auto& native = cellRun.natives.back();
    EXPECT_EQ(textOf(native, "method"), request.method);
    EXPECT_EQ(written(native.at("arguments")), written(parsed(request.arguments)));
    EXPECT_EQ(cellRun.completion.at("success"), Json(true)) << written(cellRun.completion);
  }
}

TEST_F(KernelApiTest, RequestsNamingObservedElementsSayTheyNeedTheObservedWindow) {
  auto cellRun = run(std::string(kObserved) + "await w.click(0); await w.click([1, 1]); await w.click(1);");
  ASSERT_EQ(cellRun.natives.size(), 4u);
  EXPECT_EQ(written(cellRun.natives[1].at("windowTarget")),
            R"({"binding":{"processId":40,"startMicroseconds":2,"startSeconds":1,"windowId":5},"requiresObservedWindow":true,"windowId":5})");
  EXPECT_EQ(cellRun.natives[2].at("windowTarget").find("requiresObservedWindow"), nullptr);
  EXPECT_EQ(cellRun.natives[0].at("emit"), Json(true));
}

TEST_F(KernelApiTest, ScrollingByPagesMeasuresTheWindowFirst) {
  const struct {
    int windowHeight;
    const char* call;
    int deltaY;
  } cases[] = {{60, "'down'", 100}, {800, "'d'", 800}, {800, "'down', 2.5", 2000}, {800, "'up'", -800}};
  for (const auto& scroll : cases) {
    SCOPED_TRACE(scroll.call);
    const auto cellRun = run(std::string("await computer.getWindow(5).scroll([5, 5], ") + scroll.call + ")", scroll.windowHeight);
    ASSERT_EQ(cellRun.natives.size(), 2u);
    EXPECT_EQ(textOf(cellRun.natives[0], "method"), "getWindowGeometry");
    EXPECT_EQ(cellRun.natives[0].at("emit"), Json(false));
    EXPECT_EQ(*cellRun.natives[1].at("arguments").find("actions")->ifArray()->front().find("deltaY"), Json(scroll.deltaY));
  }
}

TEST_F(KernelApiTest, RefusesBadCallsBeforeSendingAnything) {
  const struct {
    const char* program;
    const char* code;
  } cases[] = {
      {"computer.getWindow(0)", "invalidWindowId"},
      {"computer.getWindow(2 ** 32)", "invalidWindowId"},
      {"computer.getWindow(4294967295)", "no error"},
      {"await computer.getWindow(5).click(7)", "invalidElementIndex"},
      {"await computer.getWindow(5).click('e12')", "invalidElementReference"},
      {"await computer.getWindow(5).click([1, 2], {count: 2, clickCount: 3})", "invalidClickOptions"},
      {"await computer.getWindow(5).click([1, 2], {speed: 2})", "invalidClickOptions"},
      {"await computer.getWindow(5).click([1, 2], {delivery: 'sideways'})", "invalidDelivery"},
      {"await computer.getWindow(5).click([1, 2], [])", "invalidClickOptions"},
      {"await computer.getWindow(5).pressKey('hyper+c')", "unsupportedKeyModifier"},
      {"await computer.getWindow(5).pressKey('ctrl+')", "invalidKey"},
      {"await computer.getWindow(5).pressKey('   ')", "invalidKey"},
      {"await computer.getWindow(5).pressKey('ctrl+c', {modifiers: ['shift']})", "conflictingKeyModifiers"},
      {"await computer.getWindow(5).scroll([1, 1], 'down', 33)", "invalidScrollPages"},
      {"await computer.getWindow(5).scroll([1, 1], 'sideways')", "invalidScrollDirection"},
      {"await computer.getWindow(5).typeText('x', {delivery: 'background', deliery: 'foreground'})", "invalidTypeTextOptions"},
      {"await computer.getWindow(5).waitFor('Done', {timeoutMs: 3001})", "invalidWaitTimeout"},
      {"await computer.getWindow(5).waitFor({text: 'x', windowId: 3})", "windowHandleTargetOverride"},
      {"await computer.getApp(computer.getWindow(5))", "invalidAppIdentity"},
      {"await computer.getApp('Editor', {observe: 'yes'})", "invalidGetAppOptions"},
      {"await computer.getWindow(5).readRegion({kind: 'accessibility'})", "invalidReadRegionRequest"},
      {"computer.help('nope')", "unknownHelpTopic"},
      {"setTimeout(() => {}, 60001)", "invalidTimer"},
      {"await nodeRepl.emitImage({})", "imageBytesUnavailable"},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.program);
    EXPECT_EQ(codeRaisedBy(refusal.program), refusal.code);
  }
}

TEST_F(KernelApiTest, ElementsMustBeOriginalNodesOfTheSameWindow) {
  const struct {
    const char* program;
    const char* outcome;
  } cases[] = {
      {"await w.click({...w.lastObservation.nodes[0]})", "invalidElementReference unboundElementObject"},
      {"await w.click(w.lastObservation.ref('e2'))", "no error"},
      {"await w.click(w.lastObservation.ref(1))", "no error"},
      {"const other = computer.getWindow(6); await other.inspect(); await w.click(other.lastObservation.nodes[0])",
       "invalidElementReference differentWindow 6"},
      {"w.lastObservation.ref('e99')", "elementNotInObservation"},
      {"await w.click(7)", "invalidElementIndex e7 3"},
      {"await w.move(3)", "elementBoundsUnavailable"},
  };
  for (const auto& element : cases) {
    SCOPED_TRACE(element.program);
    const auto cellRun = run(std::string(kObserved) + "try { " + element.program + "; emit('no error'); } catch (error) { emit([error.code, "
                             "error.evidence && error.evidence.reason, error.evidence && error.evidence.ownerWindowId, error.evidence && "
                             "error.evidence.possibleIDConfusion && error.evidence.possibleIDConfusion.id, error.evidence && "
                             "error.evidence.possibleIDConfusion && error.evidence.possibleIDConfusion.elementIndex].filter((part) => part !== "
                             "undefined && part !== null).join(' ')); }");
    ASSERT_FALSE(cellRun.outputs.empty());
    EXPECT_EQ(cellRun.outputs.back(), element.outcome);
  }
}

TEST_F(KernelApiTest, OnlyACompleteObservationReplacesTheIndexes) {
  // A search result refreshes what it holds and keeps the other indexes.
  EXPECT_EQ(codeRaisedBy(std::string(kObserved) + "await w.inspect('OK'); await w.click(3)", 3), "no error");
  // A complete observation without index 3 removes it.
  EXPECT_EQ(codeRaisedBy(std::string(kObserved) + "await w.getAXState(); await w.click(3)", 2), "invalidElementIndex");
  EXPECT_EQ(codeRaisedBy(std::string(kObserved) + "await w.getAXState(); await w.click(0)", 3), "no error");
}

TEST_F(KernelApiTest, GetAppResolvesObservesAndFollowsTheApplication) {
  const auto cellRun = run("const app = await computer.getApp('Editor'); emit(String(app.windowId))");
  ASSERT_EQ(cellRun.natives.size(), 3u);
  EXPECT_EQ(written(cellRun.natives[0].at("arguments")), R"({"identity":"Editor"})");
  EXPECT_EQ(written(cellRun.natives[1].at("arguments")), R"({"bundleIdentifier":"org.example.Editor"})");
  EXPECT_EQ(textOf(cellRun.natives[2], "method"), "getAXState");
  EXPECT_EQ(cellRun.natives[2].at("disableDiffing"), Json(true));
  EXPECT_EQ(written(cellRun.natives[2].at("windowTarget")),
            R"({"application":true,"applicationBundleIdentifier":"org.example.Editor","binding":null,"windowId":8})");
  EXPECT_EQ(cellRun.outputs, std::vector<std::string>{"8"});
}

TEST_F(KernelApiTest, AnApplicationHandleMovesWithItsWindow) {
  ASSERT_TRUE(worker.execute("c1", "const app = await computer.getApp('Editor', {observe: false}); await app.inspect(); "
                                   "await app.ocr(); emit(app.windowId + ' ' + String(app.lastObservation === undefined))"));
  for (int request = 0; request < 3; ++request) {
    auto native = worker.readFrame();
    ASSERT_TRUE(native);
    const auto method = textOf(*native, "method");
    Json value = JsonObject{};
    if (method == "resolveApplication") value = JsonObject{{"bundleIdentifier", "org.example.Editor"}};
    if (method == "resolveAppWindow") value = JsonObject{{"windowId", 8}};
    if (method == "inspect") value = parsed(kObservation);
    Json binding = nullptr;
    if (method == "inspect") binding = JsonObject{{"windowId", 8}, {"processId", 40}, {"startSeconds", 1}, {"startMicroseconds", 2}};
    worker.send(ComputerProgramWorkerPeer::resultFor(*native, true, value, binding));
  }
  // The application's window was replaced: the handle takes the new window and forgets the old indexes.
  auto native = worker.readFrame();
  ASSERT_TRUE(native);
  worker.send(ComputerProgramWorkerPeer::resultFor(*native, true, JsonObject{{"nothing", true}},
                                                   JsonObject{{"windowId", 11}, {"processId", 41}, {"startSeconds", 3}, {"startMicroseconds", 4}}));
  auto output = worker.readFrame();
  ASSERT_TRUE(output);
  EXPECT_EQ(textOf(*output, "text"), "11 true");
  EXPECT_EQ(textOf(*worker.readFrame(), "kind"), "complete");
}

TEST_F(KernelApiTest, TheFacadeListsApplicationsAndReportsFailuresInItsState) {
  auto frames = worker.runCell("c1", "const state = await cua.getState(); emit(String(state.errors.length))", [](const JsonObject& native) {
    return ComputerProgramWorkerPeer::resultFor(native, false, JsonObject{{"error", "listFailed"}, {"message", "no list"}});
  });
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(textOf(frames[1], "text"), R"({"apps":[],"browsers":[],"errors":["no list"]})");
  frames = worker.runCell("c2", "await cua.listApps()", [](const JsonObject& native) {
    return ComputerProgramWorkerPeer::resultFor(
        native, true, JsonObject{{"applications", JsonArray{JsonObject{{"bundleIdentifier", "org.example.Editor"}, {"name", "Editor"}}}}});
  });
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(textOf(frames[1], "text"), R"([{"id":"org.example.Editor","displayName":"Editor","isRunning":true}])");
}

TEST_F(KernelApiTest, HelpExplainsEveryTopic) {
  const auto cellRun = run("computer.help(); for (const topic of ['workflow', 'observe', 'actions', 'read', 'readRegion']) computer.help(topic);");
  ASSERT_EQ(cellRun.outputs.size(), 6u);
  EXPECT_NE(cellRun.outputs[0].find("no Node.js, shell, general file or network access"), std::string::npos);
  EXPECT_NE(cellRun.outputs[3].find("0 through 60000 ms, at most 64"), std::string::npos);
  EXPECT_NE(cellRun.outputs[3].find("0 through 3000 ms"), std::string::npos);
  EXPECT_NE(cellRun.outputs[4].find("12000 characters"), std::string::npos);
}

}  // namespace
}  // namespace workers
