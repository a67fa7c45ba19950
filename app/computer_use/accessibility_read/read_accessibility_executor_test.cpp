#include "app/computer_use/accessibility_read/read_accessibility_executor.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_read/testing/simulated_window_fixture.hpp"

namespace wayfern {
namespace {

class ReadAccessibilityExecutorTest : public ::testing::Test, public SimulatedWindow {
 protected:
  ComputerReadAccessibilityRequest request(const std::vector<std::string>& elementIDs,
                                           std::vector<ComputerAccessibilityFieldRead> fieldReads = {}) {
    ComputerReadAccessibilityRequest built;
    built.windowID = kWindow;
    built.elementIDs = ids(elementIDs);
    built.fieldReads = std::move(fieldReads);
    return built;
  }
  static ComputerAccessibilityFieldRead fieldRead(std::string id, ComputerAccessibilityTextField field,
                                                  std::optional<std::int64_t> offset, std::int64_t maximum) {
    return {*ComputerAccessibilityElementID::parse(id), field, offset, maximum, std::nullopt};
  }
  ComputerReadAccessibilityResult execute(const ComputerReadAccessibilityRequest& built) {
    auto result = executor.execute(built);
    EXPECT_TRUE(result.has_value()) << foundation::writeJson(result.error().jsonValue()).value_or("?");
    return result.value_or(ComputerReadAccessibilityResult{});
  }

  MacOSComputerReadAccessibilityExecutor executor{reader, desktop};
};

TEST_F(ReadAccessibilityExecutorTest, NestsRequestedElementsUnderTheirAncestors) {
  const auto result = execute(request({"0/1", "0/1/1"}));
  ASSERT_EQ(result.elements.size(), 1u);
  const auto* listElement = &result.elements[0];
  if (listElement->id != "0/1") {  // the window leads when it is kept
    ASSERT_EQ(listElement->children.size(), 1u);
    EXPECT_EQ(listElement->requestIndex, std::nullopt);
    EXPECT_EQ(listElement->capabilities, std::nullopt);
    listElement = &listElement->children[0];
  }
  EXPECT_EQ(listElement->id, "0/1");
  EXPECT_EQ(listElement->requestIndex, 0);
  ASSERT_TRUE(listElement->capabilities.has_value());
  ASSERT_EQ(listElement->children.size(), 1u) << "only the requested row is described";
  const auto& row = listElement->children[0];
  EXPECT_EQ(row.id, "0/1/1");
  EXPECT_EQ(row.requestIndex, 1);
  EXPECT_NE(row.description.find("beta"), std::string::npos) << row.description;
  EXPECT_EQ(row.bounds, (ComputerWindowLocalBounds{10, 60, 200, 20})) << "relative to the window's origin";
  EXPECT_TRUE(result.unresolved.empty());
  EXPECT_FALSE(result.treeTruncated);
  EXPECT_EQ(result.currentElementDescriptors.size(), 2u);
}

TEST_F(ReadAccessibilityExecutorTest, PagesRequestedFields) {
  using TextField = ComputerAccessibilityTextField;
  using F = ComputerAccessibilityReadItemFailure;
  const auto result = execute(request({"0/2", "0/0", "0/8"}, {fieldRead("0/2", TextField::value, std::nullopt, 100),
                                                              fieldRead("0/2", TextField::value, 0, 100),
                                                              fieldRead("0/0", TextField::help, 0, 100),
                                                              fieldRead("0/0", TextField::title, 0, 100),
                                                              fieldRead("0/8", TextField::value, 0, 100)}));
  ASSERT_EQ(result.fields.size(), 5u);
  EXPECT_EQ(result.fields[0].failure, std::nullopt);
  EXPECT_EQ(result.fields[0].offset, 150);
  EXPECT_EQ(result.fields[0].content, std::string(100, 'v'));
  EXPECT_EQ(result.fields[0].nextOffset, std::nullopt);
  EXPECT_TRUE(result.fields[0].truncated);
  EXPECT_EQ(result.fields[1].nextOffset, 100);
  EXPECT_EQ(result.fields[1].totalCharacters, 250);
  EXPECT_EQ(result.fields[2].failure, F::attributeUnavailable);
  EXPECT_EQ(result.fields[3].content, "OK");
  EXPECT_EQ(result.fields[4].failure, F::elementUnavailable);
  EXPECT_EQ(result.unresolved, (std::vector<ComputerAccessibilityUnresolvedElement>{{"0/8", 2, F::elementUnavailable}}));
}

TEST_F(ReadAccessibilityExecutorTest, ContentGathersTheTextBelowATextOwner) {
  const auto row = addChild(list, "AXRow", {110, 150, 200, 20});
  const auto label = addChild(row, "AXStaticText", {110, 150, 100, 20});
  accessibility.setAttribute(label, "AXValue", Value::string("Quarterly report"));
  const auto result = execute(
      request({"0/1/3"}, {fieldRead("0/1/3", ComputerAccessibilityTextField::content, 0, 100)}));
  ASSERT_EQ(result.fields.size(), 1u);
  EXPECT_EQ(result.fields[0].failure, std::nullopt);
  EXPECT_EQ(result.fields[0].content, "Quarterly report");
  EXPECT_EQ(accessibility.callCount(listRows[0]), 0u) << "siblings off the path are not read for context";
}

TEST_F(ReadAccessibilityExecutorTest, StoredIdentityThatNoLongerMatchesIsUnresolved) {
  const auto first = execute(request({"0/0"}));
  ASSERT_EQ(first.currentElementDescriptors.count("0/0"), 1u);
  accessibility.setAttribute(button, "AXTitle", Value::string("Cancel"));
  accessibility.setAttribute(button, "AXIdentifier", Value::string("cancel-button"));
  auto again = request({"0/0"}, {fieldRead("0/0", ComputerAccessibilityTextField::title, 0, 10)});
  again.identityDescriptorsByElementID = first.currentElementDescriptors;
  const auto second = execute(again);
  EXPECT_EQ(second.unresolved,
            (std::vector<ComputerAccessibilityUnresolvedElement>{{"0/0", 0, ItemFailure::elementUnavailable}}));
  EXPECT_TRUE(second.currentElementDescriptors.empty());
  ASSERT_EQ(second.fields.size(), 1u);
  EXPECT_EQ(second.fields[0].failure, ItemFailure::elementUnavailable);
  EXPECT_TRUE(second.elements.empty());
}

TEST_F(ReadAccessibilityExecutorTest, WholeCallFailuresPassThrough) {
  desktop.closeWindow(kWindow);
  const auto result = executor.execute(request({"0/0"}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ComputerInspectFailure::Case::windowUnavailable);
}

// The window server's records, with the window handed to another process after a number of record reads.
class OwnerChangingWindows final : public platform::WindowListQueries {
 public:
  OwnerChangingWindows(platform::SimulatedDesktop& desktop, int readsBeforeChange)
      : desktop_(desktop), readsBeforeChange_(readsBeforeChange) {}
  std::optional<platform::WindowRecordList> copyWindowRecords(std::uint32_t windowID) override {
    // init: a live process other than the fixture's target.
    if (reads_++ == readsBeforeChange_) desktop_.setWindowOwner(windowID, 1);
    return desktop_.copyWindowRecords(windowID);
  }
  std::optional<platform::WindowRecordList> copyWindowRecords(std::span<const std::uint32_t> windowIDs) override {
    return desktop_.copyWindowRecords(windowIDs);
  }
  std::optional<platform::WindowRecordList> copyOnScreenWindowList() override { return desktop_.copyOnScreenWindowList(); }

 private:
  platform::SimulatedDesktop& desktop_;
  int readsBeforeChange_;
  int reads_ = 0;
};

TEST_F(ReadAccessibilityExecutorTest, WindowHandedToAnotherProcessMidCall) {
  // Reads: the path reader's first and last, then the executor's own.
  for (const int readsBeforeChange : {1, 2}) {
    SCOPED_TRACE(readsBeforeChange);
    desktop.setWindowOwner(kWindow, target);
    OwnerChangingWindows windows(desktop, readsBeforeChange);
    MacOSComputerRequestedPathReader pathReader(accessibility, clock, windows, windowResolver);
    MacOSComputerReadAccessibilityExecutor changing(pathReader, windows);
    const auto result = changing.execute(request({"0/0"}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ComputerInspectFailure::Case::windowOwnerInvalid);
  }
}

// Page scrolling shows as directions; an action without its direction stays an action.
TEST(ReadAccessibilityResult, PageScrollActionsBecomeDirections) {
  struct Row {
    std::string name;
    std::vector<ComputerAccessibilityPageScrollDirection> directions;
    std::vector<std::string> actions;
  };
  using D = ComputerAccessibilityPageScrollDirection;
  const Row rows[] = {
      {"with the direction", {D::down}, {"AXPress"}},
      {"without it", {}, {"AXPress", "AXScrollDownByPage"}},
      {"another direction", {D::up}, {"AXPress", "AXScrollDownByPage"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MacOSComputerRequestedPathRead read;
    read.windowID = 9;
    read.processID = 1;
    read.windowFrame = {0, 0, 100, 100};
    MacOSComputerElementCandidate candidate;
    candidate.id = "0/0";
    candidate.facts.role = "AXScrollArea";
    candidate.facts.actionNames = {"AXPress", "AXScrollDownByPage"};
    candidate.facts.pageScrollDirections = row.directions;
    read.candidates = {candidate};
    read.rootCandidateIndices = {0};
    read.requestIndexByElementID = {{"0/0", 0}};
    ComputerReadAccessibilityRequest request;
    request.windowID = 9;
    request.elementIDs = {*ComputerAccessibilityElementID::parse("0/0")};
    const auto result = MacOSComputerReadAccessibilityExecutor::buildResult(request, read, 1);
    ASSERT_EQ(result.elements.size(), 1u);
    ASSERT_TRUE(result.elements[0].capabilities.has_value());
    EXPECT_EQ(result.elements[0].capabilities->actions, row.actions);
    EXPECT_EQ(result.elements[0].capabilities->pageScrollDirections, row.directions);
  }
}

}  // namespace
}  // namespace wayfern
