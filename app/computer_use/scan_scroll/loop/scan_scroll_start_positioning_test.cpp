#include "app/computer_use/scan_scroll/loop/scan_scroll_start_positioning.hpp"

#include <gtest/gtest.h>

#include <deque>

#include <boost/asio/io_context.hpp>

#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_reference_slots.hpp"
#include "app/computer_use/request_model/testing/test_element_identity.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_start_reads.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using testing::retainedElement;

// The region 0/1 (element 1) and its row 0/1/5 (element 5) as each read finds them; each page scroll
// moves the row by the scripted amount.
class ScriptedStartReads final : public MacOSComputerScanScrollStartReads {
 public:
  boost::asio::awaitable<InspectResult<MacOSComputerRequestedPathRead>> readPath(std::uint32_t windowID, ComputerAccessibilityElementID,
                                                                                foundation::Clock::TimePoint) override {
    ++reads;
    if (readFailure) co_return std::unexpected(*readFailure);
    MacOSComputerRequestedPathRead read;
    read.windowID = windowID;
    MacOSComputerElementCandidate region;
    region.id = "0/1";
    region.retainedIdentity = retainedElement(regionElement);
    region.facts.role = "AXScrollArea";
    region.frame = platform::DesktopRect{0, 0, 400, 300};
    region.childIndices = {1};
    MacOSComputerElementCandidate row;
    row.id = "0/1/5";
    row.retainedIdentity = retainedElement(5);
    row.facts.role = "AXStaticText";
    row.facts.value = rowValue;
    row.frame = platform::DesktopRect{0, rowY, 400, 30};
    row.visibility = rowY < 300 ? MacOSComputerElementVisibility::visible : MacOSComputerElementVisibility::offscreen;
    read.candidates = {region, row};
    read.rootCandidateIndices = {0};
    co_return read;
  }
  boost::asio::awaitable<std::expected<MacOSComputerRevealPageScroll, ComputerAccessibilityFailure>> pageScroll(
      MacOSComputerRevealObservation, std::int64_t, std::int64_t, std::uint32_t, foundation::Clock::TimePoint) override {
    ++scrolls;
    if (moves.empty()) co_return MacOSComputerRevealPageScroll{false};
    rowY -= moves.front();
    moves.pop_front();
    if (changeValueOnScroll) rowValue = "Row 5, edited";
    co_return MacOSComputerRevealPageScroll{true};
  }

  int regionElement = 1;
  double rowY = 100;
  std::optional<std::string> rowValue = "Row 5";
  std::deque<double> moves;
  bool changeValueOnScroll = false;
  std::optional<ComputerInspectFailure> readFailure;
  int reads = 0;
  int scrolls = 0;
};

class ScanScrollStartPositioningTest : public ::testing::Test {
 protected:
  ComputerElementReferenceDescriptor descriptor(int element, std::string stateRevision = {}) const {
    return {.windowID = 7,
            .processID = 42,
            .originalElementID = *ComputerAccessibilityElementID::parse(element == 1 ? "0/1" : "0/1/5"),
            .stateRevision = std::move(stateRevision),
            .anchor = {},
            .retainedIdentity = retainedElement(element)};
  }
  std::string rowStateRevision() const {
    MacOSComputerElementFacts facts;
    facts.role = "AXStaticText";
    facts.value = "Row 5";
    return stateRevision(7, facts);
  }
  std::expected<MacOSComputerScanScrollStartPosition, ComputerScanScrollFailure> position(
      std::int64_t maximumScrolls, std::optional<ComputerElementReferenceDescriptor> start) {
    ComputerScanScrollRequest request;
    request.windowID = 7;
    request.region = *ComputerAccessibilityElementID::parse("0/1");
    request.startAt = *ComputerAccessibilityElementID::parse("0/1/5");
    request.maximumScrolls = maximumScrolls;
    auto call = positionAtStart(parts, request, clock.now() + std::chrono::seconds(15), foundation::Uuid::random());
    auto withStart = scanScrollInnerReferenceDescriptor.withValue(std::move(start), std::move(call));
    auto bound = scanScrollOuterReferenceDescriptor.withValue(std::optional(descriptor(1)), std::move(withStart));
    auto outcome = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(bound));
    for (int round = 0; round < 200 && outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++round) {
      io.restart();
      io.poll();
      clock.advance(std::chrono::milliseconds(50), [&] { io.poll(); });
    }
    return outcome.get();
  }
  static std::string code(const ComputerScanScrollFailure& failure) { return *failure.progress->findString("error"); }

  boost::asio::io_context io;
  foundation::VirtualClock clock;
  ScriptedStartReads reads;
  MacOSComputerScanScrollScanParts parts{.observer = {},
                                         .settler = {},
                                         .sources = nullptr,
                                         .pointerExecutor = nullptr,
                                         .startReads = &reads,
                                         .clock = &clock,
                                         .blocking = nullptr,
                                         .budget = nullptr,
                                         .scrollScansRoot = {},
                                         .isReleased = {}};
};

TEST_F(ScanScrollStartPositioningTest, AVisibleStartIsReachedWithoutScrolling) {
  const auto positioned = position(3, descriptor(5, rowStateRevision()));
  ASSERT_TRUE(positioned);
  EXPECT_EQ(positioned->positioningScrolls, 0);
  EXPECT_EQ(*positioned->startEvidence->find("remainingScrollBudget"), foundation::Json(3));
  EXPECT_EQ(*positioned->startEvidence->findString("status"), "boundaryVisible");
  EXPECT_EQ(reads.scrolls, 0);
}

TEST_F(ScanScrollStartPositioningTest, AHiddenStartIsPageScrolledIntoViewWithinTheBudget) {
  reads.rowY = 700;
  reads.moves = {300, 300};
  const auto positioned = position(3, descriptor(5, rowStateRevision()));
  ASSERT_TRUE(positioned);
  EXPECT_EQ(positioned->positioningScrolls, 2);
  EXPECT_EQ(*positioned->startEvidence->find("positioningAttempts"), foundation::Json(2));
  EXPECT_EQ(*positioned->startEvidence->find("remainingScrollBudget"), foundation::Json(1));
}

TEST_F(ScanScrollStartPositioningTest, EveryWayTheStartCannotBeReachedIsAnInterruptionToDecideOn) {
  struct Case {
    const char* name;
    std::function<void(ScriptedStartReads&)> arrange;
    std::int64_t maximumScrolls;
    bool storedStart;
    std::string error;
    std::int64_t attempts;
  };
  const std::vector<Case> cases = {
      {"read failed", [](ScriptedStartReads& r) { r.readFailure = ComputerInspectFailure(ComputerInspectFailure::Case::windowUnavailable, 7); },
       3, true, "startAtUnavailable", 0},
      {"region replaced", [](ScriptedStartReads& r) { r.regionElement = 9; }, 3, true, "startAtRegionChanged", 0},
      {"no stored start", [](ScriptedStartReads&) {}, 3, false, "startAtObservationChanged", 0},
      {"no budget", [](ScriptedStartReads& r) { r.rowY = 700; }, 0, true, "startAtScrollBudgetReached", 0},
      {"cannot move", [](ScriptedStartReads& r) { r.rowY = 700; }, 3, true, "startAtNotReachable", 1},
      {"edited while positioning", [](ScriptedStartReads& r) {
         r.rowY = 700;
         r.moves = {300, 300};
         r.changeValueOnScroll = true;
       }, 3, true, "startAtContentChanged", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reads = ScriptedStartReads{};
    c.arrange(reads);
    const auto positioned = position(c.maximumScrolls, c.storedStart ? std::optional(descriptor(5, rowStateRevision())) : std::nullopt);
    ASSERT_FALSE(positioned);
    ASSERT_EQ(positioned.error().kind, ComputerScanScrollFailure::Case::interrupted);
    EXPECT_EQ(code(positioned.error()), c.error);
    EXPECT_EQ(*positioned.error().progress->find("positioningAttempts"), foundation::Json(c.attempts));
    EXPECT_EQ(*positioned.error().progress->findString("phase"), "positioning");
  }
}

}  // namespace
}  // namespace wayfern
