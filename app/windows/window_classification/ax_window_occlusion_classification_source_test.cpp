#include "app/windows/window_classification/ax_window_occlusion_classification_source.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "app/windows/window_classification/testing/classification_world.hpp"

namespace wayfern {
namespace {

using std::chrono_literals::operator""ms;
using OcclusionKind = WindowOcclusionClassification;
using OcclusionFailure = AccessibilityObservationFailure;
using platform::AccessibilityError;
using platform::AccessibilityValue;

struct OcclusionWorld : testing::ClassificationWorld {
  OcclusionWorld() : source(dependencies(), clock) {}

  OcclusionKind classify(WindowIdentity identity = kTarget) {
    auto answer = foundation::testing::futureOfAwaitable(io.get_executor(), source.classify(identity));
    return settled(answer);
  }
  std::size_t roleReads() const { return accessibility.attributeReadCount(window, "AXRole"); }
  std::size_t windowListReads() const { return accessibility.attributeReadCount(application, "AXWindows"); }

  AXWindowOcclusionClassificationSource source;
};

class OcclusionClassificationTest : public ::testing::Test, public OcclusionWorld {};

TEST_F(OcclusionClassificationTest, RoleAndSubroleGiveTheKindOfWindow) {
  const auto target = kTarget;
  struct RoleCase {
    const char* name;
    std::function<void(OcclusionWorld&)> arrange;
    OcclusionKind expected;
    bool readsSubrole;
  };
  const auto roles = [](std::optional<const char*> role, std::optional<const char*> subrole) {
    return [role, subrole](OcclusionWorld& test) {
      if (role) test.accessibility.setAttribute(test.window, "AXRole", AccessibilityValue::string(*role));
      if (subrole) test.accessibility.setAttribute(test.window, "AXSubrole", AccessibilityValue::string(*subrole));
    };
  };
  const RoleCase cases[] = {
      {"standard window", roles("AXWindow", "AXStandardWindow"), OcclusionKind::ordinaryWindow{}, true},
      {"dialog", roles("AXWindow", "AXDialog"), OcclusionKind::dialog{}, true},
      {"system dialog", roles("AXWindow", "AXSystemDialog"), OcclusionKind::dialog{}, true},
      {"floating window", roles("AXWindow", "AXFloatingWindow"), OcclusionKind::unknown{}, true},
      {"subrole of another case", roles("AXWindow", "axstandardwindow"), OcclusionKind::unknown{}, true},
      {"sheet", roles("AXSheet", "AXStandardWindow"), OcclusionKind::sheet{}, false},
      {"menu", roles("AXMenu", std::nullopt), OcclusionKind::menu{}, false},
      {"another role", roles("AXButton", "AXStandardWindow"), OcclusionKind::unknown{}, false},
      {"no role",
       [](auto& test) { test.accessibility.setAttributeError(test.window, "AXRole", AccessibilityError::noValue); },
       OcclusionKind::unknown{}, false},
      {"role unsupported",
       [](auto& test) { test.accessibility.setAttributeError(test.window, "AXRole", AccessibilityError::attributeUnsupported); },
       OcclusionKind::unknown{}, false},
      {"role unreadable",
       [](auto& test) { test.accessibility.setAttributeError(test.window, "AXRole", AccessibilityError::cannotComplete); },
       OcclusionKind::unavailable{OcclusionFailure::attributeRead{target, AccessibilityAttribute::role,
                                                               AccessibilityFailureCode::Case::cannotComplete}},
       false},
      {"role a number", [](auto& test) { test.accessibility.setAttribute(test.window, "AXRole", AccessibilityValue::integer(1)); },
       OcclusionKind::unavailable{OcclusionFailure::attributeValueInvalid{target, AccessibilityAttribute::role}}, false},
      {"no subrole",
       [](auto& test) {
         test.accessibility.setAttribute(test.window, "AXRole", AccessibilityValue::string("AXWindow"));
         test.accessibility.setAttributeError(test.window, "AXSubrole", AccessibilityError::noValue);
       },
       OcclusionKind::unknown{}, true},
      {"subrole unreadable",
       [](auto& test) {
         test.accessibility.setAttribute(test.window, "AXRole", AccessibilityValue::string("AXWindow"));
         test.accessibility.setAttributeError(test.window, "AXSubrole", AccessibilityError::invalidUIElement);
       },
       OcclusionKind::unavailable{OcclusionFailure::attributeRead{target, AccessibilityAttribute::subrole,
                                                               AccessibilityFailureCode::Case::invalidUIElement}},
       true},
      {"subrole a URL",
       [](auto& test) {
         test.accessibility.setAttribute(test.window, "AXRole", AccessibilityValue::string("AXWindow"));
         test.accessibility.setAttribute(test.window, "AXSubrole", AccessibilityValue::url("AXDialog"));
       },
       OcclusionKind::unavailable{OcclusionFailure::attributeValueInvalid{target, AccessibilityAttribute::subrole}}, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    OcclusionWorld test;
    testCase.arrange(test);
    EXPECT_EQ(test.classify(), testCase.expected);
    EXPECT_EQ(test.accessibility.attributeReadCount(test.window, "AXSubrole") > 0, testCase.readsSubrole);
  }
}

TEST_F(OcclusionClassificationTest, WhatTheLocatorCannotFindIsUnavailable) {
  accessibility.setAttribute(window, "AXRole", AccessibilityValue::string("AXWindow"));
  const WindowIdentity unlisted{999, kTarget.processID};
  EXPECT_EQ(classify(unlisted), OcclusionKind(OcclusionKind::unavailable{OcclusionFailure::targetElementMissing{unlisted}}));

  OcclusionWorld untrusted;
  untrusted.accessibility.setTrusted(false);
  EXPECT_EQ(untrusted.classify(), OcclusionKind(OcclusionKind::unavailable{OcclusionFailure::permissionDenied{}}));
}

TEST_F(OcclusionClassificationTest, AResultIsKeptForHalfASecondFromTheCallThatMadeIt) {
  accessibility.setAttribute(window, "AXRole", AccessibilityValue::string("AXWindow"));
  accessibility.setAttribute(window, "AXSubrole", AccessibilityValue::string("AXStandardWindow"));
  // Every call to the target takes 25 ms: the half second counts from the start of the call.
  accessibility.setCallLatency(kTarget.processID, 25ms);
  EXPECT_EQ(classify(), OcclusionKind(OcclusionKind::ordinaryWindow{}));
  EXPECT_EQ(roleReads(), 1u);

  accessibility.setAttribute(window, "AXSubrole", AccessibilityValue::string("AXDialog"));
  clock.advance(399ms);
  EXPECT_EQ(classify(), OcclusionKind(OcclusionKind::ordinaryWindow{}));
  EXPECT_EQ(roleReads(), 1u);

  clock.advance(1ms);  // 500 ms after the first call began
  EXPECT_EQ(classify(), OcclusionKind(OcclusionKind::dialog{}));
  EXPECT_EQ(roleReads(), 2u);
}

TEST_F(OcclusionClassificationTest, AnUnavailableResultIsKeptLikeAnyOther) {
  accessibility.setAttributeError(window, "AXRole", AccessibilityError::cannotComplete);
  const auto failed = classify();
  ASSERT_TRUE(std::holds_alternative<OcclusionKind::unavailable>(failed.value));
  accessibility.setAttribute(window, "AXRole", AccessibilityValue::string("AXMenu"));
  clock.advance(499ms);
  EXPECT_EQ(classify(), failed);
  clock.advance(1ms);
  EXPECT_EQ(classify(), OcclusionKind(OcclusionKind::menu{}));
}

TEST_F(OcclusionClassificationTest, StoringTheSixtyFifthResultEmptiesTheCacheFirst) {
  // Windows the application does not list: each costs one window-list read, and is kept.
  const auto unlisted = [](std::uint32_t number) { return WindowIdentity{1000 + number, kTarget.processID}; };
  for (std::uint32_t number = 0; number < 64; ++number) classify(unlisted(number));
  EXPECT_EQ(windowListReads(), 64u);
  classify(unlisted(0));
  EXPECT_EQ(windowListReads(), 64u) << "63 other results were kept beside it";

  classify(unlisted(64));  // the cache held 64: it is emptied, then holds this one
  EXPECT_EQ(windowListReads(), 65u);
  classify(unlisted(64));
  EXPECT_EQ(windowListReads(), 65u);
  classify(unlisted(1));
  EXPECT_EQ(windowListReads(), 66u);
}

TEST_F(OcclusionClassificationTest, OwnWindowsAreClassifiedOnTheMainExecutorWithoutAccessibility) {
  addOwnWindow(1, testing::ownWindow(std::nullopt, false, true));
  addOwnWindow(2, testing::ownWindow(std::nullopt, true, false));
  addOwnWindow(3, testing::ownWindow(1, true, false));
  addOwnWindow(4, testing::ownWindow(std::nullopt, false, false));
  struct OwnCase {
    std::uint32_t windowID;
    OcclusionKind expected;
  };
  const OwnCase cases[] = {
      {1, OcclusionKind::ordinaryWindow{}},
      {2, OcclusionKind::dialog{}},
      {3, OcclusionKind::sheet{}},
      {4, OcclusionKind::unknown{}},
      {5, OcclusionKind::unavailable{OcclusionFailure::targetElementMissing{{5, kOwnProcess}}}},
  };
  for (const auto& [windowID, expected] : cases) {
    SCOPED_TRACE(windowID);
    EXPECT_EQ(classify({windowID, kOwnProcess}), expected);
  }
  EXPECT_EQ(accessibility.callCount(platform::SimulatedAccessibilityCall::copyAttributeValue), 0u);

  // Until the main executor runs, the call waits.
  auto answer = foundation::testing::futureOfAwaitable(io.get_executor(), source.classify({6, kOwnProcess}));
  io.poll();
  EXPECT_FALSE(foundation::test_support::isReady(answer));
  EXPECT_EQ(settled(answer), OcclusionKind(OcclusionKind::unavailable{OcclusionFailure::targetElementMissing{{6, kOwnProcess}}}));
}

}  // namespace
}  // namespace wayfern
