// The locator page script in a real page: Debian's chromium shows a fixture page, and each request's script
// runs in a fresh isolated world of its main frame, as the locator engine runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "browser_provider/locator/page_script/browser_locator_execution_request.hpp"
#include "browser_provider/prepared_sessions/frames/testing/test_chromium.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
// Named, so its helpers stay apart from other test files compiled in one batch.
namespace locator_page_script_test {

using namespace std::chrono_literals;
using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Operation = BrowserLocatorOperation;
using State = BrowserLocatorWaitState;

Json jsonOf(std::string_view text) {
  auto value = decodeBrowserProgramJSON(text);
  EXPECT_TRUE(value) << text;
  return value ? Json(*value) : Json();
}

BrowserLocatorPlan plan(std::string_view text) { return BrowserLocatorPlan{jsonOf(text)}; }

// A value the page answered, or the text of the exception it threw.
struct Answer {
  std::optional<Json> value;
  std::string exception;
};

std::string describe(const Answer& answer) {
  return answer.value ? encodedData(*answer.value).value_or("?") : "exception " + answer.exception;
}

// What an operation's script threw, as chromium reports a rejected awaited promise.
std::string thrown(std::string_view message) { return "Uncaught (in promise) Error: " + std::string(message); }

class LocatorPageScriptBed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::startTestChromium();
    browser_ = testing::testChromiumBrowser();
    ASSERT_NE(browser_, nullptr);
    const std::string url = testing::testFixturePages()->url(stand_ins::kFixtureSiteA, "/pages/locator_plans.html");
    auto created = browser_->command("Target.createTarget", JsonObject{{"url", url}});
    ASSERT_TRUE(created) << created.error();
    auto attached = browser_->command("Target.attachToTarget",
                                      JsonObject{{"targetId", *created->findString("targetId")}, {"flatten", true}});
    ASSERT_TRUE(attached) << attached.error();
    session_ = new std::string(*attached->findString("sessionId"));
    const std::string loaded = "document.readyState === 'complete' && location.href === " + *foundation::writeJson(url);
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (true) {
      auto state = browser_->command("Runtime.evaluate", JsonObject{{"expression", loaded}}, *session_);
      const Json* value = state ? state->find("result") : nullptr;
      if (value != nullptr && value->find("value") != nullptr && *value->find("value") == Json(true)) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << url << " did not load";
      std::this_thread::sleep_for(50ms);
    }
    auto tree = browser_->command("Page.getFrameTree", JsonObject{}, *session_);
    ASSERT_TRUE(tree) << tree.error();
    mainFrame_ = new std::string(*tree->find("frameTree")->find("frame")->findString("id"));
  }
  static void TearDownTestSuite() {
    delete mainFrame_;
    delete session_;
    testing::stopTestChromium();
    browser_ = nullptr;
  }

  static BrowserLocatorExecutionRequest request(Operation operation, std::optional<std::string_view> planText) {
    BrowserLocatorExecutionRequest built;
    built.target = BrowserPageTarget{"instance", "connection", 1};
    built.operation = operation;
    if (planText) built.plan = plan(*planText);
    built.timeoutMilliseconds = 3000;
    return built;
  }

  // The request's script, run as the locator engine runs it: in a new isolated world of the main frame.
  static Answer evaluate(const BrowserLocatorExecutionRequest& request) {
    auto expression = request.pageExpression();
    if (!expression) return {std::nullopt, "not built: " + expression.error().code()};
    auto world = browser_->command(
        "Page.createIsolatedWorld",
        JsonObject{{"frameId", *mainFrame_}, {"worldName", "corvane-talvo-locator-v1"}, {"grantUniveralAccess", false}},
        *session_);
    if (!world) return {std::nullopt, "no world: " + world.error()};
    auto answer = browser_->command("Runtime.evaluate",
                                    JsonObject{{"expression", *expression},
                                               {"contextId", *world->find("executionContextId")},
                                               {"returnByValue", true},
                                               {"awaitPromise", true},
                                               {"includeCommandLineAPI", false},
                                               {"silent", true},
                                               {"userGesture", false}},
                                    *session_);
    if (!answer) return {std::nullopt, "no answer: " + answer.error()};
    if (const Json* details = answer->find("exceptionDetails")) return {std::nullopt, *details->findString("text")};
    const Json* value = answer->find("result")->find("value");
    return {value == nullptr ? Json() : *value, ""};
  }

  // The ids of the elements a plan finds, in the order the page script gives them.
  static Answer idsFound(std::string_view planText) {
    auto ids = request(Operation::evaluateAll, planText);
    ids.script = "(elements) => elements.map((element) => element.id)";
    return evaluate(ids);
  }

  static inline testing::ChromiumDebuggingPipe* browser_ = nullptr;
  static inline std::string* session_ = nullptr;
  static inline std::string* mainFrame_ = nullptr;
};

TEST_F(LocatorPageScriptBed, EachNodeKindFindsItsElementsInDocumentOrder) {
  struct Case {
    const char* plan;
    const char* ids;
  };
  const Case cases[] = {
      {R"({"kind":"css","selector":"li.fruit"})", R"(["apple","banana","cherry"])"},
      // The innermost elements whose text matches: the span, not the button around it.
      {R"({"kind":"text","matcher":{"kind":"string","value":"Save"},"exact":true})", R"(["save-label"])"},
      {R"({"kind":"text","matcher":{"kind":"string","value":"save"}})", R"(["save-label","save-as"])"},
      {R"({"kind":"text","matcher":"save as"})", R"(["save-as"])"},
      {R"({"kind":"text","matcher":{"kind":"regex","source":"^save as$","flags":"i"}})", R"(["save-as"])"},
      {R"({"kind":"label","matcher":{"kind":"string","value":"E-mail address"},"exact":true})", R"(["email"])"},
      {R"({"kind":"label","matcher":{"kind":"string","value":"e-mail"},"exact":true})", "[]"},
      {R"({"kind":"label","matcher":{"kind":"string","value":"secret"}})", R"(["secret"])"},
      {R"({"kind":"label","matcher":{"kind":"string","value":"Search box"}})", R"(["search"])"},
      // An id of aria-labelledby that names nothing is passed over.
      {R"({"kind":"label","matcher":{"kind":"regex","source":"^One-time","flags":""}})", R"(["code"])"},
      {R"({"kind":"placeholder","matcher":{"kind":"string","value":"find"}})", R"(["search"])"},
      {R"({"kind":"placeholder","matcher":{"kind":"string","value":"find"},"exact":true})", "[]"},
      {R"({"kind":"testId","value":"note"})", R"(["outside-note","inside-note"])"},
      {R"({"kind":"testId","value":"Note"})", "[]"},
      {R"({"kind":"descendant","base":{"kind":"css","selector":"section"},"child":{"kind":"testId","value":"note"}})",
       R"(["outside-note","inside-note"])"},
      {R"({"kind":"descendant","base":{"kind":"css","selector":"#inside, section"},
           "child":{"kind":"css","selector":"p"}})", R"(["outside-note","inside-note"])"},
      // The right side of "and" looks at the whole document: its first note is outside the scope.
      {R"({"kind":"descendant","base":{"kind":"css","selector":"#inside"},"child":{"kind":"and",
           "left":{"kind":"css","selector":"p"},
           "right":{"kind":"nth","base":{"kind":"css","selector":"p.note"},"index":0}}})", "[]"},
      {R"({"kind":"descendant","base":{"kind":"css","selector":"#inside"},"child":{"kind":"and",
           "left":{"kind":"css","selector":"p"},
           "right":{"kind":"nth","base":{"kind":"css","selector":"p.note"},"index":-1}}})", R"(["inside-note"])"},
      {R"({"kind":"or","left":{"kind":"css","selector":"#cherry"},"right":{"kind":"css","selector":"li"}})",
       R"(["cherry","apple","banana"])"},
      {R"({"kind":"nth","base":{"kind":"css","selector":"li"},"index":-1})", R"(["cherry"])"},
      {R"({"kind":"nth","base":{"kind":"css","selector":"li"},"index":1})", R"(["banana"])"},
      {R"({"kind":"nth","base":{"kind":"css","selector":"li"},"index":3})", "[]"},
      {R"({"kind":"nth","base":{"kind":"css","selector":"li"},"index":-4})", "[]"},
      {R"({"kind":"filter","base":{"kind":"css","selector":"li"},"hasText":{"kind":"string","value":"RIPE"}})",
       R"(["banana"])"},
      {R"({"kind":"filter","base":{"kind":"css","selector":"li"},"hasNotText":{"kind":"regex","source":"an","flags":""}})",
       R"(["apple","cherry"])"},
      {R"({"kind":"filter","base":{"kind":"css","selector":"li"},"has":{"kind":"css","selector":"b"}})", R"(["banana"])"},
      {R"({"kind":"filter","base":{"kind":"css","selector":"li"},"hasNot":{"kind":"css","selector":"b"}})",
       R"(["apple","cherry"])"},
      {R"({"kind":"filter","base":{"kind":"css","selector":"#hidden-area p"},"visible":true})", R"(["shown"])"},
      {R"({"kind":"filter","base":{"kind":"css","selector":"#hidden-area p"},"visible":false})",
       R"(["gone","invisible","empty"])"},
      // The role query: the name as a contained text unless exact, a matcher, or a regular expression whose
      // source holds the characters that end the query's own name condition.
      {R"({"kind":"role","role":"button"})",
       R"(["save","save-as","fake-button","slashed","quoted","shadow-button"])"},
      {R"({"kind":"role","role":"button","name":"save"})", R"(["save","save-as"])"},
      {R"({"kind":"role","role":"button","name":"Save","exact":true})", R"(["save"])"},
      {R"({"kind":"role","role":"button","name":"save","exact":true})", "[]"},
      {R"({"kind":"role","role":"button","name":{"kind":"string","value":"SAVE AS"}})", R"(["save-as"])"},
      {R"({"kind":"role","role":"button","name":{"kind":"string","value":"Save as"},"exact":true})", R"(["save-as"])"},
      {R"({"kind":"role","role":"button","name":{"kind":"regex","source":"^a/b\\]c$","flags":""}})", R"(["slashed"])"},
      {R"({"kind":"role","role":"button","name":{"kind":"regex","source":"^SAVE$","flags":"i"}})", R"(["save"])"},
      {R"({"kind":"role","role":"button","name":"Say \"hi\"]","exact":true})", R"(["quoted"])"},
      {R"({"kind":"role","role":"textbox","name":"Search box"})", R"(["search"])"},
      {R"({"kind":"role","role":"button","name":"Shadow action"})", R"(["shadow-button"])"},
      {R"({"kind":"descendant","base":{"kind":"css","selector":"#toolbar"},"child":{"kind":"role","role":"button"}})",
       R"(["save","save-as","fake-button"])"},
      // Shadow trees are not entered by css or by the text kinds.
      {R"({"kind":"css","selector":"#shadow-button"})", "[]"},
      {R"({"kind":"text","matcher":"Shadow action"})", "[]"},
  };
  for (const Case& test : cases) {
    const Answer answer = idsFound(test.plan);
    ASSERT_TRUE(answer.value) << test.plan << ": " << answer.exception;
    EXPECT_EQ(*answer.value, jsonOf(test.ids)) << test.plan << " found " << describe(answer);
  }
}

TEST_F(LocatorPageScriptBed, OperationsAnswerForTheElementsFound) {
  struct Case {
    const char* what;
    BrowserLocatorExecutionRequest request;
    const char* value;
  };
  const auto with = [](Operation operation, std::optional<std::string_view> planText, auto&& change) {
    auto built = request(operation, planText);
    change(built);
    return built;
  };
  const auto plain = [](BrowserLocatorExecutionRequest&) {};
  const auto waitingFor = [](State state) { return [state](BrowserLocatorExecutionRequest& r) { r.state = state; }; };
  const auto attribute = [](const char* name) { return [name](BrowserLocatorExecutionRequest& r) { r.name = name; }; };
  const char* fruit = R"({"kind":"css","selector":"li"})";
  const char* nothing = R"({"kind":"css","selector":"#nothing"})";
  const auto one = [](const char* id) { return std::string(R"({"kind":"css","selector":"#)") + id + R"("})"; };
  const Case cases[] = {
      {"count", with(Operation::count, fruit, plain), "3"},
      {"count of nothing", with(Operation::count, R"({"kind":"nth","base":{"kind":"css","selector":"li"},"index":3})",
                                plain), "0"},
      {"all text contents", with(Operation::allTextContents, fruit, plain), R"(["Apple","Banana ripe","Cherry"])"},
      {"text content unnormalised", with(Operation::textContent, one("save-as"), plain), R"("  Save   as  ")"},
      {"text content of nothing", with(Operation::textContent, nothing, plain), "null"},
      {"inner text", with(Operation::innerText, one("banana"), plain), R"("Banana ripe")"},
      {"inner text of nothing", with(Operation::innerText, nothing, plain), "null"},
      {"attribute", with(Operation::getAttribute, one("email"), attribute("name")), R"("login")"},
      {"absent attribute", with(Operation::getAttribute, one("email"), attribute("title")), "null"},
      {"attribute of nothing", with(Operation::getAttribute, nothing, attribute("name")), "null"},
      {"visible", with(Operation::isVisible, one("shown"), plain), "true"},
      {"display none", with(Operation::isVisible, one("gone"), plain), "false"},
      {"visibility hidden", with(Operation::isVisible, one("invisible"), plain), "false"},
      {"no size", with(Operation::isVisible, one("empty"), plain), "false"},
      {"visible nothing", with(Operation::isVisible, nothing, plain), "false"},
      {"enabled", with(Operation::isEnabled, one("save"), plain), "true"},
      {"disabled", with(Operation::isEnabled, one("save-as"), plain), "false"},
      {"aria-disabled", with(Operation::isEnabled, one("fake-button"), plain), "false"},
      {"enabled nothing", with(Operation::isEnabled, nothing, plain), "false"},
      {"attached", with(Operation::waitFor, one("gone"), waitingFor(State::attached)), "true"},
      {"attached nothing", with(Operation::waitFor, nothing, waitingFor(State::attached)), "false"},
      {"detached", with(Operation::waitFor, nothing, waitingFor(State::detached)), "true"},
      {"detached present", with(Operation::waitFor, one("gone"), waitingFor(State::detached)), "false"},
      {"visible shown", with(Operation::waitFor, one("shown"), waitingFor(State::visible)), "true"},
      {"visible gone", with(Operation::waitFor, one("gone"), waitingFor(State::visible)), "false"},
      {"hidden gone", with(Operation::waitFor, one("gone"), waitingFor(State::hidden)), "true"},
      {"hidden nothing", with(Operation::waitFor, nothing, waitingFor(State::hidden)), "true"},
      {"hidden shown", with(Operation::waitFor, one("shown"), waitingFor(State::hidden)), "false"},
      {"evaluate", with(Operation::evaluate, one("apple"),
                        [](auto& r) { r.script = "(element, suffix) => element.id + suffix"; r.argument = Json("!"); }),
       R"("apple!")"},
      {"evaluate awaits", with(Operation::evaluate, one("apple"),
                               [](auto& r) { r.script = "async (element) => { await null; return element.localName; }"; }),
       R"("li")"},
      {"evaluate all of nothing", with(Operation::evaluateAll, nothing,
                                       [](auto& r) { r.script = "(elements, a) => [elements.length, a]"; r.argument = Json(7); }),
       "[0,7]"},
      // The page's own globals are out of the isolated world's sight; its document is not.
      {"page evaluate", with(Operation::pageEvaluate, std::nullopt,
                             [](auto& r) {
                               r.script = "(a) => [typeof window.pageGlobal, document.title, a.n * 2]";
                               r.argument = JsonObject{{"n", 21}};
                             }),
       R"(["undefined","Locator plans",42])"},
      {"page evaluate without a completion", with(Operation::pageEvaluate, std::nullopt, [](auto& r) { r.script = "() => {}"; }),
       "null"},
  };
  for (const Case& test : cases) {
    const Answer answer = evaluate(test.request);
    ASSERT_TRUE(answer.value) << test.what << ": " << answer.exception;
    EXPECT_EQ(*answer.value, jsonOf(test.value)) << test.what << " answered " << describe(answer);
  }
}

TEST_F(LocatorPageScriptBed, StrictOperationsRefuseMoreThanOneElement) {
  const char* fruit = R"({"kind":"css","selector":"li"})";
  for (const Operation operation : {Operation::textContent, Operation::innerText, Operation::getAttribute,
                                    Operation::isVisible, Operation::isEnabled, Operation::waitFor, Operation::resolve,
                                    Operation::evaluate}) {
    auto strict = request(operation, fruit);
    strict.name = "id";
    strict.state = State::attached;
    strict.script = "(element) => element.id";
    EXPECT_EQ(evaluate(strict).exception, thrown("strict locator resolved to 3 elements")) << foundation::caseName(operation);
  }
  // "evaluate" wants exactly one element, so none is refused as well.
  auto none = request(Operation::evaluate, R"({"kind":"css","selector":"#nothing"})");
  none.script = "(element) => element.id";
  EXPECT_EQ(evaluate(none).exception, thrown("strict locator resolved to 0 elements"));
  // Not strict: the operations over every element.
  for (const Operation operation : {Operation::count, Operation::allTextContents, Operation::readAll}) {
    EXPECT_TRUE(evaluate(request(operation, fruit)).value) << foundation::caseName(operation);
  }
}

TEST_F(LocatorPageScriptBed, ErrorsOfThePlanEndTheEvaluation) {
  struct Case {
    const char* plan;
    const char* exceptionStart;
  };
  const Case cases[] = {
      // A frame node is resolved by the engine, never by the page.
      {R"({"kind":"frame","frames":[{"kind":"css","selector":"iframe"}],"inner":{"kind":"css","selector":"a"}})",
       "Uncaught (in promise) Error: locator kind unavailable"},
      // The browser's own DOMException: chromium's text names no error type for it.
      {R"({"kind":"css","selector":"li[["})", "Uncaught (in promise)"},
      {R"({"kind":"text","matcher":{"kind":"regex","source":"(","flags":""}})", "Uncaught (in promise) SyntaxError"},
  };
  for (const Case& test : cases) {
    const Answer answer = evaluate(request(Operation::count, test.plan));
    EXPECT_TRUE(answer.exception.starts_with(test.exceptionStart)) << test.plan << ": " << describe(answer);
  }
  auto userError = request(Operation::pageEvaluate, std::nullopt);
  userError.script = "() => { throw new Error('from the program'); }";
  EXPECT_EQ(evaluate(userError).exception, thrown("from the program"));
}

TEST_F(LocatorPageScriptBed, ReadAllLeavesOutTheValueOfCredentialFieldsOnly) {
  struct Case {
    const char* id;
    bool valueKept;
  };
  const Case cases[] = {
      {"secret", false},       // type password
      {"email", false},        // its id names an e-mail address
      {"token", false},        // type hidden
      {"plain-phone", false},  // its name holds "phone"
      {"search", true},        // name "query"
      {"code", true},          // only its label says one-time code
  };
  for (const Case& test : cases) {
    const Answer answer = evaluate(request(Operation::readAll, R"({"kind":"css","selector":"#)" + std::string(test.id) +
                                                                    R"("})"));
    ASSERT_TRUE(answer.value) << test.id << ": " << answer.exception;
    const Json& record = answer.value->ifArray()->at(0);
    const Json* attributes = record.find("attributes");
    EXPECT_EQ(attributes->find("value") != nullptr, test.valueKept) << test.id << ": " << describe(answer);
    EXPECT_EQ(*attributes->findString("id"), test.id) << "the other attributes stay";
    EXPECT_EQ(*record.findString("inner_text"), "");
    EXPECT_EQ(*record.findString("text_content"), "");
  }
  const Answer banana = evaluate(request(Operation::readAll, R"({"kind":"css","selector":"#banana"})"));
  EXPECT_EQ(*banana.value, jsonOf(R"([{"attributes":{"class":"fruit","id":"banana"},"inner_text":"Banana ripe",
                                       "text_content":"Banana ripe"}])"));

  auto relative = request(Operation::readAll, R"({"kind":"css","selector":"li"})");
  relative.relativePlan = plan(R"({"kind":"css","selector":"b"})");
  const Answer perElement = evaluate(relative);
  EXPECT_EQ(*perElement.value, jsonOf(R"([[],[{"attributes":{},"inner_text":"ripe","text_content":"ripe"}],[]])"))
      << describe(perElement);
}

TEST_F(LocatorPageScriptBed, ResolveAnswersThePathRoleAndNameOfTheOneElement) {
  struct Case {
    const char* plan;
    const char* value;
  };
  const Case cases[] = {
      {R"({"kind":"css","selector":"#email"})",
       R"j({"selector":"html:nth-of-type(1) > body:nth-of-type(1) > form:nth-of-type(1) > input:nth-of-type(1)",
           "role":"textbox","name":"E-mail address"})j"},
      {R"({"kind":"css","selector":"#inside-note"})",
       R"j({"selector":"html:nth-of-type(1) > body:nth-of-type(1) > section:nth-of-type(2) > p:nth-of-type(1)",
           "role":"paragraph","name":""})j"},
      // Inside a shadow tree the path starts at the tree's topmost element.
      {R"({"kind":"role","role":"button","name":"Shadow action"})",
       R"j({"selector":"div:nth-of-type(1) > button:nth-of-type(1)","role":"button","name":"Shadow action"})j"},
      {R"({"kind":"css","selector":"#nothing"})", "null"},
  };
  for (const Case& test : cases) {
    const Answer answer = evaluate(request(Operation::resolve, test.plan));
    ASSERT_TRUE(answer.value) << test.plan << ": " << answer.exception;
    EXPECT_EQ(*answer.value, jsonOf(test.value)) << test.plan << " answered " << describe(answer);
  }
  // The path finds the element again in the document.
  auto path = request(Operation::resolve, R"({"kind":"css","selector":"#banana"})");
  const Answer resolved = evaluate(path);
  ASSERT_TRUE(resolved.value) << resolved.exception;
  auto lookUp = request(Operation::pageEvaluate, std::nullopt);
  lookUp.script = "(selector) => document.querySelector(selector).id";
  lookUp.argument = *resolved.value->find("selector");
  EXPECT_EQ(describe(evaluate(lookUp)), R"("banana")");
  EXPECT_EQ(evaluate(request(Operation::resolve, R"({"kind":"css","selector":"li"})")).exception,
            thrown("strict locator resolved to 3 elements"));
}

TEST_F(LocatorPageScriptBed, ValuesReachThePageAsTheyAreWhateverTheyHold) {
  // Texts that look like the template's placeholders are inserted once and never read as placeholders.
  auto marked = request(Operation::getAttribute, R"({"kind":"css","selector":"[data-marker='__NAME__ __SCRIPT__']"})");
  marked.name = "data-marker";
  EXPECT_EQ(describe(evaluate(marked)), R"("__NAME__ __SCRIPT__")");

  auto echo = request(Operation::pageEvaluate, std::nullopt);
  echo.script = "(a) => [a, '__ARGUMENT__', '__PLAN__', \"\\u2028</script>\"]";
  echo.argument = JsonObject{{"text", "__SCRIPT__ __OPERATION__ __ROLE_LIBRARY__ \" ' ` ${x} \n"}};
  const Answer answer = evaluate(echo);
  ASSERT_TRUE(answer.value) << answer.exception;
  EXPECT_EQ(*answer.value, (Json(JsonArray{echo.argument, "__ARGUMENT__", "__PLAN__", "\u2028</script>"})));
}

}  // namespace locator_page_script_test
}  // namespace browser_provider
