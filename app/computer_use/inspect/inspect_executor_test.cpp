#include "app/computer_use/inspect/inspect_executor.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/inspect/simulated_window_fixture.hpp"

namespace wayfern {
namespace {

class InspectExecutorTest : public SimulatedWindowFixture {
 protected:
  Element button(const std::string& title, platform::DesktopRect frame) { return titled("AXButton", title, frame); }
  // `groups` titled groups of `perGroup` buttons each, laid out down the window.
  void fillWindow(int groups, int perGroup) {
    std::vector<Element> top;
    for (int g = 0; g < groups; ++g) {
      auto group = element("AXGroup");
      accessibility.setAttribute(group, "AXTitle", Value::string("Group " + std::to_string(g)));
      place(group, {110, 210.0 + g * 2, 700, 2});
      std::vector<Element> buttons;
      for (int b = 0; b < perGroup; ++b) buttons.push_back(button("B" + std::to_string(g) + "." + std::to_string(b), {120, 210.0 + g * 2, 10, 2}));
      setChildren(group, buttons);
      top.push_back(group);
    }
    setChildren(window, top);
  }

  InspectResult<ComputerInspectResult> inspect(std::optional<std::string> root = std::nullopt,
                                               std::optional<foundation::Clock::TimePoint> scanDeadline = std::nullopt) {
    const MacOSComputerInspectExecutor executor(MacOSComputerVisibleTreeReader{.windowResolver = &resolver, .scopedRootResolver = {}});
    std::optional<ComputerAccessibilityElementID> rootID;
    if (root) rootID = ComputerAccessibilityElementID::parse(*root);
    return executor.inspect({kWindow, kTarget}, rootID, {accessibility, clock, {}, scanDeadline});
  }

  static void collect(const std::vector<ComputerInspectElement>& elements, std::vector<const ComputerInspectElement*>& out) {
    for (const auto& e : elements) {
      out.push_back(&e);
      collect(e.children, out);
    }
  }

};

TEST_F(InspectExecutorTest, AWindowOfAFewHundredElementsIsCutAtTheElementLimit) {
  fillWindow(30, 11);  // 360 elements
  const auto result = inspect();
  ASSERT_TRUE(result.has_value()) << foundation::writeJson(result.error().jsonValue()).value_or("?");
  std::vector<const ComputerInspectElement*> all;
  collect(result->elements, all);
  EXPECT_EQ(all.size(), 256u);
  EXPECT_TRUE(result->truncated);
  EXPECT_EQ(result->coverageStopReason, std::nullopt);  // the walk saw everything; the answer is cut
  EXPECT_EQ(result->referenceDescriptors.size(), 256u);
  for (const auto* e : all) {
    ASSERT_TRUE(e->id.has_value());
    EXPECT_TRUE(e->id->starts_with("0/")) << *e->id;
    EXPECT_TRUE(e->signature.has_value()) << *e->id;
    EXPECT_TRUE(result->referenceDescriptors.contains(*e->id)) << *e->id;
  }
  EXPECT_EQ(*all[0]->id, "0/0");
  EXPECT_EQ(all[0]->description, "group \u201CGroup 0\u201D");
  EXPECT_EQ(*all[1]->id, "0/0/0");
  EXPECT_EQ(all[1]->description, "button \u201CB0.0\u201D");
  // The group cut by the limit says so.
  EXPECT_TRUE(result->elements.back().childrenTruncated);
  const auto json = result->jsonText();
  ASSERT_TRUE(json.has_value());
  EXPECT_NE(json->find("\"truncated\":true"), std::string::npos);
}

TEST_F(InspectExecutorTest, WalkLimitsEndTheReadWithAPartialTree) {
  struct Case {
    std::string name;
    int groups;
    int perGroup;
    std::chrono::nanoseconds latency;
    ComputerSearchCoverageStopReason reason;
  };
  const Case cases[] = {
      {"more than 4096 elements", 5, 1000, std::chrono::nanoseconds(0), ComputerSearchCoverageStopReason::traversalLimitReached},
      {"a slow target outlasts the read's 10 seconds", 20, 10, std::chrono::milliseconds(20), ComputerSearchCoverageStopReason::timeBudgetReached},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    fillWindow(entry.groups, entry.perGroup);
    accessibility.setCallLatency(kTarget, entry.latency);
    const auto start = clock.now();
    const auto result = inspect();
    ASSERT_TRUE(result.has_value()) << foundation::writeJson(result.error().jsonValue()).value_or("?");
    EXPECT_TRUE(result->truncated);
    EXPECT_EQ(result->coverageStopReason, entry.reason);
    EXPECT_FALSE(result->elements.empty());
    EXPECT_LE(clock.now() - start, std::chrono::seconds(11));
    accessibility.setCallLatency(kTarget, std::chrono::nanoseconds(0));
  }
}

TEST_F(InspectExecutorTest, ChildrenReadAheadGiveTheAnswerOfTheSingleReadsInFewerCalls) {
  // Hidden, failing, disclosing, selected and text elements besides plain buttons.
  fillWindow(3, 4);
  auto hidden = button("Hidden", {130, 230, 10, 10});
  accessibility.setAttribute(hidden, "AXHidden", Value::boolean(true));
  auto failing = button("Failing", {140, 240, 10, 10});
  accessibility.setAttributeError(failing, "AXDescription", platform::AccessibilityError::cannotComplete);
  auto row = titled("AXRow", "Row", {150, 250, 100, 10});
  accessibility.setAttribute(row, "AXDisclosing", Value::boolean(false), true);
  accessibility.setAttribute(row, "AXSelected", Value::boolean(true), true);
  auto field = element("AXTextField");
  accessibility.setAttribute(field, "AXValue", Value::string("typed"), true);
  place(field, {160, 260, 100, 20});
  auto top = accessibility.copyAttributeValue(window, "AXChildren")->elementArray().value();
  top.insert(top.end(), {hidden, failing, row, field});
  setChildren(window, top);

  const auto singles = [&] { return accessibility.callCount(Call::copyAttributeValue); };
  const auto readAhead = inspect();
  ASSERT_TRUE(readAhead.has_value()) << foundation::writeJson(readAhead.error().jsonValue()).value_or("?");
  const auto singlesReadingAhead = singles();
  accessibility.failNextCalls(Call::copyMultipleAttributeValues, platform::AccessibilityError::notImplemented,
                              platform::kEverySimulatedCall);
  const auto oneByOne = inspect();
  ASSERT_TRUE(oneByOne.has_value()) << foundation::writeJson(oneByOne.error().jsonValue()).value_or("?");

  EXPECT_EQ(readAhead->jsonText(), oneByOne->jsonText());
  EXPECT_EQ(readAhead->referenceDescriptors, oneByOne->referenceDescriptors);
  EXPECT_EQ(readAhead->observationEvidence, oneByOne->observationEvidence);
  EXPECT_LT(singlesReadingAhead * 5, singles() - singlesReadingAhead)
      << "the read ahead leaves few single reads: " << singlesReadingAhead << " against " << singles() - singlesReadingAhead;
}

TEST_F(InspectExecutorTest, ATargetThatNeverAnswersFailsWithinTheDeadline) {
  fillWindow(3, 3);
  accessibility.setNeverAnswers(kTarget, true);
  const auto start = clock.now();
  const auto result = inspect();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().kind == Failure::Case::accessibilityReadFailed ||
              result.error().kind == Failure::Case::deadlineExceeded)
      << foundation::writeJson(result.error().jsonValue()).value_or("?");
  EXPECT_LE(clock.now() - start, std::chrono::seconds(11));
}

TEST_F(InspectExecutorTest, ScanDeadlineBoundsTheRead) {
  fillWindow(2, 2);
  const auto passed = inspect(std::nullopt, clock.now());
  ASSERT_FALSE(passed.has_value());
  EXPECT_EQ(passed.error().kind, Failure::Case::deadlineExceeded);
  EXPECT_EQ(accessibility.callCount(Call::copyAttributeValue), 0u);
  EXPECT_TRUE(inspect(std::nullopt, clock.now() + std::chrono::seconds(30)).has_value());
}

TEST_F(InspectExecutorTest, OtherWindowsAndTheMenuBar) {
  auto own = element("AXScrollArea");
  place(own, {150, 260, 20, 10});
  auto foreign = button("Foreign", {150, 300, 20, 10});
  auto otherWindow = element("AXWindow");
  accessibility.setWindowNumber(otherWindow, 99);
  accessibility.setAttribute(foreign, "AXWindow", Value::element(otherWindow));
  accessibility.setAttribute(own, "AXWindow", Value::element(window));
  setChildren(window, {own, foreign});
  auto menuBar = element("AXMenuBar");
  auto file = element("AXMenuBarItem");
  accessibility.setAttribute(file, "AXTitle", Value::string("File"));
  accessibility.setActions(file, {"AXPress"});
  setChildren(menuBar, {file});
  accessibility.setAttribute(application, "AXMenuBar", Value::element(menuBar));

  const auto result = inspect();
  ASSERT_TRUE(result.has_value()) << foundation::writeJson(result.error().jsonValue()).value_or("?");
  EXPECT_EQ(result->relatedWindowIDs, std::vector<std::uint32_t>{99});
  std::vector<const ComputerInspectElement*> all;
  collect(result->elements, all);
  std::vector<std::string> ids;
  for (const auto* e : all) ids.push_back(*e->id);
  // The window's elements come first, then the menu bar's; the foreign button is left out.
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids.front(), "0/0");
  EXPECT_EQ(ids.back(), "m/0");
  EXPECT_EQ(std::ranges::count(ids, std::string("0/1")), 0);
  // Window-local bounds: the window at (100, 200), the scroll area at (150, 260).
  ASSERT_TRUE(all.front()->bounds.has_value());
  EXPECT_EQ(*all.front()->bounds, (ComputerWindowLocalBounds{50, 60, 20, 10}));
}

TEST_F(InspectExecutorTest, ScopedRoots) {
  fillWindow(3, 2);
  struct Case {
    std::string root;
    std::optional<Failure::Case> failure;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"0/1", std::nullopt, {"0/1", "0/1/0", "0/1/1"}},
      {"0/2/1", std::nullopt, {"0/2/1"}},
      {"0/7", Failure::Case::elementUnavailable, {}},
      {"m", Failure::Case::elementUnavailable, {}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.root);
    const auto result = inspect(entry.root);
    if (entry.failure) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, *entry.failure);
      EXPECT_EQ(result.error().elementID, entry.root);
      continue;
    }
    ASSERT_TRUE(result.has_value()) << foundation::writeJson(result.error().jsonValue()).value_or("?");
    std::vector<const ComputerInspectElement*> all;
    collect(result->elements, all);
    std::vector<std::string> ids;
    for (const auto* e : all) ids.push_back(*e->id);
    EXPECT_EQ(ids, entry.ids);
  }
}

TEST_F(InspectExecutorTest, AVanishedWindowIsReadOnceMoreWithoutARootOnly) {
  fillWindow(1, 1);
  struct Case {
    std::optional<std::string> root;
    std::size_t failures;
    bool succeeds;
  };
  const Case cases[] = {{std::nullopt, 1, true}, {std::nullopt, 2, false}, {"0/0", 1, false}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.root.value_or("window") + " " + std::to_string(entry.failures));
    // The first reads meet a window being rebuilt.
    accessibility.failNextCalls(Call::copyAttributeValue, platform::AccessibilityError::invalidUIElement, entry.failures);
    const auto result = inspect(entry.root);
    EXPECT_EQ(result.has_value(), entry.succeeds);
    if (!result) {
      EXPECT_EQ(result.error().code, AccessibilityFailureCode::Case::invalidUIElement);
    }
  }
}

TEST_F(InspectExecutorTest, AnUntrustedProcessIsRefused) {
  fillWindow(1, 1);
  accessibility.setTrusted(false);
  const auto result = inspect();
  ASSERT_FALSE(result.has_value());
}

}  // namespace
}  // namespace wayfern
