// The strict window list, the related-window snapshot and the accessibility facts, over the simulated
// desktop and accessibility trees.
#include <gtest/gtest.h>

#include <array>

#include "app/computer_use/observation/related_windows/related_window_ax_facts.hpp"
#include "app/computer_use/observation/related_windows/related_window_snapshot.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::related_windows_test {
namespace {

using Failure = ComputerListRelatedWindowsFailure;
using platform::RecordValue;
namespace key = platform::window_record_key;

constexpr std::int32_t kOwner = 700;
constexpr std::int32_t kOtherOwner = 701;

RecordValue entry(RecordValue number, RecordValue owner = RecordValue::integer(kOwner),
                  platform::DesktopRect bounds = {0, 0, 100, 100}) {
  return RecordValue::dictionary({{std::string(key::windowNumber), std::move(number)},
                                  {std::string(key::ownerPID), std::move(owner)},
                                  {std::string(key::bounds), platform::boundsRecord(bounds)},
                                  {std::string(key::layer), RecordValue::integer(0)},
                                  {std::string(key::isOnScreen), RecordValue::boolean(true)}});
}

platform::SimulatedWindow window(std::uint32_t windowID, platform::DesktopRect bounds, std::int32_t owner = kOwner) {
  platform::SimulatedWindow made;
  made.windowID = windowID;
  made.ownerProcessID = owner;
  made.bounds = bounds;
  made.spaces = {1};
  return made;
}

class RelatedWindowsTest : public ::testing::Test {
 protected:
  // The root at 200,200 400x300; windows added later open in front of it.
  void SetUp() override { desktop_.addWindow(window(10, {200, 200, 400, 300})); }

  void addPopup(std::uint32_t windowID, platform::DesktopRect bounds, std::int32_t owner = kOwner) {
    auto popup = window(windowID, bounds, owner);
    popup.spaces = {};
    popup.layer = 101;
    desktop_.addWindow(popup);
  }

  platform::SimulatedDesktop desktop_;
};

TEST_F(RelatedWindowsTest, AMalformedEntryFailsTheWholeListWithItsIndex) {
  struct Case {
    std::string name;
    RecordValue bad;
  };
  const std::vector<Case> cases = {
      {"a fractional number", entry(RecordValue::real(2.5))},
      {"a negative number", entry(RecordValue::integer(-3))},
      {"number zero", entry(RecordValue::integer(0))},
      {"a number above 32 bits", entry(RecordValue::integer(4294967296))},
      {"a Boolean as number", entry(RecordValue::boolean(true))},
      {"owner zero", entry(RecordValue::integer(5), RecordValue::integer(0))},
      {"a repeated number", entry(RecordValue::integer(1))},
      {"not a dictionary", RecordValue::text("window")},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    desktop_.replaceNextWindowListDescriptions(RecordValue::array({entry(RecordValue::integer(1)), testCase.bad}));
    const auto list = MacOSComputerRelatedWindowListRecord::readWindowList(desktop_);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error(), (Failure{.kind = Failure::Case::windowRecordInvalid, .index = 1}));
  }
}

TEST_F(RelatedWindowsTest, EmptyEntriesAreSkippedAndAMissingListIsUnavailable) {
  desktop_.replaceNextWindowListDescriptions(RecordValue::array(
      {entry(RecordValue::integer(1), RecordValue::integer(kOwner), {0, 0, 0, 50}), entry(RecordValue::real(2.0))}));
  const auto list = MacOSComputerRelatedWindowListRecord::readWindowList(desktop_);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().windowID, 2u);

  desktop_.failNextCalls(platform::SimulatedDesktopOperation::copyWindowListDescriptions, 1);
  EXPECT_EQ(MacOSComputerRelatedWindowListRecord::readWindowList(desktop_).error().kind, Failure::Case::relationshipUnavailable);
}

TEST_F(RelatedWindowsTest, ASnapshotHoldsTheDialogAndTheNearbyPopupsInFront) {
  auto dialog = window(11, {300, 300, 200, 100});
  dialog.transientFor = 10;
  desktop_.addWindow(dialog);
  addPopup(12, {600 + 90, 200, 50, 50});                // within 96 points of the root's right edge
  addPopup(13, {600 + 100, 200, 50, 50});               // 100 points away
  addPopup(14, {250, 250, 50, 50}, kOtherOwner);        // another process
  auto behind = window(15, {250, 250, 50, 50});         // of the process, but behind the root
  behind.spaces = {};
  desktop_.addWindow(behind);
  desktop_.raiseWindow(10);
  desktop_.raiseWindow(14);
  desktop_.raiseWindow(13);
  desktop_.raiseWindow(12);
  desktop_.raiseWindow(11);

  const auto snapshot = MacOSComputerRelatedWindowSnapshot::read(desktop_, 10);
  ASSERT_TRUE(snapshot) << ::testing::PrintToString(snapshot.error().jsonValue());
  EXPECT_EQ(snapshot->root.windowID, 10u);
  ASSERT_EQ(snapshot->related.size(), 1u);
  EXPECT_EQ(snapshot->related.front().windowID, 11u);
  ASSERT_EQ(snapshot->candidates.size(), 1u);
  EXPECT_EQ(snapshot->candidates.front().windowID, 12u);
}

TEST_F(RelatedWindowsTest, AWindowOffScreenHasNoRelatedWindowsAndAsksNothingMore) {
  desktop_.setMinimized(10, true);
  const auto snapshot = MacOSComputerRelatedWindowSnapshot::read(desktop_, 10);
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(snapshot->related.empty());
  EXPECT_TRUE(snapshot->candidates.empty());
  EXPECT_EQ(desktop_.callCount(platform::SimulatedDesktopOperation::copyAssociatedWindows), 0u);
  EXPECT_EQ(desktop_.callCount(platform::SimulatedDesktopOperation::copyWindowsWithOptionsAndTags), 0u);
}

TEST_F(RelatedWindowsTest, TheSnapshotsFailures) {
  using Operation = platform::SimulatedDesktopOperation;
  EXPECT_EQ(MacOSComputerRelatedWindowSnapshot::read(desktop_, 99).error(),
            (Failure{.kind = Failure::Case::windowUnavailable, .windowID = 99}));
  desktop_.failNextCalls(Operation::copyAssociatedWindows, 1);
  EXPECT_EQ(MacOSComputerRelatedWindowSnapshot::read(desktop_, 10).error().kind, Failure::Case::relationshipUnavailable);
  desktop_.failNextCalls(Operation::copyWindowsWithOptionsAndTags, 3);
  EXPECT_EQ(MacOSComputerRelatedWindowSnapshot::read(desktop_, 10).error().kind,
            Failure::Case::windowClassificationUnavailable);
}

TEST_F(RelatedWindowsTest, TwentyFourRelatedWindowsAreAnsweredAndTwentyFiveRefused) {
  for (std::uint32_t number = 100; number < 124; ++number) addPopup(number, {250, 250, 20, 20});
  EXPECT_TRUE(MacOSComputerRelatedWindowSnapshot::read(desktop_, 10));
  addPopup(124, {250, 250, 20, 20});
  EXPECT_EQ(MacOSComputerRelatedWindowSnapshot::read(desktop_, 10).error(),
            (Failure{.kind = Failure::Case::relatedWindowLimitExceeded, .count = 25}));
}

TEST(RelatedWindowKinds, RolesLevelsAndLabels) {
  using Kind = ComputerRelatedWindowKind;
  struct RoleCase {
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    std::optional<Kind> kind;
  };
  const std::vector<RoleCase> roles = {
      {"AXSheet", "AXDialog", Kind::sheet},          {"AXPopover", std::nullopt, Kind::popover},
      {"AXWindow", "AXDialog", Kind::dialog},        {std::nullopt, "AXSystemDialog", Kind::dialog},
      {"AXWindow", "AXFloatingWindow", Kind::floatingWindow}, {"AXWindow", "AXStandardWindow", Kind::window},
      {std::nullopt, std::nullopt, std::nullopt},    {"AXMenu", std::nullopt, std::nullopt},
  };
  for (const auto& testCase : roles) {
    EXPECT_EQ(relatedWindowKindOfRoles(testCase.role, testCase.subrole), testCase.kind)
        << testCase.role.value_or("-") << " " << testCase.subrole.value_or("-");
  }
  EXPECT_EQ(relatedWindowKindForLevel(101), Kind::menu);
  EXPECT_EQ(relatedWindowKindForLevel(3), Kind::floatingWindow);
  EXPECT_EQ(relatedWindowKindForLevel(0), std::nullopt);
  EXPECT_EQ(relatedWindowKindForLevel(20), std::nullopt);

  const std::array spaced{std::optional<std::string>("  Save   changes \t"), std::optional<std::string>("Save changes"),
                          std::optional<std::string>()};
  EXPECT_EQ(relatedWindowLabel(spaced), "Save changes");
  const std::array several{std::optional<std::string>("Confirm"), std::optional<std::string>(" "),
                           std::optional<std::string>("dialog")};
  EXPECT_EQ(relatedWindowLabel(several), "Confirm \u2014 dialog");
  const std::array empty{std::optional<std::string>(" \n"), std::optional<std::string>()};
  EXPECT_EQ(relatedWindowLabel(empty), std::nullopt);
  const std::array accented{std::optional<std::string>(std::string(120, 'a')), std::optional<std::string>([] {
                              std::string text;
                              for (int count = 0; count < 120; ++count) text += "\u00E9";
                              return text;
                            }())};
  const auto label = relatedWindowLabel(accented);
  ASSERT_TRUE(label);
  // 120 + 3 (the separator) + 77 accented letters of two bytes each.
  EXPECT_EQ(*label, std::string(120, 'a') + " \u2014 " + [] {
    std::string text;
    for (int count = 0; count < 77; ++count) text += "\u00E9";
    return text;
  }());
}

class RelatedWindowFactsTest : public RelatedWindowsTest {
 protected:
  void SetUp() override {
    RelatedWindowsTest::SetUp();
    desktop_.addWindow(window(20, {220, 220, 100, 50}));
    desktop_.addWindow(window(30, {0, 0, 300, 300}));
    application_ = accessibility_.addApplication(kOwner);
    main_ = accessibility_.addWindowElement(kOwner, 10);
    other_ = accessibility_.addWindowElement(kOwner, 30);
    sheet_ = accessibility_.addElement(kOwner, "AXSheet");
    accessibility_.setWindowNumber(sheet_, 20);
    accessibility_.setAttribute(sheet_, "AXTitle", platform::AccessibilityValue::string("Save"));
    accessibility_.setAttribute(main_, "AXChildren", platform::AccessibilityValue::elements({sheet_}));
    accessibility_.setAttribute(application_, "AXWindows", platform::AccessibilityValue::elements({main_, other_}));
  }

  std::vector<MacOSComputerRelatedWindowListRecord> records(std::vector<std::uint32_t> numbers, std::int32_t owner = kOwner) {
    std::vector<MacOSComputerRelatedWindowListRecord> made;
    for (const auto number : numbers) made.push_back({number, owner, 0, {0, 0, 10, 10}, true});
    return made;
  }

  platform::SimulatedAccessibility accessibility_{nullptr, &desktop_};
  platform::AccessibilityElement application_, main_, other_, sheet_;
};

TEST_F(RelatedWindowFactsTest, ASheetReachedFromOneWindowStartsItsCaptureThere) {
  const auto facts = MacOSComputerRelatedWindowAXFacts::read(accessibility_, records({10, 20}));
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(facts.at(20), (MacOSComputerRelatedWindowAXFacts{ComputerRelatedWindowKind::sheet, "Save", 10}));
  EXPECT_EQ(facts.at(10).kind, ComputerRelatedWindowKind::window);
  EXPECT_EQ(accessibility_.messagingTimeout(application_), std::chrono::milliseconds(500));
}

TEST_F(RelatedWindowFactsTest, ASheetReachedFromTwoWindowsHasNoCaptureRoot) {
  accessibility_.setAttribute(other_, "AXChildren", platform::AccessibilityValue::elements({sheet_}));
  const auto facts = MacOSComputerRelatedWindowAXFacts::read(accessibility_, records({20}));
  ASSERT_EQ(facts.size(), 1u);
  EXPECT_EQ(facts.at(20), (MacOSComputerRelatedWindowAXFacts{ComputerRelatedWindowKind::sheet, "Save", std::nullopt}));
}

TEST_F(RelatedWindowFactsTest, NoFactsForTwoProcessesOrWithoutTrust) {
  auto mixed = records({10});
  mixed.push_back({20, kOtherOwner, 0, {0, 0, 10, 10}, true});
  EXPECT_TRUE(MacOSComputerRelatedWindowAXFacts::read(accessibility_, mixed).empty());
  accessibility_.setTrusted(false);
  EXPECT_TRUE(MacOSComputerRelatedWindowAXFacts::read(accessibility_, records({10, 20})).empty());
}

TEST_F(RelatedWindowFactsTest, TheWalkStopsAtSixtyFourElements) {
  std::vector<platform::AccessibilityElement> children;
  for (int count = 0; count < 80; ++count) children.push_back(accessibility_.addElement(kOwner, "AXPopover"));
  accessibility_.setWindowNumber(children.back(), 40);
  desktop_.addWindow(window(40, {0, 0, 10, 10}));
  accessibility_.setAttribute(main_, "AXChildren", platform::AccessibilityValue::elements(children));
  const auto facts = MacOSComputerRelatedWindowAXFacts::read(accessibility_, records({40}));
  EXPECT_TRUE(facts.empty()) << "the 81st element was walked";
}

}  // namespace
}  // namespace wayfern::related_windows_test
