// The evaluation step: answers of Runtime.evaluate read as a table, the main frame's locator world in
// chromium (apart from the page's own scripts), and the world answers no page gives from a script.
#include "browser_provider/locator/evaluation/locator_evaluation_step.hpp"

#include <gtest/gtest.h>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;

BrowserProgramJSONValue evaluationJson(std::string_view text) {
  auto value = decodeBrowserProgramJSON(text);
  EXPECT_TRUE(value) << text;
  return value.value_or(BrowserProgramJSONValue());
}

TEST(LocatorEvaluationAnswer, ReadsTheValueOrThePagesExceptionFromEachShape) {
  struct Case {
    const char* answer;
    const char* value;     // the value read, or nullptr
    const char* evidence;  // else the pageWaitObservationInvalid evidence
  };
  const Case cases[] = {
      {R"({"result":{"type":"number","value":5}})", "5", nullptr},
      // A script that completes with nothing.
      {R"({"result":{"type":"undefined"}})", "null", nullptr},
      // Only an object is an exception; the result decides otherwise.
      {R"({"exceptionDetails":"thrown","result":{"type":"string","value":"kept"}})", R"("kept")", nullptr},
      {R"({"exceptionDetails":{"text":"Uncaught (in promise) Error: no"},"result":{"type":"object"}})", nullptr,
       "Uncaught (in promise) Error: no"},
      {R"({"exceptionDetails":{"text":7},"result":{}})", nullptr, "locator evaluation failed"},
      {R"({})", nullptr, "locator-runtime-result-invalid"},
      {R"([{"result":{}}])", nullptr, "locator-runtime-result-invalid"},
      {R"({"result":"5"})", nullptr, "locator-runtime-result-invalid"},
      {R"({"value":5})", nullptr, "locator-runtime-result-invalid"},
  };
  for (const Case& test : cases) {
    const auto read = readLocatorEvaluationResult(evaluationJson(test.answer));
    if (test.value != nullptr) {
      EXPECT_EQ(read, evaluationJson(test.value)) << test.answer;
    } else {
      EXPECT_EQ(read, std::unexpected(Failure::pageWaitObservationInvalid(test.evidence))) << test.answer;
    }
  }
}

class LocatorEvaluationBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("locator_resolution.html"); }

  std::expected<BrowserProgramJSONValue, Failure> pageEvaluate(const std::string& script,
                                                                PageSessionConnection* via = nullptr) {
    BrowserLocatorExecutionRequest request;
    request.operation = BrowserLocatorOperation::pageEvaluate;
    request.script = script;
    request.timeoutMilliseconds = 1000;
    return run(
        [&](Session& s) -> std::expected<BrowserProgramJSONValue, Failure> {
          auto mainFrame = fetchFrameTree(s);
          if (!mainFrame) return std::unexpected(mainFrame.error());
          return evaluateLocatorStep(s, request, std::nullopt, mainFrame->frameID);
        },
        via);
  }
};

TEST_F(LocatorEvaluationBed, PageEvaluateSeesTheDocumentButNotThePagesGlobals) {
  evaluateInPage("window.pageGlobal = 5; true");
  EXPECT_EQ(pageEvaluate("() => [typeof window.pageGlobal, document.title]"),
            evaluationJson(R"(["undefined","Locator resolution"])"));
  EXPECT_EQ(pageEvaluate("() => { document.body.dataset.seen = 'yes'; }"), BrowserProgramJSONValue());
  EXPECT_EQ(evaluateInPage("document.body.dataset.seen"), foundation::Json("yes"));
  // An empty scope has no frame to run in.
  auto empty = run([](Session& s) {
    return evaluateLocatorStep(s, BrowserLocatorExecutionRequest{}, BrowserLocatorFrameScope{}, "main");
  });
  EXPECT_EQ(empty, std::unexpected(Failure::stalePageReference("frame-locator-empty-path")));
}

TEST_F(LocatorEvaluationBed, AWorldAnswerWithoutAPositiveContextIsInvalid) {
  for (const char* world : {R"({"executionContextId":0})", R"({"executionContextId":2.0})", R"({"id":3})"}) {
    auto scripted = this->scripted([&](const testing::ScriptedPageCommand& command)
                                       -> std::optional<testing::ScriptedPageCommands::Answer> {
      if (command.method != "Page.createIsolatedWorld") return std::nullopt;
      return evaluationJson(world);
    });
    EXPECT_EQ(pageEvaluate("() => 1", &scripted),
              std::unexpected(Failure::pageWaitObservationInvalid("locator-isolated-world-invalid")))
        << world;
    EXPECT_EQ(std::ranges::count(scripted.methods(), "Runtime.evaluate"), 0) << world;
  }
}

}  // namespace
}  // namespace browser_provider
