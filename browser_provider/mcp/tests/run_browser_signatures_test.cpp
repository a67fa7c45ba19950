// The call signatures the run_browser description gives the model, taken from the description text itself
// and run as a program would write them: through the real prelude in the JavaScript engine, with the
// worker's native function a recording script (no process boundary lies between the two), and each
// recorded call checked by the service's own argument decoder. Where that decoder is reachable only with a
// browser connection, its key set is written out below.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "browser_provider/mcp/browser_program_run_browser_tool.hpp"
#include "browser_provider/runtime/prelude/browser_program_script.hpp"
#include "browser_provider/service/element_calls/text_typing_call.hpp"
#include "browser_provider/service/observer_calls/page_logs_arguments.hpp"
#include "browser_provider/service/source_target/source_target_resolution.hpp"
#include "browser_provider/service/tabs/new_tab_call.hpp"
#include "browser_provider/service/tabs/tab_close_call.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"
#include "browser_provider/service/waits/deferred_wait_requests.hpp"
#include "foundation/json/json_text.hpp"
#include "libs/javascript_engine/javascript_context.hpp"

namespace browser_provider::signatures_test {
namespace {

using foundation::Json;
using foundation::JsonObject;

// Why a call's arguments were refused; none when the decoder accepts them.
using ArgumentCheck = std::function<std::optional<std::string>(const Json&)>;

template <class Decoded>
std::optional<std::string> refusal(const std::expected<Decoded, BrowserProgramFailure>& decoded) {
  if (decoded) return std::nullopt;
  return decoded.error().code() + " " + foundation::writeJson(decoded.error().evidenceJSON()).value_or("?");
}

template <class Decoder>
ArgumentCheck decodedBy(Decoder decoder) {
  return [decoder](const Json& arguments) { return refusal(decoder(arguments)); };
}

ArgumentCheck connectionTargetWith(std::set<std::string, std::less<>> furtherKeys) {
  return [furtherKeys](const Json& arguments) { return refusal(decodeConnectionTarget(arguments, furtherKeys)); };
}

ArgumentCheck emptyArguments() {
  return [](const Json& arguments) -> std::optional<std::string> {
    if (isEmptyArgumentObject(arguments)) return std::nullopt;
    return "arguments must be empty";
  };
}

ArgumentCheck navigationWait(std::string method) {
  return [method](const Json& arguments) { return refusal(decodeNavigationWaitRequest(method, arguments)); };
}

ArgumentCheck historyMove(bool forward) {
  return [forward](const Json& arguments) { return refusal(decodeHistoryMoveArguments(arguments, forward)); };
}

// The key set of a decoder that needs a connection before it can be called: every required key, no key
// besides the required and optional ones, and "target" through the real page target decoder.
ArgumentCheck keySet(std::set<std::string, std::less<>> required, std::set<std::string, std::less<>> optional = {}) {
  return [required, optional](const Json& arguments) -> std::optional<std::string> {
    const JsonObject* object = arguments.ifObject();
    if (object == nullptr) return "arguments are not an object";
    for (const auto& key : required) {
      if (!object->contains(key)) return "missing key " + key;
    }
    for (const auto& [key, value] : *object) {
      if (!required.contains(key) && !optional.contains(key)) return "key not taken: " + key;
    }
    if (!required.contains("target")) return std::nullopt;
    return refusal(decodePageTarget(object->at("target"), "signature"));
  };
}

const std::map<std::string, ArgumentCheck, std::less<>>& decoders() {
  static const std::map<std::string, ArgumentCheck, std::less<>> table{
      {"browser.connection.inspect", emptyArguments()},
      {"browser.connection.prepare", decodedBy(decodePrepareArguments)},
      {"browser.instances.list", emptyArguments()},
      {"browser.targetPreference.get", emptyArguments()},
      {"browser.history", connectionTargetWith({"queries", "limit", "from", "to"})},
      {"browser.windows.list", connectionTargetWith({})},
      {"browser.tabs.list", connectionTargetWith({"windowId", "includeTabGroups"})},
      {"browser.tabs.new", decodedBy(decodeTabsNewArguments)},
      {"browser.tabs.close", decodedBy(decodeTabsCloseArguments)},
      {"browser.page.waitForFileChooser", decodedBy(decodeFileChooserWaitRequest)},
      {"browser.downloads.waitFor", decodedBy(decodeDownloadWaitRequest)},
      {"browser.page.getJsDialog", keySet({"target"})},
      {"browser.page.inspect", decodedBy(decodePageInspectArguments)},
      {"browser.page.visibleText", keySet({"target"})},
      {"browser.page.logs", decodedBy(decodePageLogsArguments)},
      {"browser.page.screenshot", keySet({"target"})},
      {"browser.page.waitFor", keySet({"target", "condition"}, {"timeoutMs"})},
      {"browser.page.waitForURL", navigationWait("browser.page.waitForURL")},
      {"browser.page.waitForLoadState", navigationWait("browser.page.waitForLoadState")},
      {"browser.page.navigate", decodedBy(decodeNavigateArguments)},
      {"browser.page.back", historyMove(false)},
      {"browser.page.forward", historyMove(true)},
      {"browser.page.reload", keySet({"target"})},
      {"browser.page.click", keySet({"target", "snapshotId", "elementRef"})},
      {"browser.page.scroll", keySet({"target", "scrollTarget", "direction"}, {"pages"})},
      {"browser.page.clickPoint", keySet({"target", "x", "y"}, {"button", "modifiers"})},
      {"browser.page.doubleClickPoint", keySet({"target", "x", "y"}, {"modifiers"})},
      {"browser.page.dragPath", keySet({"target", "path"}, {"modifiers", "validateViewport"})},
      {"browser.page.move", keySet({"target", "x", "y"}, {"modifiers"})},
      {"browser.page.scrollPoint", keySet({"target", "scrollX", "scrollY"}, {"x", "y", "point", "modifiers"})},
      {"browser.page.press", keySet({"target", "pressTarget", "key"}, {"modifiers"})},
      {"browser.page.typeText", decodedBy(decodeTypeTextArguments)},
      {"browser.page.fill", keySet({"target", "snapshotId", "elementRef", "value"})},
      {"browser.page.select", keySet({"target", "snapshotId", "elementRef", "options"})},
      {"browser.locator.execute",
       keySet({"target", "operation"}, {"locator", "name", "script", "arg", "timeoutMs", "relativeLocator", "state"})},
  };
  return table;
}

// The JavaScript a program would write for each name a signature gives: a value every decoder accepts.
const std::map<std::string, std::string, std::less<>>& placeholders() {
  static const std::map<std::string, std::string, std::less<>> table{
      {"target", "{ browserInstanceId: 'b', connectionId: 'c', tabId: 1 }"},
      {"browserInstanceId", "'b'"},
      {"connectionId", "'c'"},
      {"tabId", "1"},
      {"windowId", "2"},
      {"userInteraction", "true"},
      {"queries", "['news']"},
      {"limit", "10"},
      {"from", "0"},
      {"to", "1000"},
      {"timeoutMs", "1000"},
      {"disableDiffing", "true"},
      {"filter", "'error'"},
      {"levels", "['error']"},
      {"condition", "{ kind: 'text', text: 'Ready' }"},
      {"url", "'https://example.com/'"},
      {"waitUntil", "'load'"},
      {"state", "'domcontentloaded'"},
      {"action", "async () => 'acted'"},
      {"snapshotId", "'snapshot-1'"},
      {"elementRef", "'element-1'"},
      {"scrollTarget", "{ kind: 'viewport' }"},
      {"direction", "'down'"},
      {"pages", "2"},
      {"x", "10"},
      {"y", "20"},
      {"button", "'left'"},
      {"modifiers", "['Shift']"},
      {"path", "[{ x: 1, y: 1 }, { x: 5, y: 5 }]"},
      {"scrollX", "0"},
      {"scrollY", "300"},
      {"pressTarget", "{ kind: 'currentFocus' }"},
      {"key", "'Enter'"},
      {"text", "'Hello'"},
      {"value", "'v'"},
      {"options", "[{ kind: 'value', value: 'v' }]"},
      {"selector", "'#main'"},
      {"role", "'button'"},
      {"name", "'Save'"},
      {"exact", "true"},
      {"testId", "'submit'"},
      {"functionOrString", "'document.title'"},
      {"argument", "{ a: 1 }"},
  };
  return table;
}

// The pieces of `text` separated by commas outside brackets.
std::vector<std::string> topLevelParts(std::string_view text) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  for (const char character : text) {
    if (character == '{' || character == '[' || character == '(') ++depth;
    if (character == '}' || character == ']' || character == ')') --depth;
    if (character == ',' && depth == 0) {
      parts.push_back(current);
      current.clear();
    } else {
      current += character;
    }
  }
  if (!std::ranges::all_of(current, [](char c) { return c == ' '; })) parts.push_back(current);
  for (auto& part : parts) {
    part.erase(0, part.find_first_not_of(' '));
    part.erase(part.find_last_not_of(' ') + 1);
  }
  return parts;
}

struct Signature {
  std::string text;       // as the description writes it
  std::string name;       // "browser.page.click"
  std::string arguments;  // between the outer parentheses
};

// Every `browser.…(…)` the description writes, once each.
std::vector<Signature> describedSignatures() {
  const std::string description(runBrowserToolDescription());
  const std::regex code("`(browser\\.[A-Za-z.]+)\\(([^`]*)\\)`");
  std::vector<Signature> signatures;
  std::set<std::string> seen;
  for (auto match = std::sregex_iterator(description.begin(), description.end(), code);
       match != std::sregex_iterator(); ++match) {
    if (seen.insert((*match)[0]).second) signatures.push_back({(*match)[0], (*match)[1], (*match)[2]});
  }
  return signatures;
}

// The JavaScript of one placeholder name ("key" or "key?"), or of one literal "key: value" entry.
std::optional<std::string> entrySource(const std::string& entry, bool withOptional, bool inObject,
                                       std::string& missing) {
  if (entry.find(':') != std::string::npos) return entry;
  const bool optional = entry.ends_with('?');
  const std::string name = optional ? entry.substr(0, entry.size() - 1) : entry;
  const auto found = placeholders().find(name);
  if (found == placeholders().end()) {
    missing = name;
    return std::nullopt;
  }
  if (optional && !withOptional) return inObject ? std::nullopt : std::optional<std::string>("undefined");
  return inObject ? name + ": " + found->second : found->second;
}

// The call of a signature with placeholder values: only what it requires, or every optional key too.
std::string callSource(const Signature& signature, bool withOptional, std::string& missing) {
  std::string call = signature.name + "(";
  const auto arguments = topLevelParts(signature.arguments);
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (index != 0) call += ", ";
    if (!argument.starts_with('{')) {
      call += entrySource(argument, withOptional, false, missing).value_or("undefined");
      continue;
    }
    std::vector<std::string> members;
    for (const auto& entry : topLevelParts(std::string_view(argument).substr(1, argument.size() - 2))) {
      if (auto member = entrySource(entry, withOptional, true, missing)) members.push_back(*member);
    }
    call += "{ ";
    for (std::size_t member = 0; member < members.size(); ++member) {
      call += (member == 0 ? "" : ", ") + members[member];
    }
    call += " }";
  }
  return call + ")";
}

constexpr std::string_view kRecordingNative = R"(
globalThis.__test_calls = [];
globalThis.__corvane_talvo_browser_call = function (method, argumentsText) {
  __test_calls.push([method, argumentsText === undefined ? null : JSON.parse(argumentsText)]);
  const answers = {
    "browser.instances.list": [{ browserInstanceId: "b", connectionId: "c" }],
    "browser.page.waitForFileChooser": { fileChooserId: "f", isMultiple: false },
  };
  return Promise.resolve(JSON.stringify(answers[method] === undefined ? null : answers[method]));
};
)";

struct ProgramRun {
  std::optional<std::string> failure;
  std::optional<std::string> result;
  Json calls;  // [[method, arguments], ...]
};

ProgramRun runProgram(std::string_view program) {
  auto context = javascript_engine::JavaScriptContext::create();
  EXPECT_TRUE(context);
  EXPECT_TRUE(context->evaluate(kRecordingNative, "native"));
  auto evaluated = context->evaluate(makeBrowserProgramScript(program), "program");
  EXPECT_TRUE(evaluated) << (evaluated ? "" : evaluated.error().text());
  const auto text = [&](std::string_view name) -> std::optional<std::string> {
    auto value = context->global(name);
    if (value.isUndefined()) return std::nullopt;
    return context->utf8Text(value).value_or("not a text");
  };
  ProgramRun run{text(kProgramFailureGlobal), text(kProgramResultGlobal), Json()};
  auto calls = context->evaluate("JSON.stringify(__test_calls)", "calls");
  run.calls = foundation::readJson(calls ? context->utf8Text(*calls).value_or("[]") : "[]").value_or(Json());
  return run;
}

// A builder's Locator is read once, so that its plan reaches the browser like any other call.
std::string programCalling(const std::string& call) {
  return "const made = " + call + ";\n"
         "if (made !== null && typeof made === 'object' && typeof made.count === 'function') await made.count();\n"
         "else await made;\n"
         "return null;";
}

// Every recorded call has a method whose decoder takes its arguments; a signature named after a method of
// the browser reached that very method.
void expectCallsDecoded(const ProgramRun& run, const std::string& signatureName) {
  EXPECT_EQ(run.failure, std::nullopt);
  const auto* calls = run.calls.ifArray();
  ASSERT_TRUE(calls != nullptr && !calls->empty()) << "no browser call was made";
  if (decoders().contains(signatureName)) {
    EXPECT_EQ(*calls->front().ifArray()->front().ifString(), signatureName);
  }
  for (const Json& call : *calls) {
    const std::string method = *call.ifArray()->at(0).ifString();
    const Json& arguments = call.ifArray()->at(1);
    const auto decoder = decoders().find(method);
    if (decoder == decoders().end()) {
      ADD_FAILURE() << "no decoder known for " << method;
      continue;
    }
    if (auto refused = decoder->second(arguments)) {
      ADD_FAILURE() << method << " refuses " << foundation::writeJson(arguments).value_or("?") << ": " << *refused;
    }
  }
}

TEST(RunBrowserDescribedSignatures, EverySignatureReachesTheBrowserInAShapeItsDecoderTakes) {
  const auto signatures = describedSignatures();
  ASSERT_FALSE(signatures.empty());
  for (const auto& signature : signatures) {
    for (const bool withOptional : {false, true}) {
      std::string missing;
      const std::string call = callSource(signature, withOptional, missing);
      SCOPED_TRACE(signature.text + " as " + call);
      ASSERT_EQ(missing, "") << "no placeholder value for " << missing;
      expectCallsDecoded(runProgram(programCalling(call)), signature.name);
    }
  }
}

// The worked examples are what a model copies first; they run against a first instance "b" with a tab 1.
TEST(RunBrowserDescribedSignatures, TheWorkedExamplesRunAsWritten) {
  const std::string description(runBrowserToolDescription());
  const std::regex example("Example: `([^`]*)`");
  int examples = 0;
  for (auto match = std::sregex_iterator(description.begin(), description.end(), example);
       match != std::sregex_iterator(); ++match, ++examples) {
    SCOPED_TRACE((*match)[1].str());
    const auto run = runProgram("const id = 'b', browserInstanceId = 'b', connectionId = 'c', tabId = 1;\n" +
                                (*match)[1].str());
    expectCallsDecoded(run, "");
  }
  EXPECT_GT(examples, 0);
}

// The Locator methods the description names exist on a Locator the prelude builds.
TEST(RunBrowserDescribedSignatures, TheNamedLocatorMethodsExist) {
  const std::string_view description = runBrowserToolDescription();
  const auto from = description.find("whose locators compose with");
  const auto to = description.find("`browser.page.evaluate(", from);
  ASSERT_NE(from, std::string_view::npos);
  ASSERT_NE(to, std::string_view::npos);
  const std::string sentence(description.substr(from, to - from));
  const std::regex name("`([A-Za-z]+)`");
  std::string names;
  for (auto match = std::sregex_iterator(sentence.begin(), sentence.end(), name); match != std::sregex_iterator();
       ++match) {
    names += (names.empty() ? "'" : ", '") + (*match)[1].str() + "'";
  }
  ASSERT_FALSE(names.empty());
  const auto run = runProgram(
      "const l = browser.page.locator({ target: { browserInstanceId: 'b', connectionId: 'c', tabId: 1 }, "
      "selector: 'a' });\nreturn [" + names + "].filter((n) => typeof l[n] !== 'function');");
  EXPECT_EQ(run.failure, std::nullopt);
  EXPECT_EQ(run.result, std::optional<std::string>("[]")) << "methods named but absent";
}

}  // namespace
}  // namespace browser_provider::signatures_test
