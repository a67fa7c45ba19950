// The setChecked control in chromium: each kind of checkable control read on the fixture page, in the top
// document and in same-site and cross-site frames, and the preflight and the re-checks against a page that
// changes between approval and click.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "browser_provider/locator/checked_controls/checked_control_observation.hpp"
#include "browser_provider/locator/checked_controls/testing/checked_control_page_bed.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;
using ControlKind = BrowserPageCheckedControlKind;
using SetCheckedKind = BrowserPageSetCheckedFailureKind;
using Control = BrowserPageCheckedControlBinding;

class CheckedControlChromiumBed : public testing::CheckedControlPageBed {
 protected:
  std::expected<Control, Failure> observe(const std::vector<std::string>& frames, const std::string& selector,
                                          PageSessionConnection* connection = nullptr) {
    return run(
        [&](Session& s) -> std::expected<Control, Failure> {
          auto element = locateControl(s, frames, selector);
          if (!element) return std::unexpected(element.error());
          return observeCheckedControl(s, *element);
        },
        connection);
  }

  BrowserPageSetCheckedRequest request(const std::string& selector, bool checked,
                                       const std::vector<std::string>& frames = {}) const {
    return {target(), testing::cssPlan(selector, frames), checked, false, 2000};
  }

  std::expected<BrowserPageSetCheckedBinding, Failure> prepare(const BrowserPageSetCheckedRequest& wanted) {
    return run([&](Session& s) { return prepareSetCheckedBinding(s, resolver(), wanted); });
  }

  std::expected<BrowserPageLocatedElement, Failure> recheck(const BrowserPageSetCheckedBinding& binding, bool first) {
    return run([&](Session& s) {
      const auto deadline = s.clock().now() + std::chrono::seconds(2);
      return first ? revalidateSetCheckedTarget(s, resolver(), binding, approval(), deadline)
                   : revalidateSetCheckedTargetBeforeBackgroundDispatch(s, resolver(), binding, deadline);
    });
  }

  static BrowserProgramActionApprovalRequest approval() {
    BrowserProgramActionApprovalRequest approved;
    approved.method = "locator.setChecked";
    approved.operationDigest = std::string(64, 'd');
    return approved;
  }

  // The cross-site frame shows its second document, loaded.
  bool frameShowsAgain() {
    auto loaded = run([](Session& s) -> std::expected<Json, Failure> {
      auto scope = testing::liveFrameScope(s, {"#cross"});
      if (!scope) return std::unexpected(scope.error());
      return testing::evaluateInFrame(
          s, *scope, "location.search === '?again' && document.readyState === 'complete' && "
                     "!!document.getElementById('frame-box')", true);
    });
    return loaded && loaded->find("value") != nullptr && *loaded->find("value") == Json(true);
  }

  // No input of any kind reached the page.
  void expectNoInput() const {
    EXPECT_TRUE(std::ranges::none_of(chromium_->commands,
                                     [](const auto& sent) { return sent.first.starts_with("Input."); }));
  }
};

TEST_F(CheckedControlChromiumBed, ReadsEachKindOfCheckableControlWhereverItIs) {
  struct Case {
    std::vector<std::string> frames;
    const char* selector;
    Control control;
  };
  const auto native = ControlKind::nativeCheckbox;
  const std::vector<Case> cases = {
      {{}, "#agree", {native, true, "true", false, false, true}},
      {{}, "#news", {native, false, "false", false, false, true}},
      {{}, "#late", {native, false, "false", false, true, true}},
      {{}, "#partly", {native, false, "false", true, false, true}},
      {{}, "#cased", {native, true, "true", false, false, true}},
      // The native test comes first: a switch role on a checkbox input does not make it an ARIA switch.
      {{}, "#switch-input", {native, false, "false", false, false, true}},
      {{}, "#small", {ControlKind::nativeRadio, false, "false", false, false, true}},
      {{}, "#medium", {ControlKind::nativeRadio, true, "true", false, false, true}},
      {{}, "#wifi", {ControlKind::ariaSwitch, false, "mixed", false, false, true}},
      {{}, "#terms", {ControlKind::ariaCheckbox, false, "false", false, false, true}},
      {{}, "#blocked", {ControlKind::ariaCheckbox, true, "true", false, true, true}},
      {{}, "#red", {ControlKind::ariaRadio, true, "true", false, false, true}},
      {{}, "#ruler", {ControlKind::ariaMenuItemCheckbox, true, "true", false, false, true}},
      {{}, "#zoom", {ControlKind::ariaMenuItemRadio, false, "false", false, false, true}},
      {{}, "#apple", {ControlKind::ariaOption, true, "true", false, false, true}},
      {{}, "#folder", {ControlKind::ariaTreeItem, false, "false", false, false, true}},
      {{"#same"}, "#frame-box", {native, true, "true", false, false, true}},
      {{"#cross"}, "#frame-box", {native, true, "true", false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector + std::string(c.frames.empty() ? "" : " in " + c.frames.front()));
    // In front of the browser only to note the commands.
    auto noted = scripted([](const auto&) { return std::optional<testing::ScriptedPageCommands::Answer>(); });
    auto control = observe(c.frames, c.selector, &noted);
    ASSERT_TRUE(control) << control.error().code();
    EXPECT_EQ(*control, c.control);
    // One object, read on its frame's route by the script adapted for that frame, then released there.
    std::vector<const testing::ScriptedPageCommand*> element;
    for (const auto& command : noted.commands) {
      if (command.method == "DOM.resolveNode" || command.method == "Runtime.releaseObject" ||
          command.method == "Runtime.callFunctionOn") {
        element.push_back(&command);
      }
    }
    const auto resolved = std::ranges::find_if(element, [](auto* sent) { return sent->method == "DOM.resolveNode"; });
    ASSERT_NE(resolved, element.end());
    ASSERT_GE(element.end() - resolved, 3);
    EXPECT_EQ(resolved[1]->method, "Runtime.callFunctionOn");
    EXPECT_EQ(*resolved[1]->parameters.findString("functionDeclaration"), checkedControlScriptFor(!c.frames.empty()));
    EXPECT_EQ(resolved[2]->method, "Runtime.releaseObject");
    EXPECT_EQ(resolved[2]->sessionID, resolved[1]->sessionID);
    EXPECT_EQ(resolved[0]->sessionID, resolved[1]->sessionID);
  }
}

TEST_F(CheckedControlChromiumBed, RefusesAnElementWithoutACheckableRoleAndStillReleasesIt) {
  auto noted = scripted([](const auto&) { return std::optional<testing::ScriptedPageCommands::Answer>(); });
  auto control = observe({}, "#fake", &noted);
  ASSERT_FALSE(control);
  EXPECT_EQ(control.error(), Failure::pageSetCheckedFailed(SetCheckedKind::unsupportedElement,
                                                           "role locator does not resolve to a checked control", false,
                                                           false));
  EXPECT_EQ(noted.methods().back(), "Runtime.releaseObject");
}

// Without the frame form, the script run in a child frame's world sees a window that is not the top one and
// calls the control unsupported; the frame form judges it by its document instead.
TEST_F(CheckedControlChromiumBed, AFrameElementNeedsTheFrameFormOfTheScript) {
  for (const bool frameForm : {false, true}) {
    SCOPED_TRACE(frameForm ? "frame form" : "top-level form");
    auto control = run([&](Session& s) -> std::expected<Control, Failure> {
      auto element = locateControl(s, {"#cross"}, "#frame-box");
      if (!element) return std::unexpected(element.error());
      auto object = resolveCheckedControlObject(s, element->backendDOMNodeID, element->frameScope);
      if (!object) return std::unexpected(object.error());
      auto answer = s.sendCommand("Runtime.callFunctionOn",
                                  JsonObject{{"objectId", object->objectID},
                                             {"functionDeclaration", checkedControlScriptFor(frameForm)},
                                             {"arguments", foundation::JsonArray{JsonObject{{"value", "checkbox"}}}},
                                             {"returnByValue", true}},
                                  std::nullopt, {}, object->route);
      EXPECT_FALSE(releaseCheckedControlObject(s, *object));
      if (!answer) return std::unexpected(answer.error());
      return parseCheckedControlObservation(*answer);
    });
    EXPECT_EQ(control.has_value(), frameForm) << (control ? "" : control.error().code());
  }
}

TEST_F(CheckedControlChromiumBed, PreflightRefusesOnlyUncheckingACheckedNativeRadio) {
  struct Case {
    const char* selector;
    bool checked;
    bool refused;
  };
  const Case cases[] = {
      {"#medium", false, true}, {"#medium", true, false}, {"#small", false, false},
      {"#small", true, false},  {"#red", false, false},   {"#terms", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.selector) + (c.checked ? " to checked" : " to unchecked"));
    auto binding = prepare(request(c.selector, c.checked));
    if (c.refused) {
      ASSERT_FALSE(binding);
      EXPECT_EQ(binding.error(),
                Failure::pageSetCheckedFailed(SetCheckedKind::cannotUncheckRadio,
                                              "Vaded setChecked cannot uncheck a native radio", false,
                                              false));
    } else {
      ASSERT_TRUE(binding) << binding.error().code();
      EXPECT_EQ(binding->checked, c.checked);
    }
  }
  expectNoInput();
  EXPECT_EQ(evaluateInPage("document.getElementById('medium').checked"), Json(true));
  // Every preflight resolved strictly for setChecked, for whatever main frame is current.
  ASSERT_EQ(queries.size(), std::size(cases));
  for (const auto& query : queries) {
    EXPECT_EQ(query.method, "browser.locator.setChecked");
    EXPECT_FALSE(query.expectedMainFrame);
  }
}

// A disabled control is recorded, not refused; once the page enables it, the re-checks still pass because
// only the checked state is compared.
TEST_F(CheckedControlChromiumBed, PreflightRecordsADisabledControlThatTheRechecksAcceptOnceEnabled) {
  const auto wanted = request("#late", true);
  auto binding = prepare(wanted);
  ASSERT_TRUE(binding) << binding.error().code();
  EXPECT_EQ(binding->control, (Control{ControlKind::nativeCheckbox, false, "false", false, true, true}));
  EXPECT_EQ(binding->target, wanted.target);
  EXPECT_EQ(binding->locator, wanted.locator);
  EXPECT_EQ(binding->matchedRole, "checkbox");
  EXPECT_EQ(binding->matchedName, "Enabled later");
  EXPECT_FALSE(binding->frameScope);
  EXPECT_EQ(binding->timeoutMilliseconds, 2000);
  const auto current = run([](Session& s) { return fetchFrameTree(s); });
  ASSERT_TRUE(current);
  EXPECT_EQ(binding->mainFrame, *current);

  evaluateInPage("document.getElementById('late').disabled = false");
  for (const bool first : {true, false}) {
    auto element = recheck(*binding, first);
    ASSERT_TRUE(element) << element.error().code();
    EXPECT_EQ(element->role, "checkbox");
  }
  // The re-checks expect the approved document.
  ASSERT_EQ(queries.size(), 3u);
  EXPECT_EQ(queries[1].expectedMainFrame, binding->mainFrame);
  EXPECT_EQ(queries[2].expectedMainFrame, binding->mainFrame);
}

TEST_F(CheckedControlChromiumBed, RechecksRefuseAChangedStateButNotAChangedVisibility) {
  auto terms = prepare(request("#terms", true));
  auto news = prepare(request("#news", true));
  ASSERT_TRUE(terms && news);
  evaluateInPage("document.getElementById('terms').setAttribute('aria-checked', 'mixed');"
                 "document.getElementById('news').style.cssText = 'width: 0; height: 0; margin: 0'");

  auto hiddenNews = observe({}, "#news");
  ASSERT_TRUE(hiddenNews) << hiddenNews.error().code();
  EXPECT_FALSE(hiddenNews->visible);
  EXPECT_EQ(hiddenNews->checked, news->control.checked);

  auto stale = recheck(*terms, true);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), Failure::actionApprovalStale("locator.setChecked", std::string(64, 'd'),
                                                        "browserProgram.stalePageReference", target().jsonValue()));
  auto changed = recheck(*terms, false);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), Failure::pageSetCheckedFailed(SetCheckedKind::targetChangedBeforeDispatch,
                                                           "browserProgram.stalePageReference", false, false));
  for (const bool first : {true, false}) {
    auto hidden = recheck(*news, first);
    EXPECT_TRUE(hidden) << foundation::writeJson(hidden.error().detailsJSON()).value_or("");
  }
  expectNoInput();
}

TEST_F(CheckedControlChromiumBed, NoOpVerificationConfirmsTheCheckedStateWithoutInput) {
  auto binding = prepare(request("#agree", true));
  ASSERT_TRUE(binding) << binding.error().code();
  ASSERT_TRUE(binding->control.checked);
  auto held = run([&](Session& s) { return verifySetCheckedNoOp(s, resolver(), *binding); });
  ASSERT_TRUE(held) << held.error().code();
  EXPECT_EQ(held->control, binding->control);
  EXPECT_EQ(held->element.role, "checkbox");

  evaluateInPage("document.getElementById('agree').checked = false");
  auto changed = run([&](Session& s) { return verifySetCheckedNoOp(s, resolver(), *binding); });
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(),
            Failure::pageSetCheckedFailed(SetCheckedKind::checkedStateChangedBeforeDispatch,
                                          "checked state changed after the no-op preflight", false, false));
  expectNoInput();
}

// The control of a cross-site frame is bound with its frame path; a new document in that frame is a changed
// document for every later check.
TEST_F(CheckedControlChromiumBed, AFrameControlIsBoundToItsFrameDocument) {
  auto binding = prepare(request("#frame-box", false, {"#cross"}));
  ASSERT_TRUE(binding) << binding.error().code();
  ASSERT_TRUE(binding->frameScope);
  EXPECT_EQ(binding->frameScope->entries.size(), 2u);
  EXPECT_EQ(binding->control, (Control{ControlKind::nativeCheckbox, true, "true", false, false, true}));
  auto element = recheck(*binding, true);
  ASSERT_TRUE(element) << element.error().code();
  EXPECT_EQ(element->frameScope, binding->frameScope);

  // A new document in the frame, the same page around it.
  evaluateInPage("(() => { const frame = document.getElementById('cross'); "
                 "frame.src = frame.src + '?again'; return true; })()");
  const auto giveUp = clock_.now() + kWaitLimit;
  while (!frameShowsAgain() && clock_.now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(frameShowsAgain());
  auto moved = recheck(*binding, true);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), Failure::actionApprovalStale("locator.setChecked", std::string(64, 'd'),
                                                        "browserProgram.documentChanged", target().jsonValue()));
  auto noOp = run([&](Session& s) { return verifySetCheckedNoOp(s, resolver(), *binding); });
  ASSERT_FALSE(noOp);
  EXPECT_EQ(noOp.error(), Failure::documentChanged());
}

}  // namespace
}  // namespace browser_provider
