// The prelude and result wrapper in a real JavaScript context. The worker's native call function is a
// script of the test that records each call and answers from a table (no process boundary lies between
// the prelude and that function); the worker tests run the same script through the real worker process.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/runtime/prelude/browser_program_script.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/javascript_engine/javascript_context.hpp"

namespace browser_provider::prelude_test {
namespace {

// Answers: method name -> {"resolve": value} or {"reject": reason}; a method not listed answers null.
constexpr std::string_view kRecordingNative = R"(
globalThis.__test_calls = [];
globalThis.__corvane_talvo_browser_call = function (method, argumentsText) {
  __test_calls.push(argumentsText === undefined ? [method] : [method, JSON.parse(argumentsText)]);
  const answer = __test_answers[method];
  if (answer !== undefined && "reject" in answer) return Promise.reject(answer.reject);
  return Promise.resolve(JSON.stringify(answer === undefined ? null : answer.resolve));
};
)";

struct ProgramOutcome {
  std::string calls;                   // canonical JSON of [[method, arguments], ...]
  std::optional<std::string> result;   // the result global
  std::optional<std::string> failure;  // the failure global
};

std::string canonical(std::string_view json) {
  auto value = foundation::readJson(json);
  if (!value) return "not JSON: " + std::string(json);
  return foundation::writeJson(*value).value();
}

// Texts of JSON compared as documents, shown by their start when they differ (some are 100,000 characters).
void expectSameJSON(const std::optional<std::string>& actual, const std::optional<std::string>& expected) {
  const auto form = [](const std::optional<std::string>& text) {
    return text ? std::optional(canonical(*text)) : std::nullopt;
  };
  const auto actualForm = form(actual);
  const auto expectedForm = form(expected);
  EXPECT_TRUE(actualForm == expectedForm) << "actual: " << actualForm.value_or("(none)").substr(0, 300)
                                          << "\nexpected: " << expectedForm.value_or("(none)").substr(0, 300);
}

std::optional<std::string> textGlobal(javascript_engine::JavaScriptContext& context, std::string_view name) {
  auto value = context.global(name);
  if (value.isUndefined()) return std::nullopt;
  auto text = context.utf8Text(value);
  return text ? *text : "not a text";
}

ProgramOutcome runProgram(std::string_view program, std::string_view answers = "{}") {
  auto context = javascript_engine::JavaScriptContext::create();
  EXPECT_TRUE(context);
  EXPECT_TRUE(context->evaluate("globalThis.__test_answers = " + std::string(answers) + ";", "answers"));
  EXPECT_TRUE(context->evaluate(kRecordingNative, "native"));
  auto evaluated = context->evaluate(makeBrowserProgramScript(program), "program");
  EXPECT_TRUE(evaluated) << (evaluated ? "" : evaluated.error().text());
  ProgramOutcome outcome;
  auto calls = context->evaluate("JSON.stringify(__test_calls)", "calls");
  outcome.calls = canonical(calls ? context->utf8Text(*calls).value_or("?") : "?");
  outcome.result = textGlobal(*context, kProgramResultGlobal);
  outcome.failure = textGlobal(*context, kProgramFailureGlobal);
  return outcome;
}

// The target every page request of these cases names.
constexpr std::string_view kTarget = R"({"browserInstanceId":"b","connectionId":"c","tabId":1})";

std::string withTarget(std::string_view text) {
  std::string replaced(text);
  for (auto at = replaced.find("@T"); at != std::string::npos; at = replaced.find("@T", at + kTarget.size())) {
    replaced.replace(at, 2, kTarget);
  }
  return replaced;
}

// What each operation sends: its method and its arguments object.
TEST(BrowserProgramPrelude, SendsEachOperationAsOneCallWithItsArguments) {
  const struct {
    const char* name;
    const char* program;  // @T stands for the target
    const char* answers;
    const char* calls;
  } cases[] = {
      {"a defaulted operation without argument sends {}", "await browser.tabs.list()", "{}",
       R"([["browser.tabs.list",{}]])"},
      {"a defaulted operation passes its argument", "await browser.tabs.list({windowId: 3})", "{}",
       R"([["browser.tabs.list",{"windowId":3}]])"},
      {"browser.history is defaulted", "await browser.history()", "{}", R"([["browser.history",{}]])"},
      {"an operation without arguments ignores what it is given", "await browser.instances.list({a: 1})", "{}",
       R"([["browser.instances.list",{}]])"},
      {"connection.inspect and prepare", "await browser.connection.inspect(5); await browser.connection.prepare()",
       "{}", R"([["browser.connection.inspect",{}],["browser.connection.prepare",{}]])"},
      {"a passed-through operation passes undefined on", "await browser.page.clipboard()", "{}",
       R"([["browser.page.clipboard"]])"},
      {"a passed-through operation passes its argument", "await browser.sessionGroups({op: 'list'})", "{}",
       R"([["browser.sessionGroups",{"op":"list"}]])"},
      {"a page css locator counts", "await browser.page.locator({target: @T, selector: '#a'}).count()", "{}",
       R"([["browser.locator.execute",{"locator":{"kind":"css","selector":"#a"},"operation":"count","target":@T}]])"},
      {"a page role locator with a RegExp name",
       "await browser.page.getByRole({target: @T, role: 'button', name: /sa?ve/i, exact: true}).isVisible()", "{}",
       R"([["browser.locator.execute",{"locator":{"exact":true,"kind":"role","name":{"flags":"i","kind":"regex","source":"sa?ve"},"role":"button"},"operation":"isVisible","target":@T}]])"},
      {"a page role locator with a text name and a non-true exact",
       "await browser.page.getByRole({target: @T, role: 'link', name: 'Home', exact: 1}).count()", "{}",
       R"([["browser.locator.execute",{"locator":{"exact":false,"kind":"role","name":"Home","role":"link"},"operation":"count","target":@T}]])"},
      {"a chain of builders then an action",
       "await browser.page.locator({target: @T, selector: 'form'}).getByText('Go', {exact: true}).nth(2)"
       ".filter({hasText: /a/, visible: true}).click({timeoutMs: 5})",
       "{}",
       R"([["browser.locator.click",{"locator":{"base":{"base":{"base":{"kind":"css","selector":"form"},"child":{"exact":true,"kind":"text","matcher":{"kind":"string","value":"Go"}},"kind":"descendant"},"index":2,"kind":"nth"},"hasText":{"flags":"","kind":"regex","source":"a"},"kind":"filter","visible":true},"target":@T,"timeoutMs":5}]])"},
      {"locator.locator with filter options, first and last",
       "const l = browser.page.getByTestId({target: @T, testId: 'x'}); await l.locator('li', {hasNotText: "
       "'no'}).first().count();"
       " await l.last().count()",
       "{}",
       R"([["browser.locator.execute",{"locator":{"base":{"base":{"base":{"kind":"testId","value":"x"},"child":{"kind":"css","selector":"li"},"kind":"descendant"},"hasNotText":{"kind":"string","value":"no"},"kind":"filter"},"index":0,"kind":"nth"},"operation":"count","target":@T}],)"
       R"(["browser.locator.execute",{"locator":{"base":{"kind":"testId","value":"x"},"index":-1,"kind":"nth"},"operation":"count","target":@T}]])"},
      {"and, or and filter has of the same tab",
       "const a = browser.page.locator({target: @T, selector: 'a'}); const b = browser.page.getByLabel({target: @T, "
       "text: 'B'});"
       " await a.and(b).or(a.filter({has: b, hasNot: a})).count()",
       "{}",
       R"([["browser.locator.execute",{"locator":{"kind":"or","left":{"kind":"and","left":{"kind":"css","selector":"a"},"right":{"exact":false,"kind":"label","matcher":{"kind":"string","value":"B"}}},"right":{"base":{"kind":"css","selector":"a"},"has":{"exact":false,"kind":"label","matcher":{"kind":"string","value":"B"}},"hasNot":{"kind":"css","selector":"a"},"kind":"filter"}},"operation":"count","target":@T}]])"},
      {"a locator's getBy builders are descendants",
       "const l = browser.page.locatorPlan({target: @T, plan: {kind: 'css', selector: 'main'}});"
       " await l.getByRole('row', {name: 'r'}).getByPlaceholder(/p/).getByTestId('t').textContent({timeoutMs: 9})",
       "{}",
       R"([["browser.locator.execute",{"locator":{"base":{"base":{"base":{"kind":"css","selector":"main"},"child":{"exact":false,"kind":"role","name":"r","role":"row"},"kind":"descendant"},"child":{"exact":false,"kind":"placeholder","matcher":{"flags":"","kind":"regex","source":"p"}},"kind":"descendant"},"child":{"kind":"testId","value":"t"},"kind":"descendant"},"operation":"textContent","target":@T,"timeoutMs":9}]])"},
      {"waitFor defaults its state to visible",
       "const l = browser.page.locator({target: @T, selector: 'a'}); await l.waitFor(); await l.waitFor({state: "
       "'hidden', timeoutMs: 2})",
       "{}",
       R"([["browser.locator.execute",{"locator":{"kind":"css","selector":"a"},"operation":"waitFor","state":"visible","target":@T}],)"
       R"(["browser.locator.execute",{"locator":{"kind":"css","selector":"a"},"operation":"waitFor","state":"hidden","target":@T,"timeoutMs":2}]])"},
      {"readAll with a relative Locator and getAttribute",
       "const l = browser.page.locator({target: @T, selector: 'a'}); await l.readAll(l.first(), {timeoutMs: 1});"
       " await l.getAttribute('href')",
       "{}",
       R"([["browser.locator.execute",{"locator":{"kind":"css","selector":"a"},"operation":"readAll","relativeLocator":{"base":{"kind":"css","selector":"a"},"index":0,"kind":"nth"},"target":@T,"timeoutMs":1}],)"
       R"(["browser.locator.execute",{"locator":{"kind":"css","selector":"a"},"name":"href","operation":"getAttribute","target":@T}]])"},
      {"select-option descriptors, a single one included",
       "const l = browser.page.locator({target: @T, selector: 's'}); await l.selectOption(['a', {label: 'B'}, {index: "
       "2}, {value: 'v'}]);"
       " await l.selectOption('one')",
       "{}",
       R"([["browser.locator.selectOption",{"locator":{"kind":"css","selector":"s"},"options":[{"kind":"value","value":"a"},{"kind":"label","label":"B"},{"index":2,"kind":"index"},{"kind":"value","value":"v"}],"target":@T}],)"
       R"(["browser.locator.selectOption",{"locator":{"kind":"css","selector":"s"},"options":[{"kind":"value","value":"one"}],"target":@T}]])"},
      {"check, uncheck, press, fill, type",
       "const l = browser.page.locator({target: @T, selector: 'i'}); await l.check({force: true}); await l.uncheck();"
       " await l.press('Enter', {modifiers: ['Shift']}); await l.fill('x'); await l.type('y', {timeoutMs: 3})",
       "{}",
       R"([["browser.locator.setChecked",{"checked":true,"force":true,"locator":{"kind":"css","selector":"i"},"target":@T}],)"
       R"(["browser.locator.setChecked",{"checked":false,"locator":{"kind":"css","selector":"i"},"target":@T}],)"
       R"(["browser.locator.press",{"key":"Enter","locator":{"kind":"css","selector":"i"},"modifiers":["Shift"],"target":@T}],)"
       R"(["browser.locator.fill",{"locator":{"kind":"css","selector":"i"},"target":@T,"value":"x"}],)"
       R"(["browser.locator.type",{"locator":{"kind":"css","selector":"i"},"target":@T,"timeoutMs":3,"value":"y"}]])"},
      {"all() counts, then builds nth Locators",
       "const items = await browser.page.locator({target: @T, selector: 'li'}).all(); await items[1].innerText(); "
       "return items.length",
       R"({"browser.locator.execute": {"resolve": 2}})",
       R"([["browser.locator.execute",{"locator":{"kind":"css","selector":"li"},"operation":"count","target":@T}],)"
       R"(["browser.locator.execute",{"locator":{"base":{"kind":"css","selector":"li"},"index":1,"kind":"nth"},"operation":"innerText","target":@T}]])"},
      {"page and locator evaluation, the argument through JSON",
       "await browser.page.evaluate({target: @T}, (x) => x + 1, {a: undefined, b: [1]}, {timeoutMs: 4});"
       " await browser.page.locator({target: @T, selector: 'a'}).evaluateAll('els => els.length')",
       "{}",
       R"([["browser.locator.execute",{"arg":{"b":[1]},"operation":"pageEvaluate","script":"(x) => x + 1","target":@T,"timeoutMs":4}],)"
       R"(["browser.locator.execute",{"arg":null,"locator":{"kind":"css","selector":"a"},"operation":"evaluateAll","script":"els => els.length","target":@T}]])"},
      {"expectNavigation without a url waits for the load state",
       "let acted = false; await browser.page.expectNavigation(async () => { acted = true; }, {target: @T, waitUntil: "
       "'load', timeoutMs: 7});"
       " if (!acted) throw new Error('no action')",
       "{}", R"([["browser.page.waitForLoadState",{"state":"load","target":@T,"timeoutMs":7}]])"},
      {"expectNavigation with a url waits for it before the action's call",
       "return await browser.page.expectNavigation(() => browser.page.click({target: @T}), {target: @T, url: '/x', "
       "waitUntil: 'commit'})",
       "{}",
       R"([["browser.page.waitForURL",{"target":@T,"url":"/x","waitUntil":"commit"}],["browser.page.click",{"target":@T}]])"},
      {"a file chooser handle sets files and is retained with its own id",
       "const c = await browser.page.waitForFileChooser({target: @T}); if (c.isMultiple() !== true) throw new "
       "Error('multiple');"
       " await c.setFiles(); await c.retainForDevelopment()",
       R"({"browser.page.waitForFileChooser": {"resolve": {"fileChooserId": "f1", "isMultiple": true}}})",
       R"([["browser.page.waitForFileChooser",{"target":@T}],["browser.fileChooser.setFiles",{"fileChooserId":"f1","target":@T}],)"
       R"(["browser.fileChooser.retainForDevelopment",{"fileChooserId":"f1","target":@T}]])"},
      {"a prompt dialog is accepted with its text",
       "const d = await browser.page.getJsDialog({target: @T}); if (d.type() !== 'prompt' || d.message() !== 'm' || "
       "d.defaultValue() !== 'v')"
       " throw new Error('fields'); await d.accept('answer')",
       R"({"browser.page.getJsDialog": {"resolve": {"dialogId": "d1", "type": "prompt", "message": "m", "defaultValue": "v"}}})",
       R"([["browser.page.getJsDialog",{"target":@T}],["browser.dialog.respond",{"action":"accept","dialogId":"d1","promptText":"answer","target":@T}]])"},
      {"a confirm dialog is accepted without text", "await (await browser.page.getJsDialog({target: @T})).accept()",
       R"({"browser.page.getJsDialog": {"resolve": {"dialogId": "d2", "type": "confirm", "message": "", "defaultValue": ""}}})",
       R"([["browser.page.getJsDialog",{"target":@T}],["browser.dialog.respond",{"action":"accept","dialogId":"d2","target":@T}]])"},
  };
  for (const auto& operation : cases) {
    SCOPED_TRACE(operation.name);
    const auto outcome = runProgram(withTarget(operation.program), operation.answers);
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(outcome.calls, canonical(withTarget(operation.calls)));
  }
}

// Every direct operation by its argument rule: without an argument, "defaulted" sends {}, "passed
// through" sends no arguments text at all, "none" sends {} whatever it is given.
TEST(BrowserProgramPrelude, OffersEveryDirectOperationUnderItsRule) {
  const struct {
    const char* rule;
    const char* call;  // how the program calls it
    std::vector<const char*> operations;
  } rules[] = {
      {"none", "(5)", {"instances.list", "targetPreference.get", "connection.inspect"}},
      {"defaulted",
       "()",
       {"history", "windows.list", "tabs.list", "tabs.new", "tabs.close", "connection.prepare", "page.inspect",
        "page.axState", "page.domState", "page.domClick", "page.domScroll", "page.axSelectText",
        "page.axSecondaryAction", "page.axSetValue", "page.axClick", "page.axScroll", "page.visibleText", "page.logs",
        "page.screenshot", "page.exportGsuite", "page.exportYouTubeTranscript", "page.waitFor", "page.waitForURL",
        "page.waitForLoadState", "page.navigate", "page.back", "page.forward", "page.reload", "page.click",
        "page.clickPoint", "page.doubleClickPoint", "page.dragPath", "page.move", "page.scrollPoint", "page.scroll",
        "page.press", "page.typeText", "page.fill", "page.select"}},
      {"passed through",
       "()",
       {"sessionGroupStorage", "sessionGroups", "fileChooser.setDevelopmentFiles", "page.axCanonicalStage",
        "page.axCanonicalCommit", "page.axCanonicalBind", "page.axCanonicalScroll", "page.axCanonicalClick",
        "page.axCanonicalSetValue", "page.axCanonicalSelectText", "page.axCanonicalSecondaryAction",
        "page.axCanonicalDiscard", "page.clipboard", "page.paste", "page.axScrollPoint"}},
  };
  for (const auto& rule : rules) {
    for (const auto* operation : rule.operations) {
      SCOPED_TRACE(std::string(rule.rule) + " " + operation);
      const auto method = std::string("browser.") + operation;
      const auto outcome = runProgram("await " + method + rule.call);
      EXPECT_EQ(outcome.failure, std::nullopt);
      const auto sent = std::string(rule.rule) == "passed through" ? "[[\"" + method + "\"]]"
                                                                   : "[[\"" + method + "\",{}]]";
      EXPECT_EQ(outcome.calls, canonical(sent));
    }
  }
}

// Local checks throw ordinary errors before anything is sent.
TEST(BrowserProgramPrelude, RefusesArgumentsOutsideItsRulesWithoutCallingTheBrowser) {
  const struct {
    const char* program;  // @T stands for the target; L for a Locator of it
    const char* message;
  } cases[] = {
      {"browser.page.locator({target: @T, selector: ''})", "browser.page.locator selector invalid"},
      {"browser.page.locator({target: @T, selector: 'a', extra: 1})", "browser.page.locator arguments invalid"},
      {"browser.page.locator({selector: 'a'})", "browser.page.locator arguments invalid"},
      {"browser.page.locator([])", "browser.page.locator arguments invalid"},
      {"browser.page.getByRole({target: @T, role: ''})", "browser.page.getByRole role invalid"},
      {"browser.page.getByTestId({target: @T, testId: 3})", "browser.page.getByTestId testId invalid"},
      {"browser.page.locatorPlan({target: @T, plan: 'css'})", "locatorPlan invalid"},
      {"browser.page.getByText({target: @T, text: 5})", "text matcher requires a string or RegExp"},
      {"browser.page.getByRole({target: @T, role: 'a', name: 5})", "text matcher requires a string or RegExp"},
      {"await browser.page.evaluate({target: @T, x: 1}, 'f')", "browser.page.evaluate arguments invalid"},
      {"await browser.page.evaluate({target: @T}, 5)", "evaluate requires a string or function"},
      {"await browser.page.evaluate({target: @T}, '')", "evaluate requires a string or function"},
      {"await browser.page.evaluate({target: @T}, 'f', 10n)", "evaluate arg must be JSON-serializable"},
      {"await browser.page.evaluate({target: @T}, 'f', () => 1)", "evaluate arg must be JSON-serializable"},
      {"await browser.page.evaluate({target: @T}, 'f', 1, {force: true})", "page.evaluate options invalid"},
      {"await browser.page.expectNavigation(5, {target: @T})", "browser.page.expectNavigation arguments invalid"},
      {"await browser.page.expectNavigation(() => 1, {target: @T, state: 'load'})",
       "browser.page.expectNavigation arguments invalid"},
      {"L.nth(1.5)", "locator.nth requires an integer"},
      {"L.locator('')", "locator.locator requires a selector"},
      {"L.locator('a', {exact: true})", "locator.locator options invalid"},
      {"L.and({})", "locator.and requires a Locator"},
      {"L.or(5)", "locator.or requires a Locator"},
      {"L.and(browser.page.locator({target: {browserInstanceId: 'b', connectionId: 'c', tabId: 2}, selector: 'a'}))",
       "Locators must belong to the same tab"},
      {"L.filter({visible: 'yes'})", "locator.filter visible must be a boolean"},
      {"L.filter({has: {}})", "locator.filter has requires a Locator"},
      {"L.filter({hasNot: 1})", "locator.filter hasNot requires a Locator"},
      {"L.filter([])", "locator.filter options invalid"},
      {"L.getByRole('')", "getByRole requires a role"},
      {"L.getByRole('a', {level: 1})", "getByRole options invalid"},
      {"L.getByText('a', {name: 'x'})", "getByText options invalid"},
      {"L.getByTestId('')", "getByTestId requires a testId"},
      {"await L.click({force: true})", "locator.click options invalid"},
      {"await L.textContent(null)", "locator.textContent options invalid"},
      {"await L.readAll({})", "locator.readAll requires a Locator"},
      {"await L.getAttribute('')", "locator.getAttribute requires a name"},
      {"await L.waitFor({state: 'gone'})", "locator.waitFor state invalid"},
      {"await L.fill(5)", "locator.fill requires a string"},
      {"await L.type()", "locator.type requires a string"},
      {"await L.press('')", "locator.press requires a key"},
      {"await L.selectOption([])", "locator.selectOption requires a value"},
      {"await L.selectOption({value: 'a', label: 'b'})", "locator.selectOption descriptor is ambiguous"},
      {"await L.selectOption({})", "locator.selectOption descriptor is ambiguous"},
      {"await L.selectOption({index: -1})", "locator.selectOption descriptor invalid"},
      {"await L.selectOption([3])", "locator.selectOption descriptor invalid"},
      {"await L.setChecked('yes')", "locator.setChecked requires a boolean"},
      {"await L.check({timeout: 1})", "locator.check options invalid"},
      {"await L.evaluate(null)", "evaluate requires a string or function"},
      {"await L.count.call({})", "locator.count requires a Locator"},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.program);
    const auto outcome = runProgram(
        withTarget("const L = browser.page.locator({target: @T, selector: 'a'});\n" + std::string(refused.program)));
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->substr(0, outcome.failure->find('\n')), refused.message);
    EXPECT_EQ(outcome.calls, "[]");
    EXPECT_EQ(outcome.result, std::nullopt);
  }
}

// Handles check the answer they are made from and how they are used; a handle answers a dialog once.
TEST(BrowserProgramPrelude, HandlesCheckTheirAnswerAndTheirUse) {
  constexpr const char* kPromptDialog =
      R"({"browser.page.getJsDialog": {"resolve": {"dialogId": "d", "type": "prompt", "message": "", "defaultValue": ""}}})";
  constexpr const char* kAlertDialog =
      R"({"browser.page.getJsDialog": {"resolve": {"dialogId": "d", "type": "alert", "message": "", "defaultValue": ""}}})";
  constexpr const char* kChooser =
      R"({"browser.page.waitForFileChooser": {"resolve": {"fileChooserId": "f", "isMultiple": false}}})";
  const struct {
    const char* program;
    const char* answers;
    const char* message;
    int callsSent;
  } cases[] = {
      {"await browser.page.getJsDialog({target: @T})",
       R"({"browser.page.getJsDialog": {"resolve": {"dialogId": "d", "type": "other", "message": "", "defaultValue": ""}}})",
       "browserProgram.dialogResultInvalid", 1},
      {"await browser.page.getJsDialog({target: @T})",
       R"({"browser.page.getJsDialog": {"resolve": {"dialogId": "d", "type": "alert", "message": ""}}})",
       "browserProgram.dialogResultInvalid", 1},
      {"(await browser.page.getJsDialog({target: @T})).type(1)", kAlertDialog, "dialog.type accepts no arguments", 1},
      {"(await browser.page.getJsDialog({target: @T})).message(1)", kAlertDialog, "dialog.message accepts no arguments",
       1},
      {"await (await browser.page.getJsDialog({target: @T})).accept()", kAlertDialog,
       "dialog.accept unavailable for this dialog", 1},
      {"await (await browser.page.getJsDialog({target: @T})).accept(5)", kPromptDialog,
       "dialog.accept unavailable for this dialog", 1},
      {"await (await browser.page.getJsDialog({target: @T})).dismiss(1)", kAlertDialog,
       "dialog.dismiss accepts no arguments", 1},
      {"const d = await browser.page.getJsDialog({target: @T}); await d.dismiss(); await d.dismiss()", kAlertDialog,
       "browserProgram.dialogResponseAlreadyStarted", 2},
      {"const d = await browser.page.getJsDialog({target: @T}); await d.accept('a'); await d.dismiss()", kPromptDialog,
       "browserProgram.dialogResponseAlreadyStarted", 2},
      {"await browser.page.waitForFileChooser({target: @T})",
       R"({"browser.page.waitForFileChooser": {"resolve": {"fileChooserId": "f", "isMultiple": "no"}}})",
       "browserProgram.fileChooserResultInvalid", 1},
      {"await browser.page.waitForFileChooser({target: @T})", "{}", "browserProgram.fileChooserResultInvalid", 1},
      {"(await browser.page.waitForFileChooser({target: @T})).isMultiple(true)", kChooser,
       "fileChooser.isMultiple accepts no arguments", 1},
      {"await (await browser.page.waitForFileChooser({target: @T})).setFiles(['/etc/passwd'])", kChooser,
       "fileChooser.setFiles accepts no arguments", 1},
  };
  for (const auto& handle : cases) {
    SCOPED_TRACE(handle.program);
    const auto outcome = runProgram(withTarget(handle.program), handle.answers);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->substr(0, outcome.failure->find('\n')), handle.message);
    auto calls = foundation::readJson(outcome.calls);
    ASSERT_TRUE(calls && calls->ifArray());
    EXPECT_EQ(calls->ifArray()->size(), static_cast<std::size_t>(handle.callsSent));
  }
}

TEST(BrowserProgramPrelude, ANullDialogAnswerIsUndefinedAndADownloadKnowsItsPath) {
  const struct {
    const char* program;
    const char* answers;
    const char* result;
  } cases[] = {
      {"return typeof (await browser.page.getJsDialog())", "{}", R"("undefined")"},
      {"const d = await browser.downloads.waitFor(); return [d.id, await d.path(), Object.isFrozen(d)]",
       R"({"browser.downloads.waitFor": {"resolve": {"id": "x", "filename": "/tmp/a.pdf"}}})",
       R"(["x","/tmp/a.pdf",true])"},
      {"return await (await browser.downloads.waitFor({})).path()",
       R"({"browser.downloads.waitFor": {"resolve": {"filename": ""}}})", "null"},
      {"return await (await browser.downloads.waitFor({})).path()",
       R"({"browser.downloads.waitFor": {"resolve": {"id": "y"}}})", "null"},
  };
  for (const auto& answer : cases) {
    SCOPED_TRACE(answer.program);
    const auto outcome = runProgram(answer.program, answer.answers);
    EXPECT_EQ(outcome.failure, std::nullopt);
    EXPECT_EQ(outcome.result, answer.result);
  }
}

// A rejection becomes a browser failure error the program can catch and recognise; one it does not
// catch ends the run with the serialized failure.
TEST(BrowserProgramPrelude, TurnsRejectionsIntoBrowserFailures) {
  const struct {
    const char* name;
    const char* program;
    const char* answers;
    std::optional<std::string> result;
    std::optional<std::string> failure;
  } cases[] = {
      {"a serialized failure, uncaught", "await browser.tabs.list()",
       R"({"browser.tabs.list": {"reject": "{\"code\":\"browserProgram.resourceLimit\",\"evidence\":{\"reason\":\"r\"}}"}})",
       std::nullopt, R"({"code":"browserProgram.resourceLimit","evidence":{"reason":"r"}})"},
      {"a reason that is no serialized failure", "await browser.tabs.list()",
       R"({"browser.tabs.list": {"reject": "browserProgram.resourceLimit"}})", std::nullopt,
       R"({"code":"browserProgram.workerProtocolViolation","evidence":null})"},
      {"a JSON reason without a code", "await browser.tabs.list()", R"({"browser.tabs.list": {"reject": "[1]"}})",
       std::nullopt, R"({"code":"browserProgram.workerProtocolViolation","evidence":null})"},
      {"caught, recognised and immutable",
       "try { await browser.tabs.list() } catch (e) { try { e.evidence = 1 } catch (_) {}"
       " return [e instanceof Error, e.message, e.evidence, __corvane_talvo_is_browser_failure(e)] }",
       R"({"browser.tabs.list": {"reject": "{\"code\":\"browserProgram.x\",\"evidence\":[2]}"}})",
       R"([true,"browserProgram.x",[2],true])", std::nullopt},
      {"an error of the program's own is no browser failure",
       "const e = new Error('browserProgram.x'); e.evidence = null; return __corvane_talvo_is_browser_failure(e)", "{}",
       "false", std::nullopt},
  };
  for (const auto& rejection : cases) {
    SCOPED_TRACE(rejection.name);
    const auto outcome = runProgram(rejection.program, rejection.answers);
    EXPECT_EQ(outcome.result, rejection.result);
    EXPECT_EQ(outcome.failure ? std::optional(canonical(*outcome.failure)) : std::nullopt,
              rejection.failure ? std::optional(canonical(*rejection.failure)) : std::nullopt);
  }
}

std::string partialResult(std::string_view type, std::string_view shown, std::size_t original, std::size_t emitted) {
  const auto omitted = original - emitted;
  foundation::JsonObject display{{"type", std::string(type)},
                                 {"value", std::string(shown) + "[truncated " + std::to_string(omitted) + " chars]"}};
  foundation::JsonObject truncation{{"reasons", foundation::JsonArray{"modelVisibleCharacterLimit"}},
                                    {"originalCharacters", static_cast<std::int64_t>(original)},
                                    {"emittedCharacters", static_cast<std::int64_t>(emitted)},
                                    {"omittedCharacters", static_cast<std::int64_t>(omitted)},
                                    {"maximumCharacters", 100000}};
  foundation::JsonObject partial{{"status", "partial"},
                                 {"display", display},
                                 {"truncation", truncation},
                                 {"uncertainty", foundation::JsonArray{"browserProgramResultDisplayTruncated"}},
                                 {"availableNextSteps", foundation::JsonArray{}},
                                 {"decisionRequired", true}};
  return foundation::writeJson(foundation::Json(partial)).value();
}

TEST(BrowserProgramPrelude, WrapsTheFinalValue) {
  const std::string a99999(99'999, 'a');
  const struct {
    const char* name;
    std::string program;
    std::optional<std::string> result;
    std::optional<std::string> failure;
  } cases[] = {
      {"undefined is null", "return undefined", "null", std::nullopt},
      {"no return is null", "await 0", "null", std::nullopt},
      {"a string is its JSON text", "return 'a/b'", R"("a/b")", std::nullopt},
      {"an object", "return {b: [1, 2.5], a: null}", R"({"b":[1,2.5],"a":null})", std::nullopt},
      {"100,000 characters are whole", "return 'a'.repeat(100000)", "\"" + a99999 + "a\"", std::nullopt},
      {"100,001 characters are partial", "return 'a'.repeat(100001)",
       partialResult("value", a99999 + "a", 100'001, 100'000), std::nullopt},
      {"an object's display is its JSON text", "return ['a'.repeat(100000)]",
       partialResult("object", "[\"" + std::string(99'998, 'a'), 100'004, 100'000), std::nullopt},
      {"a surrogate pair at the cut stays whole", "return 'a'.repeat(99999) + '\\u{1F600}'",
       partialResult("value", a99999, 100'001, 99'999), std::nullopt},
      {"a function has no JSON form", "return () => 1", std::nullopt, std::string(kProgramResultNotSerializable)},
      {"nor has a big integer", "return 10n", std::nullopt, std::string(kProgramResultNotSerializable)},
      {"nor a symbol", "return Symbol('s')", std::nullopt, std::string(kProgramResultNotSerializable)},
      {"nor a cycle", "const o = {}; o.o = o; return o", std::nullopt, std::string(kProgramResultNotSerializable)},
      {"a thrown string is the failure text", "throw 'plain words'", std::nullopt, "plain words"},
      {"an error whose stack is its message", "const e = new Error('m'); e.stack = 'm'; throw e", std::nullopt, "m"},
      {"an error without a stack", "const e = new Error('m'); e.stack = ''; throw e", std::nullopt, "m"},
      {"an object with a message", "throw {message: 7}", std::nullopt, "7"},
      {"an error with a stack", "const e = new Error('m'); e.stack = 's1\\ns2'; throw e", std::nullopt, "m\ns1\ns2"},
  };
  for (const auto& wrapped : cases) {
    SCOPED_TRACE(wrapped.name);
    const auto outcome = runProgram(wrapped.program);
    expectSameJSON(outcome.result, wrapped.result);
    EXPECT_EQ(outcome.failure, wrapped.failure);
  }
}

TEST(BrowserProgramPrelude, AThrownErrorCarriesItsStack) {
  const auto outcome = runProgram("throw new TypeError('bad thing')");
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->substr(0, outcome.failure->find('\n')), "bad thing");
  EXPECT_NE(outcome.failure->find("dursaBarBrowserProgram"), std::string::npos) << *outcome.failure;
}

// The program can neither reach the native function nor change the interface it was given.
TEST(BrowserProgramPrelude, KeepsItsInterfaceOutOfTheProgramsReach) {
  const auto outcome = runProgram(withTarget(R"(
    const attempts = [
      () => { browser = {}; },
      () => { browser.tabs = {}; },
      () => { browser.tabs.list = null; },
      () => { browser.page.extra = 1; },
      () => { delete browser.page.locator; },
      () => { browser.page.locator({target: @T, selector: 'a'}).click = null; },
      () => { Object.getPrototypeOf(browser.page.locator({target: @T, selector: 'a'})).click = null; },
      () => { __corvane_talvo_is_browser_failure = () => true; },
      () => { Object.defineProperty(globalThis, 'browser', {value: 1}); },
    ];
    const refused = attempts.filter((attempt) => { try { attempt(); return false; } catch (e) { return e instanceof TypeError; } });
    const l = browser.page.locator({target: @T, selector: 'a'});
    return [refused.length, typeof __corvane_talvo_browser_call, typeof browser.tabs.list, typeof l.click,
            Object.isFrozen(browser.page), Object.getOwnPropertyDescriptor(globalThis, 'browser').enumerable,
            __corvane_talvo_is_browser_failure(new Error('x'))];
  )"));
  EXPECT_EQ(outcome.failure, std::nullopt);
  EXPECT_EQ(outcome.result, R"([9,"undefined","function","function",true,true,false])");
}

TEST(BrowserProgramPrelude, ALocatorsTargetIsACopyTakenWhenItIsBuilt) {
  const auto outcome = runProgram(withTarget(
      "const target = @T; const l = browser.page.locator({target, selector: 'a'}); target.tabId = 9; await l.count()"));
  EXPECT_EQ(outcome.failure, std::nullopt);
  EXPECT_EQ(
      outcome.calls,
      canonical(withTarget(
          R"([["browser.locator.execute",{"locator":{"kind":"css","selector":"a"},"operation":"count","target":@T}]])")));
}

TEST(BrowserProgramScript, JoinsThePiecesAroundTheProgramUnchanged) {
  const auto script = makeBrowserProgramScript("return 1 // \\u0000 stays");
  EXPECT_TRUE(script.starts_with("\"use strict\";"));
  EXPECT_NE(script.find("(async function dursaBarBrowserProgram() {\nreturn 1 // \\u0000 stays\n})"),
            std::string::npos);
  EXPECT_NE(script.find("100000"), std::string::npos);
}

}  // namespace
}  // namespace browser_provider::prelude_test
