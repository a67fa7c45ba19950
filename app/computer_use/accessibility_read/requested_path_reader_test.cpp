#include "app/computer_use/accessibility_read/requested_path_reader.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_read/testing/simulated_window_fixture.hpp"

namespace wayfern {
namespace {

class RequestedPathReaderTest : public ::testing::Test, public SimulatedWindow {
 protected:
  // Every request index is either found or failed, never both.
  static void expectEachIndexOnce(const MacOSComputerRequestedPathRead& read, std::size_t count) {
    std::set<std::int64_t> found;
    for (const auto& [id, index] : read.requestIndexByElementID) found.insert(index);
    for (std::int64_t index = 0; index < static_cast<std::int64_t>(count); ++index) {
      EXPECT_NE(found.contains(index), read.failuresByRequestIndex.contains(index)) << "request index " << index;
    }
  }
};

TEST_F(RequestedPathReaderTest, FindsRequestedElementsAndNamesTheMissing) {
  struct Row {
    std::string name;
    std::vector<std::string> ids;
    std::map<std::string, std::int64_t, std::less<>> found;
    std::map<std::int64_t, ItemFailure> failures;
  };
  const Row rows[] = {
      {"the window alone", {"0"}, {{"0", 0}}, {}},
      {"a button and a row", {"0/0", "0/1/1"}, {{"0/0", 0}, {"0/1/1", 1}}, {}},
      {"a list and its row", {"0/1", "0/1/2"}, {{"0/1", 0}, {"0/1/2", 1}}, {}},
      {"a child past a complete list", {"0", "0/9"}, {{"0", 0}}, {{1, ItemFailure::elementUnavailable}}},
      {"below a child that is not there", {"0/7/1/2", "0/2"}, {{"0/2", 1}}, {{0, ItemFailure::elementUnavailable}}},
      {"a row past its list", {"0/1/3"}, {}, {{0, ItemFailure::elementUnavailable}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = read(row.ids);
    ASSERT_TRUE(result.has_value()) << foundation::writeJson(result.error().jsonValue()).value_or("?");
    EXPECT_EQ(result->requestIndexByElementID, row.found);
    EXPECT_EQ(result->failuresByRequestIndex, row.failures);
    EXPECT_FALSE(result->truncated);
    EXPECT_EQ(result->windowFrame, (platform::DesktopRect{100, 50, 400, 300}));
    EXPECT_EQ(result->processID, target);
    expectEachIndexOnce(*result, row.ids.size());
    for (const auto& [id, index] : result->requestIndexByElementID) {
      EXPECT_TRUE(std::ranges::any_of(result->candidates, [&](const auto& candidate) { return candidate.id == id; })) << id;
    }
  }
}

TEST_F(RequestedPathReaderTest, ReadsOnlyTheRequestedPaths) {
  ASSERT_TRUE(read({"0/1/0"}).has_value());
  EXPECT_EQ(accessibility.callCount(button), 0u) << "a sibling off the path is never touched";
  EXPECT_EQ(accessibility.callCount(listRows[2]), 0u);
  const auto listReads = accessibility.attributeReadCount(list, "AXChildren");
  ASSERT_TRUE(read({"0/1", "0/1/0", "0/1/2"}).has_value());
  EXPECT_EQ(accessibility.attributeReadCount(list, "AXChildren"), 2 * listReads) << "the list's children read once per read";
}

TEST_F(RequestedPathReaderTest, WholeReadFailures) {
  struct Row {
    std::string name;
    std::function<void(SimulatedWindow&)> arrange;
    std::vector<std::string> ids;
    Failure::Case failure;
    std::string elementID;
  };
  const Row rows[] = {
      {"no menu bar", [](auto&) {}, {"0/0", "m/2"}, Failure::Case::elementUnavailable, "m"},
      {"an element of another window",
       [](auto& test) {
         test.desktop.addWindow({.windowID = 78, .ownerProcessID = test.target, .bounds = {0, 0, 10, 10}});
         const auto other = test.accessibility.addWindowElement(test.target, 78);
         test.accessibility.setAttribute(test.listRows[1], "AXWindow", Value::element(other));
       },
       {"0/1/1"}, Failure::Case::elementBelongsToAnotherWindow, "0/1/1"},
      {"no such window", [](auto& test) { test.desktop.closeWindow(kWindow); }, {"0/0"}, Failure::Case::windowUnavailable, ""},
      {"an owner that is no process", [](auto& test) { test.desktop.setWindowOwner(kWindow, 0); }, {"0/0"},
       Failure::Case::windowOwnerInvalid, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto test = std::make_unique<SimulatedWindow>();
    row.arrange(*test);
    const auto result = test->read(row.ids);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, row.failure);
    EXPECT_EQ(result.error().elementID, row.elementID);
    EXPECT_EQ(result.error().windowID, kWindow);
    if (row.failure == Failure::Case::elementBelongsToAnotherWindow) {
      EXPECT_EQ(result.error().ownerWindowID, 78u);
    }
  }
}

TEST_F(RequestedPathReaderTest, CancelledBeforeTheRead) {
  std::stop_source stop;
  stop.request_stop();
  const auto result = read({"0/0"}, std::nullopt, stop.get_token());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Failure::Case::cancelled);
}

TEST_F(RequestedPathReaderTest, DeadlineGivesPartialTreesOnceAnElementIsFound) {
  // Every call takes 10 ms; each deadline from the first call to past the whole read either fails the read
  // (nothing found yet) or keeps what was found, truncated.
  accessibility.setCallLatency(target, std::chrono::milliseconds(10));
  const std::vector<std::string> requested{"0/0", "0/1/2", "0/2"};
  const auto start = clock.now();
  ASSERT_TRUE(read(requested).has_value());
  const auto whole = clock.now() - start;
  int failed = 0, partial = 0;
  for (auto budget = std::chrono::milliseconds(10); budget < whole; budget += std::chrono::milliseconds(10)) {
    // The change monitor of a read leaves the application's messaging time-out at that read's remaining
    // budget; each read here starts from the default again.
    ASSERT_TRUE(accessibility.setMessagingTimeout(application, 6.0).has_value());
    const auto result = read(requested, clock.now() + budget);
    if (!result) {
      EXPECT_EQ(result.error().kind, Failure::Case::deadlineExceeded) << foundation::writeJson(result.error().jsonValue()).value_or("?");
      ++failed;
      continue;
    }
    expectEachIndexOnce(*result, requested.size());
    if (result->failuresByRequestIndex.empty()) continue;
    ++partial;
    EXPECT_FALSE(result->requestIndexByElementID.empty());
    EXPECT_TRUE(result->truncated);
    EXPECT_EQ(result->coverageStopReason, ComputerSearchCoverageStopReason::timeBudgetReached);
    for (const auto& [index, failure] : result->failuresByRequestIndex) {
      EXPECT_EQ(failure, ItemFailure::elementResolutionIncomplete);
    }
    for (const auto& candidate : result->candidates) EXPECT_TRUE(candidate.childrenTruncated) << candidate.id;
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(partial, 0);
}

// A chain of groups 64 deep down to a button, after the window's three children.
std::string addDeepChain(SimulatedWindow& test) {
  auto parent = test.addChild(test.window, "AXGroup", {110, 60, 80, 20});
  std::string id = "0/3";
  for (int depth = 1; depth < 63; ++depth) {
    parent = test.addChild(parent, "AXGroup", {110, 60, 80, 20});
    id += "/0";
  }
  const auto deepest = test.addChild(parent, "AXButton", {110, 60, 80, 20});
  test.accessibility.setAttribute(deepest, "AXTitle", SimulatedWindow::Value::string("deep"));
  return id + "/0";
}

TEST_F(RequestedPathReaderTest, DeepestIdIsRead) {
  const auto id = addDeepChain(*this);
  const auto result = read({id});
  ASSERT_TRUE(result.has_value()) << foundation::writeJson(result.error().jsonValue()).value_or("?");
  EXPECT_EQ(result->requestIndexByElementID.count(id), 1u);
  EXPECT_EQ(result->failuresByRequestIndex, (std::map<std::int64_t, ItemFailure>{}));
}

TEST_F(RequestedPathReaderTest, SlowTargetEndsAtTheTenSecondCap) {
  const auto id = addDeepChain(*this);
  accessibility.setCallLatency(target, std::chrono::milliseconds(150));
  const auto start = clock.now();
  const auto result = read({id}, clock.now() + std::chrono::seconds(30));
  const auto elapsed = clock.now() - start;
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Failure::Case::deadlineExceeded)
      << foundation::writeJson(result.error().jsonValue()).value_or("?");
  EXPECT_GE(elapsed, MacOSComputerRequestedPathReader::kReadCap - std::chrono::milliseconds(1));
  EXPECT_LE(elapsed, MacOSComputerRequestedPathReader::kReadCap + std::chrono::milliseconds(200));
}

TEST_F(RequestedPathReaderTest, TargetThatNeverAnswersFailsTheRead) {
  accessibility.setNeverAnswers(target, true);
  const auto start = clock.now();
  const auto result = read({"0/0"});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Failure::Case::accessibilityReadFailed);
  EXPECT_EQ(result.error().code, AccessibilityFailureCode(AccessibilityFailureCode::Case::cannotComplete));
  EXPECT_LE(clock.now() - start, MacOSComputerRequestedPathReader::kReadCap);
}

}  // namespace
}  // namespace wayfern
