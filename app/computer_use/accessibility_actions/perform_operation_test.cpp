#include "app/computer_use/accessibility_actions/perform_operation.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_actions/actions_fixture.hpp"
#include "app/computer_use/action_pause/testing/virtual_pause.hpp"
#include "app/computer_use/text_preparation/text_field_focus_preparer.hpp"
#include "app/computer_use/text_selection_reveal/text_selection_reveal.hpp"
#include "app/computer_use/window_resolution/window_resolver.hpp"

namespace wayfern {
namespace {

using ScrollFailure = MacOSComputerPageScrollExecutionFailure;

// Answers the candidates the test gives and records the order perform was handed them in.
class ScriptedPageScrolling final : public MacOSComputerPageScrolling {
 public:
  InspectResult<std::optional<platform::AccessibilityElement>> scrollBarElement(
      ComputerAccessibilityPageScrollDirection, const platform::AccessibilityElement&,
      const MacOSComputerAccessibilityReader&) const override {
    return std::optional<platform::AccessibilityElement>();
  }
  InspectResult<std::vector<MacOSComputerResolvedPageScroll>> resolve(
      ComputerAccessibilityPageScrollDirection, const platform::AccessibilityElement&,
      const std::optional<platform::AccessibilityElement>&, const MacOSComputerAccessibilityReader&) const override {
    return candidates;
  }
  std::expected<MacOSComputerPageScrollOutcome, ScrollFailure> perform(
      const std::vector<MacOSComputerResolvedPageScroll>& given, ComputerAccessibilityPageScrollDirection,
      const MacOSComputerAccessibilityReader&) const override {
    performedMethods.clear();
    for (const auto& candidate : given) performedMethods.push_back(candidate.method);
    if (failure) return std::unexpected(*failure);
    if (given.empty()) return std::unexpected(ScrollFailure{});
    return MacOSComputerPageScrollOutcome{ComputerAccessibilityScrollOutcome::moved, 0.5};
  }

  std::vector<MacOSComputerResolvedPageScroll> candidates;
  std::optional<ScrollFailure> failure;
  mutable std::vector<ComputerAccessibilityScrollMethod> performedMethods;
};

class PerformOperationTest : public ActionsFixture {
 protected:
  using Method = ComputerAccessibilityScrollMethod;
  using Direction = ComputerAccessibilityPageScrollDirection;

  PerformOperationTest() {
    target = element("AXScrollArea");
    accessibility.setActionEffect(target, "AXPress", [this] {
      ++presses;
      return pressAnswer;
    });
  }
  AccessibilityOperationResult<std::optional<ComputerAccessibilityScrollResult>> perform(
      const ComputerAccessibilityAction& performed, const MacOSComputerPageScrolling& scrolling) {
    const MacOSComputerAccessibilityCollaborators collaborators{scrolling, focus, reveal, windows};
    return performAccessibilityOperation(operation(performed), collaborators);
  }
  AccessibilityOperationResult<std::optional<ComputerAccessibilityScrollResult>> perform(
      const ComputerAccessibilityAction& performed) {
    return perform(performed, pageActions);
  }
  static ComputerAccessibilityAction named(std::string_view name) {
    auto performed = action(Operation::performAction);
    performed.actionName = ComputerAccessibilityActionName::parse(name);
    return performed;
  }
  static ComputerAccessibilityAction pageScroll(std::optional<Direction> direction) {
    auto performed = action(Operation::scrollByPage);
    performed.pageScrollDirection = direction;
    return performed;
  }
  // A vertical scroll bar whose value the page actions move by a quarter, up to 1.
  Element verticalScrollBar(double position) {
    auto bar = element("AXScrollBar");
    accessibility.setAttribute(bar, "AXOrientation", Value::string("AXVerticalOrientation"));
    accessibility.setAttribute(bar, "AXValue", Value::real(position));
    accessibility.setAttribute(target, "AXVerticalScrollBar", Value::element(bar));
    return bar;
  }

  MacOSComputerSteadyPause settlePause;
  MacOSComputerAccessibilityPageScrolling pageActions{own, settlePause};
  VirtualActionPause focusPause{clock};
  MacOSComputerAccessibilityFocus focus{own, windowServer, focusPause};
  MacOSComputerTextSelectionReveal reveal{own};
  MacOSComputerWindowResolver windows{windowServer, accessibility, clock};
  int presses = 0;
  platform::AccessibilityResult<void> pressAnswer;
};

TEST_F(PerformOperationTest, NamedActionsCountTheTargetsAnswers) {
  struct Case {
    std::string_view name;
    std::vector<std::string> offered;
    std::optional<Error> refusal;
    int presses;
    std::string json;
  };
  const Case cases[] = {
      {"press", {"AXPress"}, std::nullopt, 1, "succeeded"},
      {"AXPress", {"AXPress"}, Error::cannotComplete, 1, "succeeded"},
      {"press", {"AXPress"}, Error::attributeUnsupported, 1, "succeeded"},
      {"press", {"AXPress"}, Error::actionUnsupported, 1,
       R"({"actionsAccepted":3,"code":"actionUnsupported","decisionRequired":true,"elementId":"e1",)"
       R"("error":"operationFailed","failedIndex":3,"note":"This operation was not accepted; actionsAccepted )"
       R"(counts earlier operations only.","operation":"AXPress","operationAcceptance":"notAccepted",)"
       R"("status":"failed","windowId":77})"},
      {"showMenu", {"AXPress"}, std::nullopt, 0,
       R"({"actionsAccepted":3,"elementId":"e1","error":"operationUnavailable","failedIndex":3,)"
       R"("operation":"showMenu","windowId":77})"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    presses = 0;
    facts.actionNames = test.offered;
    accessibility.setActions(target, test.offered);
    pressAnswer = test.refusal ? platform::AccessibilityResult<void>(std::unexpected(*test.refusal))
                               : platform::AccessibilityResult<void>();
    const auto result = perform(named(test.name));
    EXPECT_EQ(failureJSON(result), test.json);
    if (result) {
      EXPECT_FALSE(result->has_value());
    }
    EXPECT_EQ(presses, test.presses);
  }
}

TEST_F(PerformOperationTest, ExpandAndCollapseToggleDisclosureWhereItIsSettable) {
  struct Case {
    std::string_view name;
    std::optional<bool> disclosing;  // nothing: the attribute has no value
    bool settable;
    std::optional<Error> writeRefusal;
    std::optional<bool> disclosingAfter;
    int performs;
    std::string json;
  };
  const Case cases[] = {
      {"expand", false, true, std::nullopt, true, 0, "succeeded"},
      {"collapse", true, true, std::nullopt, false, 0, "succeeded"},
      {"expand", std::nullopt, true, std::nullopt, std::nullopt, 1, "succeeded"},
      {"expand", false, false, std::nullopt, false, 1, "succeeded"},
      {"expand", false, true, Error::illegalArgument, false, 0,
       R"({"actionsAccepted":3,"code":"illegalArgument","decisionRequired":true,"elementId":"e1",)"
       R"("error":"operationFailed","failedIndex":3,"note":"This operation was not accepted; actionsAccepted )"
       R"(counts earlier operations only.","operation":"AXExpand","operationAcceptance":"notAccepted",)"
       R"("status":"failed","windowId":77})"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.name) + (test.disclosing ? (*test.disclosing ? " open" : " closed") : " unknown"));
    target = element("AXDisclosureTriangle");
    int performs = 0;
    const std::string nativeName = ComputerAccessibilityActionName::parse(test.name)->nativeValue();
    facts.actionNames = {nativeName};
    accessibility.setActions(target, {nativeName});
    accessibility.setActionEffect(target, nativeName, [&] {
      ++performs;
      return platform::AccessibilityResult<void>();
    });
    if (test.disclosing) {
      accessibility.setAttribute(target, "AXDisclosing", Value::boolean(*test.disclosing), test.settable);
    } else {
      accessibility.setAttributeError(target, "AXDisclosing", Error::noValue);
      accessibility.setSettable(target, "AXDisclosing", test.settable);
    }
    if (test.writeRefusal) {
      accessibility.setWriteEffect(target, "AXDisclosing", [&](const Value&) {
        return platform::AccessibilityResult<void>(std::unexpected(*test.writeRefusal));
      });
    }
    EXPECT_EQ(failureJSON(perform(named(test.name))), test.json);
    EXPECT_EQ(performs, test.performs);
    const auto after = accessibility.copyAttributeValue(target, "AXDisclosing");
    if (test.disclosingAfter) {
      ASSERT_TRUE(after.has_value());
      EXPECT_EQ(*after->as<bool>(), *test.disclosingAfter);
    }
  }
}

TEST_F(PerformOperationTest, PageActionsScrollAndProveTheMovementByTheScrollBar) {
  struct Case {
    std::string_view name;
    std::optional<Direction> direction;
    std::optional<double> barPosition;  // nothing: no scroll bar
    double step;
    std::optional<Error> refusal;
    std::string json;
    std::optional<ComputerAccessibilityScrollResult> result;
  };
  const Case cases[] = {
      {"moves", Direction::down, 0.25, 0.25, std::nullopt, "succeeded",
       ComputerAccessibilityScrollResult{kIndex, ComputerAccessibilityScrollOutcome::moved, 0.5}},
      {"at the end", Direction::down, 1.0, 0, std::nullopt, "succeeded",
       ComputerAccessibilityScrollResult{kIndex, ComputerAccessibilityScrollOutcome::atBoundary, 1.0}},
      {"no scroll bar", Direction::down, std::nullopt, 0.25, std::nullopt,
       R"({"actionsAccepted":3,"elementId":"e1","error":"movementUnverified","failedIndex":3,)"
       R"("scrollMethod":"pageAction","status":"outcomeUnknown","windowId":77})",
       std::nullopt},
      {"refused", Direction::down, 0.25, 0.25, Error::failure,
       R"({"actionsAccepted":3,"code":"failure","decisionRequired":true,"elementId":"e1","error":"operationFailed",)"
       R"("failedIndex":3,"note":"This operation may have taken effect; actionsAccepted counts earlier operations )"
       R"(only. Observe the target before deciding any further action; do not replay solely because this call )"
       R"(failed.","operation":"scrollByPage:pageAction","operationAcceptance":"unknown",)"
       R"("status":"outcomeUnknown","windowId":77})",
       std::nullopt},
      {"horizontal bar only", Direction::down, std::nullopt, 0.25, std::nullopt,
       R"({"actionsAccepted":3,"elementId":"e1","error":"operationUnavailable","failedIndex":3,)"
       R"("operation":"scrollByPage:down","windowId":77})",
       std::nullopt},
      {"no direction", std::nullopt, 0.25, 0.25, std::nullopt,
       R"({"actionsAccepted":3,"elementId":"e1","error":"operationUnavailable","failedIndex":3,)"
       R"("operation":"scrollByPage","windowId":77})",
       std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    target = element("AXScrollArea");
    accessibility.setActions(target, {"AXScrollDownByPage", "AXScrollUpByPage"});
    std::optional<Element> bar;
    if (test.barPosition) bar = verticalScrollBar(*test.barPosition);
    if (test.name == "horizontal bar only") {
      auto horizontal = element("AXScrollBar");
      accessibility.setAttribute(horizontal, "AXOrientation", Value::string("AXHorizontalOrientation"));
      accessibility.setAttribute(target, "AXHorizontalScrollBar", Value::element(horizontal));
    }
    accessibility.setActionEffect(target, "AXScrollDownByPage", [&]() -> platform::AccessibilityResult<void> {
      if (test.refusal) return std::unexpected(*test.refusal);
      if (bar) {
        const auto position = *accessibility.copyAttributeValue(*bar, "AXValue")->as<double>();
        accessibility.setAttribute(*bar, "AXValue", Value::real(std::min(1.0, position + test.step)));
      }
      return {};
    });
    const auto result = perform(pageScroll(test.direction));
    EXPECT_EQ(failureJSON(result), test.json);
    if (test.result) {
      ASSERT_TRUE(result && result->has_value());
      EXPECT_EQ(**result, *test.result);
    }
  }
}

TEST_F(PerformOperationTest, APreferredScrollMethodIsTriedFirstWithoutRestrictingTheChoice) {
  struct Case {
    std::optional<Method> preferred;
    std::vector<Method> offered;
    std::vector<Method> tried;
  };
  const Case cases[] = {
      {Method::pageAction, {Method::value, Method::pageControl, Method::pageAction},
       {Method::pageAction, Method::value, Method::pageControl}},
      {Method::pageAction, {Method::value}, {Method::value}},
      {std::nullopt, {Method::pageControl, Method::value}, {Method::pageControl, Method::value}},
  };
  ScriptedPageScrolling scripted;
  for (const auto& test : cases) {
    scripted.candidates.clear();
    for (const auto method : test.offered) scripted.candidates.push_back({method, target, std::nullopt, "", {}});
    auto scroll = pageScroll(Direction::down);
    scroll.scrollMethod = test.preferred;
    const auto result = perform(scroll, scripted);
    ASSERT_TRUE(result && result->has_value()) << failureJSON(result);
    EXPECT_EQ(scripted.performedMethods, test.tried);
  }
}

TEST_F(PerformOperationTest, PageScrollFailuresBecomeBatchFailures) {
  const auto withCase = [](ScrollFailure::Case kind, Method method) {
    ScrollFailure failure;
    failure.kind = kind;
    failure.method = method;
    if (kind == ScrollFailure::Case::prerequisite || kind == ScrollFailure::Case::postActionObservationFailed) {
      failure.inspection = ComputerInspectFailure(ComputerInspectFailure::Case::deadlineExceeded, kWindow);
    }
    failure.code = platform::accessibilityStatus(Error::cannotComplete);
    return failure;
  };
  struct Case {
    ScrollFailure failure;
    std::string json;
  };
  const Case cases[] = {
      {withCase(ScrollFailure::Case::prerequisite, Method::value),
       R"({"actionsAccepted":3,"cause":{"error":"deadlineExceeded","windowId":77},)"
       R"("error":"accessibilityPrerequisiteFailed","failedIndex":3})"},
      {withCase(ScrollFailure::Case::postActionObservationFailed, Method::value),
       R"({"actionsAccepted":4,"cause":{"error":"deadlineExceeded","windowId":77},"elementId":"e1",)"
       R"("error":"postActionObservationFailed","failedIndex":3,"status":"outcomeUnknown","windowId":77})"},
      {withCase(ScrollFailure::Case::movementUnverified, Method::pageControl),
       R"({"actionsAccepted":3,"elementId":"e1","error":"movementUnverified","failedIndex":3,)"
       R"("scrollMethod":"pageControl","status":"outcomeUnknown","windowId":77})"},
      {withCase(ScrollFailure::Case::unavailable, Method::value),
       R"({"actionsAccepted":3,"elementId":"e1","error":"operationUnavailable","failedIndex":3,)"
       R"("operation":"scrollByPage:left","windowId":77})"},
  };
  ScriptedPageScrolling scripted;
  for (const auto& test : cases) {
    scripted.failure = test.failure;
    EXPECT_EQ(failureJSON(perform(pageScroll(Direction::left), scripted)), test.json);
  }
}

TEST_F(PerformOperationTest, AnExpiredDeadlineStopsTheOperationBeforeTheTargetIsAsked) {
  facts.actionNames = {"AXPress"};
  accessibility.setActions(target, {"AXPress"});
  clock.advance(std::chrono::seconds(11));
  EXPECT_EQ(failureJSON(perform(named("press"))),
            R"({"actionsAccepted":3,"cause":{"error":"deadlineExceeded","windowId":77},)"
            R"("error":"accessibilityPrerequisiteFailed","failedIndex":3})");
  EXPECT_EQ(presses, 0);
}

}  // namespace
}  // namespace wayfern
