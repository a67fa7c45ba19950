// The text calls on a real tab: a site-a page of form controls with a site-b frame in its own process,
// captured canonically and committed, then addressed by token and identity or by an index bound from it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "browser_provider/accessibility/capture/canonical_capture_reader.hpp"
#include "browser_provider/accessibility/capture/testing/ax_failure_evidence.hpp"
#include "browser_provider/accessibility/capture/testing/tab_facts_connection.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_canonical_text_node.hpp"
#include "browser_provider/accessibility/text_actions/calls/ax_text_calls.hpp"
#include "browser_provider/accessibility/text_actions/members/ax_value_setter.hpp"
#include "browser_provider/accessibility/value_eligibility/ax_value_eligibility.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::LocatorFramePageBed;

// What a test compares of a failure: the reason of a stale reference or of an unknown outcome, the
// evidence of a refused snapshot, the code of anything else.
std::string textCallFailure(const BrowserProgramFailure& failure) {
  const auto& innermost = failure.innermostFailure();
  if (innermost.kind() == BrowserProgramFailure::Case::outcomeUnknownAfterDispatch) {
    return "unknown: " + innermost.payloadAs<OperationReasonPayload>().reason;
  }
  if (innermost.kind() == BrowserProgramFailure::Case::stalePageReference) return innermost.payloadAs<std::string>();
  return testing::axFailureEvidence(innermost);
}

class AXTextCallsChromium : public LocatorFramePageBed {
 protected:
  void SetUp() override {
    openPage("ax_text_top.html");
    services.clock = std::shared_ptr<const foundation::Clock>(&clock_, [](const foundation::Clock*) {});
    commitCapture();
  }

  BrowserAXScope scope() const { return {invocation.toolCallContext().browserSessionID.rawValue(), target()}; }

  void commitCapture() {
    const std::string url = pages_->url(stand_ins::kFixtureSiteA, "/pages/ax_text_top.html");
    testing::TabFactsConnection facts(*chromium_, [&](std::size_t) {
      return BrowserProgramJSONValue(JsonObject{
          {"id", tabID_}, {"windowId", 1}, {"active", true}, {"title", "Accessibility text actions"}, {"url", url}});
    });
    auto read = CorvaneZurireviAXCanonicalCaptureReader().capture(facts, clock_, target(),
                                                                  clock_.now() + std::chrono::seconds(25));
    ASSERT_TRUE(read) << testing::axFailureEvidence(read.error());
    nodes = read->capture.nodes;
    auto& store = *services.canonicalAXRevisions;
    auto staged = store.stage(scope().sessionID, invocation.invocationID(), std::move(*read));
    ASSERT_TRUE(staged) << textCallFailure(staged.error());
    token = staged->token;
    store.activate(scope(), token, *store.takePending(token, scope()));
  }

  // The identity of the captured node of `role` named `name`; in the other site's frame when `inFrame`.
  std::string identity(const std::string& role, const std::string& name, bool inFrame = false) const {
    for (const auto& node : nodes) {
      if (node.role == Json(role) && node.name == Json(name) && node.targetID.has_value() == inFrame) {
        return axCanonicalIdentityKey(tabID_, node);
      }
    }
    std::string seen;
    for (const auto& node : nodes)
      seen += " " + encodedData(node.role).value_or("") + encodedData(node.name).value_or("");
    ADD_FAILURE() << "no " << role << " named " << name << "; the capture has" << seen;
    return {};
  }

  AXTextCallResult call(AXTextCallResult (*operation)(const AccessibilityServices&, const AXTextCall&),
                        JsonObject arguments, AXCanonicalClick click = {}) {
    arguments.emplace("target", target().jsonValue());
    const BrowserProgramJSONValue argumentValue(std::move(arguments));
    const AXTextCall textCall{argumentValue, invocation,
                              [&](const BrowserPageTarget&, const auto& step) { return step(*chromium_); },
                              std::move(click)};
    return operation(services, textCall);
  }

  AXTextCallResult setCanonical(const std::string& identity, const std::string& value, AXCanonicalClick click = {}) {
    return call(axCanonicalSetValue,
                {{"captureToken", token}, {"identity", identity}, {"value", value}, {"valueSettable", true}},
                std::move(click));
  }

  AXTextCallResult selectCanonical(const std::string& identity, JsonObject selection) {
    selection.emplace("captureToken", token);
    selection.emplace("identity", identity);
    return call(axCanonicalSelectText, std::move(selection));
  }

  // A fresh index for the captured top-document node, as the bind call makes one.
  std::int64_t bindIndex(const std::string& identity) {
    const auto& store = *services.canonicalAXRevisions;
    auto binding = store.actionBinding(scope(), token, identity, std::nullopt);
    auto secondary = store.secondaryActions(scope(), token, identity);
    auto node = store.resolveActiveNode(scope(), token, identity);
    if (!binding || !secondary || !node) {
      ADD_FAILURE() << "no binding for " << identity;
      return -1;
    }
    const auto* tagName = node->node->dom.findString("tagName");
    auto facts = axValueSettability(*node->node->role.ifString(),
                                    tagName == nullptr ? std::nullopt : std::optional<std::string>(*tagName),
                                    devToolsPropertyList(node->node->properties), node->node->chromeRole);
    auto index = services.axRevisions->registerSingleBinding(scope(), *binding, *secondary, facts);
    if (!index) ADD_FAILURE() << textCallFailure(index.error());
    return index.value_or(-1);
  }

  Json frameValue(const std::string& expression) { return evaluateIn({"#cross"}, expression); }

  AccessibilityServices services;
  BrowserProgramInvocationContext invocation{
      "5e5e5e5e-0000-4000-8000-0000000axtext",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
  std::vector<BrowserAXCanonicalNode> nodes;
  std::string token;
};

TEST_F(AXTextCallsChromium, CanonicalSetValueAndSelectTextWorkInsideTheCrossSiteFrame) {
  auto set = setCanonical(identity("textbox", "City", true), "Paris");
  ASSERT_TRUE(set) << textCallFailure(set.error());
  EXPECT_EQ(*set->findString("status"), "succeeded");
  EXPECT_EQ(*set->findString("operation"), "axSetValue");
  EXPECT_EQ(*set->find("decisionRequired"), Json(false));
  EXPECT_EQ(set->findString("operationDigest")->size(), 64u);
  EXPECT_EQ(frameValue("document.getElementById('city').value"), Json("Paris"));
  EXPECT_EQ(frameValue("document.documentElement.dataset.events || ''"), Json("input:city change:city"));

  auto selected = selectCanonical(identity("textbox", "Remarks", true), {{"text", "green"}, {"prefix", "blue "}});
  ASSERT_TRUE(selected) << textCallFailure(selected.error());
  EXPECT_EQ(*selected->findString("operation"), "axSelectText");
  EXPECT_EQ(frameValue("(r => [r.selectionStart, r.selectionEnd, document.activeElement === r])"
                       "(document.getElementById('remarks'))"),
            Json(foundation::JsonArray{15, 20, true}));
  // The top document's own controls are untouched.
  EXPECT_EQ(evaluateInPage("document.documentElement.dataset.events || ''"), Json(""));
}

TEST_F(AXTextCallsChromium, SelectionFindsTheTextOnceAndPlacesTheCaretOrTheRange) {
  const std::string notes = identity("textbox", "Notes");
  auto twice = selectCanonical(notes, {{"text", "alpha"}});
  ASSERT_FALSE(twice);
  // The page threw after dispatch: Chrome's description of the error is the evidence.
  EXPECT_TRUE(textCallFailure(twice.error())
                  .starts_with("unknown: pageSnapshotInvalid(component: \"browser.page.axSelectText\", evidence: "
                               "\"Error: Text to select matches multiple locations\\n"))
      << textCallFailure(twice.error());

  const std::string readNotes = "(n => [n.selectionStart, n.selectionEnd])(document.getElementById('notes'))";
  struct Case {
    std::string selectionType;
    foundation::JsonArray expected;
  };
  std::vector<std::string> digests;
  for (const Case& c : {Case{"text", {11, 16}}, Case{"cursor_before", {11, 11}}, Case{"cursor_after", {16, 16}}}) {
    auto placed = selectCanonical(notes, {{"text", "alpha"}, {"prefix", "beta "}, {"selectionType", c.selectionType}});
    ASSERT_TRUE(placed) << c.selectionType << ": " << textCallFailure(placed.error());
    EXPECT_EQ(evaluateInPage(readNotes), Json(c.expected)) << c.selectionType;
    digests.push_back(*placed->findString("operationDigest"));
  }
  EXPECT_NE(digests[0], digests[1]);
  EXPECT_NE(digests[1], digests[2]);

  // In an element of text nodes the range becomes the window's selection.
  auto story = selectCanonical(identity("generic", "Story"), {{"text", "two"}, {"prefix", "three "}});
  ASSERT_TRUE(story) << textCallFailure(story.error());
  EXPECT_EQ(evaluateInPage("(s => [String(s), s.anchorOffset, s.focusOffset])(getSelection())"),
            Json(foundation::JsonArray{"two", 14, 17}));
}

TEST_F(AXTextCallsChromium, TheValueSetterUsesEachControlsNativeSetterAndRefusesWhatItCannotSet) {
  struct Case {
    std::string role, name, value;
    std::string expected;  // "done" or the failure
    std::string check;     // an expression that reads the control afterwards
    Json checked;
  };
  const std::string thrown = "unknown: pageSnapshotInvalid(component: \"browser.page.axSetValue\", evidence: \"Error: ";
  const Case cases[] = {
      {"textbox", "Name", "second draft", "done", "document.getElementById('name').value", Json("second draft")},
      // A read-only input is not settable: refused before anything is sent.
      {"textbox", "Fixed", "changed", "AX-element-value-not-settable", "document.getElementById('fixed').value",
       Json("kept")},
      {"checkbox", "Agree", "true", "done", "document.getElementById('agree').checked", Json(true)},
      {"checkbox", "Agree", "mixed", thrown + "Checkbox value must be 0, 1, false, or true",
       "document.getElementById('agree').checked", Json(true)},
      {"combobox", "Size", "Medium", thrown + "Select option label \\\"Medium\\\" is ambiguous",
       "document.getElementById('size').value", Json("s")},
      {"combobox", "Size", "m2", "done", "document.getElementById('size').value", Json("m2")},
      {"combobox", "Size", "Large", thrown + "Select option \\\"Large\\\" is disabled",
       "document.getElementById('size').value", Json("m2")},
  };
  for (const Case& c : cases) {
    auto set = setCanonical(identity(c.role, c.name), c.value);
    const std::string outcome = set ? "done" : textCallFailure(set.error());
    EXPECT_TRUE(outcome.starts_with(c.expected)) << c.name << " " << c.value << ": " << outcome;
    EXPECT_EQ(evaluateInPage(c.check), c.checked) << c.name << " " << c.value;
  }
  // The checkbox was set once: a value already in place sends no events.
  auto again = setCanonical(identity("checkbox", "Agree"), "1");
  ASSERT_TRUE(again) << textCallFailure(again.error());
  EXPECT_EQ(evaluateInPage("document.documentElement.dataset.events || ''"),
            Json("input:name change:name input:agree change:agree input:size change:size"));
}

TEST_F(AXTextCallsChromium, AValueRefusedByEligibilityFailsWithItsReasonAndTouchesNothing) {
  const std::size_t calls = sentCount("Runtime.callFunctionOn");
  auto canonical = setCanonical(identity("button", "Go"), "x");
  ASSERT_FALSE(canonical);
  EXPECT_TRUE(textCallFailure(canonical.error()).starts_with("AX-")) << textCallFailure(canonical.error());
  auto indexed = call(axSetValue, {{"index", bindIndex(identity("button", "Go"))}, {"value", "x"}});
  ASSERT_FALSE(indexed);
  EXPECT_EQ(textCallFailure(indexed.error()), textCallFailure(canonical.error()));
  EXPECT_EQ(sentCount("Runtime.callFunctionOn"), calls);
  EXPECT_EQ(evaluateInPage("document.documentElement.dataset.events || ''"), Json(""));

  auto unsettable = call(axCanonicalSetValue,
                         {{"captureToken", "unknown"}, {"identity", "x"}, {"value", "x"}, {"valueSettable", false}});
  ASSERT_FALSE(unsettable);
  EXPECT_EQ(textCallFailure(unsettable.error()), "renderer-value-not-settable");
}

TEST_F(AXTextCallsChromium, SetValueAndSelectTextByIndex) {
  const std::int64_t notes = bindIndex(identity("textbox", "Notes"));
  auto set = call(axSetValue, {{"index", notes}, {"value", "one two one"}});
  ASSERT_TRUE(set) << textCallFailure(set.error());
  EXPECT_EQ(evaluateInPage("document.getElementById('notes').value"), Json("one two one"));
  auto selected = call(axSelectText, {{"index", notes}, {"text", "two"}});
  ASSERT_TRUE(selected) << textCallFailure(selected.error());
  EXPECT_EQ(evaluateInPage("(n => [n.selectionStart, n.selectionEnd])(document.getElementById('notes'))"),
            Json(foundation::JsonArray{4, 7}));
  auto stale = call(axSelectText, {{"index", notes + 1000}, {"text", "two"}});
  ASSERT_FALSE(stale);
  EXPECT_EQ(textCallFailure(stale.error()), "ax-index-missing-or-stale");
}

TEST_F(AXTextCallsChromium, ATabNotYetSelectedIsClickedAndSetAgain) {
  auto selected = setCanonical(identity("tab", "List"), "true");
  ASSERT_TRUE(selected) << textCallFailure(selected.error());

  const std::string grid = identity("tab", "Grid");
  auto unclickable = setCanonical(grid, "true");
  ASSERT_FALSE(unclickable);
  EXPECT_EQ(unclickable.error().code(), "browserProgram.browserMethodUnavailable");

  // A click that does not select the tab leaves the outcome unknown.
  int clicks = 0;
  auto missed = setCanonical(grid, "true", [&](const BrowserProgramJSONValue& arguments) -> AXTextCallResult {
    ++clicks;
    EXPECT_EQ(*arguments.findString("identity"), grid);
    EXPECT_EQ(arguments.ifObject()->size(), 3u);
    return Json(JsonObject{});
  });
  ASSERT_FALSE(missed);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(textCallFailure(missed.error()),
            "unknown: pageSnapshotInvalid(component: \"browser.page.axSetValue\", evidence: "
            "\"original-tab-not-selected-after-click\")");

  auto clicked = setCanonical(grid, "true", [&](const BrowserProgramJSONValue&) -> AXTextCallResult {
    evaluateInPage("document.getElementById('tab-grid').click(), true");
    return Json(JsonObject{});
  });
  ASSERT_TRUE(clicked) << textCallFailure(clicked.error());
  EXPECT_EQ(evaluateInPage("document.getElementById('tab-grid').getAttribute('aria-selected')"), Json("true"));
}

TEST_F(AXTextCallsChromium, AnIndexedTabIsClickedByTheSetterItselfAndThenSet) {
  auto set = call(axSetValue, {{"index", bindIndex(identity("tab", "Grid"))}, {"value", "1"}});
  ASSERT_TRUE(set) << textCallFailure(set.error());
  EXPECT_EQ(*set->findString("operation"), "axSetValue");
  EXPECT_EQ(evaluateInPage("document.getElementById('tab-grid').getAttribute('aria-selected')"), Json("true"));
}

TEST_F(AXTextCallsChromium, ASecondaryActionIsTheClickOfTheActionTheElementOffers) {
  const std::string more = identity("button", "More");
  // Collapsed: only "Expand", spelled exactly, is offered, by either form.
  for (const std::string refused : {"Collapse", "expand"}) {
    auto canonical =
        call(axCanonicalSecondaryAction, {{"captureToken", token}, {"identity", more}, {"action", refused}});
    ASSERT_FALSE(canonical);
    EXPECT_EQ(textCallFailure(canonical.error()), "canonical-AX-secondary-action-unavailable");
    auto indexed = call(axSecondaryAction, {{"index", bindIndex(more)}, {"action", refused}});
    ASSERT_FALSE(indexed);
    EXPECT_EQ(textCallFailure(indexed.error()), "AX-element-does-not-support-secondary-action-" + refused);
  }
  auto noState = call(axCanonicalSecondaryAction,
                      {{"captureToken", token}, {"identity", identity("button", "Go")}, {"action", "Expand"}});
  ASSERT_FALSE(noState);
  EXPECT_EQ(textCallFailure(noState.error()), "canonical-AX-secondary-action-unavailable");

  // The canonical form is the canonical click of the same node, its result unchanged.
  auto canonical = call(axCanonicalSecondaryAction, {{"captureToken", token}, {"identity", more}, {"action", "Expand"}},
                        [&](const BrowserProgramJSONValue& arguments) -> AXTextCallResult {
                          EXPECT_EQ(*arguments.findString("identity"), more);
                          return Json(JsonObject{{"clicked", true}});
                        });
  ASSERT_TRUE(canonical) << textCallFailure(canonical.error());
  EXPECT_EQ(*canonical, Json(JsonObject{{"clicked", true}}));

  auto expanded = call(axSecondaryAction, {{"index", bindIndex(more)}, {"action", "Expand"}});
  ASSERT_TRUE(expanded) << textCallFailure(expanded.error());
  EXPECT_EQ(*expanded->findString("operation"), "click");
  const Json* input = expanded->find("input");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(*input->find("clickCount"), Json(1));
  EXPECT_EQ(evaluateInPage("document.getElementById('more').getAttribute('aria-expanded')"), Json("true"));
  EXPECT_EQ(evaluateInPage("document.getElementById('extra').hidden"), Json(false));
}

// The live element no longer matches what the index recorded: the revalidation before the click refuses it.
TEST_F(AXTextCallsChromium, AnIndexedElementChangedSinceItsCaptureIsNeverClicked) {
  const std::int64_t more = bindIndex(identity("button", "More"));
  evaluateInPage("document.getElementById('more').setAttribute('aria-label', 'More options'), true");
  const std::size_t presses = sentCount("Input.dispatchMouseEvent");
  auto expanded = call(axSecondaryAction, {{"index", more}, {"action", "Expand"}});
  ASSERT_FALSE(expanded);
  EXPECT_EQ(textCallFailure(expanded.error()), "click-element-semantic-identity-changed");
  EXPECT_EQ(sentCount("Input.dispatchMouseEvent"), presses);
  EXPECT_EQ(evaluateInPage("document.getElementById('more').getAttribute('aria-expanded')"), Json("false"));
}

TEST_F(AXTextCallsChromium, AnActionAfterTheDocumentChangedFailsBeforeDispatch) {
  const std::string name = identity("textbox", "Name");
  evaluateInPage("location.reload(), true");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto set = setCanonical(name, "late");
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().innermostFailure().kind(), BrowserProgramFailure::Case::documentChanged)
      << textCallFailure(set.error());
}

// Answers no page gives, in front of the real tab: the value setter on the "Name" input with one command's
// answer replaced.
class AXTextActionScriptedChromium : public AXTextCallsChromium {
 protected:
  using Answer = testing::ScriptedPageCommands::Answer;

  std::expected<CorvaneZurireviAXValueSetter::Outcome, BrowserProgramFailure> setName(
      const std::function<std::optional<Answer>(const testing::ScriptedPageCommand&)>& script) {
    auto binding = services.canonicalAXRevisions->actionBinding(scope(), token, identity("textbox", "Name"), true);
    EXPECT_TRUE(binding);
    scriptedCommands.emplace(scripted(script));
    return CorvaneZurireviAXValueSetter::setValue(*scriptedCommands, clock_, *binding, "scripted", invocation,
                                                  std::nullopt);
  }

  std::size_t sent(std::string_view method) const {
    return static_cast<std::size_t>(std::ranges::count(scriptedCommands->methods(), std::string(method)));
  }
  Json nameValue() { return evaluateInPage("document.getElementById('name').value"); }

  std::expected<AXCanonicalTextNode, BrowserProgramFailure> canonicalNode(const std::string& role,
                                                                          const std::string& name) {
    return canonicalTextNode(*services.canonicalAXRevisions, scope(), token, identity(role, name, true));
  }

  std::optional<testing::ScriptedPageCommands> scriptedCommands;
};

// The colour input, straight through the setter (the value-eligibility facts do not yet verify its role).
TEST_F(AXTextActionScriptedChromium, AColourIsSetInLowerCaseAndOnlyInSixDigits) {
  auto binding =
      services.canonicalAXRevisions->actionBinding(scope(), token, identity("ColorWell", "Colour"), std::nullopt);
  ASSERT_TRUE(binding) << textCallFailure(binding.error());
  const auto set = [&](const std::string& value) {
    return CorvaneZurireviAXValueSetter::setValue(*chromium_, clock_, *binding, value, invocation, std::nullopt);
  };
  auto upper = set("#A1B2C3");
  ASSERT_TRUE(upper) << textCallFailure(upper.error());
  EXPECT_EQ(*upper, CorvaneZurireviAXValueSetter::Outcome::done);
  auto shortForm = set("#abc");
  ASSERT_FALSE(shortForm);
  EXPECT_NE(textCallFailure(shortForm.error()).find("Color value must use #rrggbb"), std::string::npos);
  EXPECT_EQ(evaluateInPage("document.getElementById('colour').value"), Json("#a1b2c3"));
}

TEST_F(AXTextActionScriptedChromium, AFrameTextActionOfAnotherBindingIsRefusedBeforeAnySession) {
  auto node = canonicalNode("textbox", "City");
  ASSERT_TRUE(node);
  auto other = node->action.binding;
  other.backendDOMNodeID += 1;
  auto commands = scripted([](const testing::ScriptedPageCommand&) { return std::nullopt; });
  auto set = CorvaneZurireviAXValueSetter::setValue(commands, clock_, other, "x", invocation, node->frameAction());
  ASSERT_FALSE(set);
  EXPECT_EQ(textCallFailure(set.error()), "AX-frame-text-binding-mismatch");
  EXPECT_TRUE(commands.commands.empty());
}

TEST_F(AXTextActionScriptedChromium, ANodeFoundTwiceOrUnresolvedIsRefusedBeforeDispatch) {
  auto twice = setName([](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
    if (command.method != "Accessibility.getPartialAXTree") return std::nullopt;
    const Json node(JsonObject{
        {"nodeId", "1"}, {"ignored", false}, {"backendDOMNodeId", *command.parameters.find("backendNodeId")}});
    return Json(JsonObject{{"nodes", foundation::JsonArray{"not a node", node, node}}});
  });
  ASSERT_FALSE(twice);
  EXPECT_EQ(textCallFailure(twice.error()), "AX-value-setting-identity-changed");
  EXPECT_EQ(sent("DOM.resolveNode"), 0u);

  auto unresolved = setName([](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
    if (command.method != "DOM.resolveNode") return std::nullopt;
    return Json(JsonObject{{"object", JsonObject{{"objectId", ""}}}});
  });
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(textCallFailure(unresolved.error()), "AX-value-setting-node-unresolved");
  EXPECT_EQ(sent("Runtime.callFunctionOn"), 0u);
  EXPECT_EQ(sent("Runtime.releaseObject"), 0u);
  EXPECT_EQ(nameValue(), Json("first draft"));
}

TEST_F(AXTextActionScriptedChromium, AFailureAfterDispatchIsAnUnknownOutcomeAndTheObjectIsReleasedOnce) {
  // The value went in, but the release was not acknowledged.
  auto unacknowledged = setName([](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
    if (command.method != "Runtime.releaseObject") return std::nullopt;
    return Json(JsonObject{{"unexpected", true}});
  });
  ASSERT_FALSE(unacknowledged);
  EXPECT_EQ(textCallFailure(unacknowledged.error()),
            "unknown: pageSnapshotInvalid(component: \"browser.page.axSetValue\", evidence: "
            "\"Runtime.releaseObject invalid acknowledgement\")");
  const auto& payload = unacknowledged.error().innermostFailure().payloadAs<OperationReasonPayload>();
  EXPECT_EQ(payload.method, "browser.page.axSetValue");
  EXPECT_EQ(payload.operationDigest.size(), 64u);
  EXPECT_EQ(payload.target, BrowserProgramJSONValue(target().jsonValue()));
  EXPECT_EQ(nameValue(), Json("scripted"));

  // The document moved on after the function ran: the last frame check fails, after dispatch.
  int frameTrees = 0;
  auto moved = setName([&](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
    if (command.method != "Page.getFrameTree" || ++frameTrees < 3) return std::nullopt;
    return Json(JsonObject{
        {"frameTree",
         JsonObject{{"frame", JsonObject{{"id", "other"}, {"loaderId", "L"}, {"url", "http://site-a.test/"}}}}}});
  });
  ASSERT_FALSE(moved);
  EXPECT_EQ(textCallFailure(moved.error()), "unknown: documentChanged");
  EXPECT_EQ(sent("Runtime.releaseObject"), 1u);
}

TEST_F(AXTextActionScriptedChromium, APageExceptionIsCutAndAFailedReleaseRidesBesideIt) {
  const auto exception = [](bool releaseFails) {
    return [releaseFails](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
      if (command.method == "Runtime.callFunctionOn") {
        return Json(JsonObject{
            {"result", JsonObject{{"type", "object"}}},
            {"exceptionDetails",
             JsonObject{{"text", "Uncaught"}, {"exception", JsonObject{{"description", std::string(5000, 'x')}}}}}});
      }
      if (command.method == "Runtime.releaseObject" && releaseFails) return Json(foundation::JsonArray{});
      return std::nullopt;
    };
  };
  auto binding = services.canonicalAXRevisions->actionBinding(scope(), token, identity("textbox", "Name"), true);
  ASSERT_TRUE(binding);
  for (const bool releaseFails : {false, true}) {
    auto commands = scripted(exception(releaseFails));
    bool dispatched = false;
    auto body = run(
        [&](CorvaneZurireviDebuggerPageSession& session) {
          return runAXTextActionBody(session, *binding, std::nullopt, dispatched, invocation, Json("scripted"),
                                     kAXSetValueMember);
        },
        &commands);
    ASSERT_FALSE(body);
    EXPECT_TRUE(dispatched);
    const auto& payload = body.error().payloadAs<SnapshotInvalidPayload>();
    EXPECT_EQ(payload.component, "browser.page.axSetValue");
    if (releaseFails) {
      EXPECT_NE(payload.evidence.find("\"); releaseObject: pageSnapshotInvalid(component: \"browser.page.axSetValue\""),
                std::string::npos);
    } else {
      EXPECT_EQ(payload.evidence, std::string(4096, 'x'));
    }
    EXPECT_EQ(std::ranges::count(commands.methods(), std::string("Runtime.releaseObject")), 1);
  }
}

}  // namespace
}  // namespace browser_provider
