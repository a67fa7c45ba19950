// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): a search of the
// desktop target program's paged list over AT-SPI, which makes only the rows it shows, so the row
// searched for exists only once the search has paged to it.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/search/search_executor.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

class AtspiSearchTest : public AtspiReaderFixture {
 protected:
  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    windows_.emplace(*desktop_, *client_, clock_);
  }
  void openPagedList(int rows) {
    const auto opened = target_->command("open-paged paged " + std::to_string(rows) + " Paged list");
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(opened->starts_with("ok opened paged ")) << *opened;
    pagedWindow_ = static_cast<std::uint32_t>(std::stoul(opened->substr(std::string("ok opened paged ").size())));
    const auto application = client_->applicationElement(target_->processID());
    ASSERT_TRUE(posted_.runUntil([&] {
      const auto windows = client_->copyAttributeValue(application, "AXWindows");
      for (const auto& window : windows ? windows->elementArray().value_or(std::vector<platform::AccessibilityElement>{})
                                        : std::vector<platform::AccessibilityElement>{}) {
        if (client_->windowNumber(window) == pagedWindow_) return true;
      }
      return false;
    })) << "the paged window never showed in the tree";
  }

  InspectResult<ComputerSearchResult> search(const std::string& query, std::int64_t maximumScrolls) {
    ComputerSearchRequest request;
    request.windowID = pagedWindow_;
    request.queries = {{query}};
    request.maximumScrolls = maximumScrolls;
    boost::asio::io_context io;
    foundation::BlockingExecutor blocking(1);
    MacOSComputerSearchExecutor executor(io.get_executor(),
                                         {{&*windows_, &paths_}, {{&*windows_, &paths_, &scrolling_}}},
                                         {*client_, *desktop_, clock_, blocking});
    return foundation::testing::runToEnd(io, executor.search(request, std::nullopt));
  }

  AccessibilityOwnProcess own_;
  std::optional<MacOSComputerWindowResolver> windows_;
  MacOSComputerIndexPathResolver paths_;
  MacOSComputerSteadyPause settlePause_;
  MacOSComputerAccessibilityPageScrolling scrolling_{own_, settlePause_};
  std::uint32_t pagedWindow_ = 0;
};

TEST_F(AtspiSearchTest, SearchPagesTheListToARowThatIsNotThereYet) {
  openPagedList(2000);
  const auto started = std::chrono::steady_clock::now();
  const auto found = search("Item 57", 20);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(found) << ::testing::PrintToString(found.error());
  EXPECT_EQ(found->status, ComputerSearchStatus::matched);
  ASSERT_TRUE(found->scroll);
  EXPECT_EQ(found->scroll->stopReason, ComputerSearchStopReason::matchFound);
  EXPECT_EQ(found->scroll->scrollsPerformed, 5);
  EXPECT_GE(took, 5 * MacOSComputerSearchExecutor::kSettleWait);
  RecordProperty("search_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  ASSERT_EQ(found->queries.size(), 1u);
  const auto text = foundation::writeJson(found->jsonValue());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("button \u201CItem 57\u201D"), std::string::npos) << *text;

  // The budget spent: two more pages, and nothing further down is found.
  const auto spent = search("Item 1999", 2);
  ASSERT_TRUE(spent) << ::testing::PrintToString(spent.error());
  EXPECT_EQ(spent->status, ComputerSearchStatus::notFound);
  EXPECT_EQ(spent->scroll->stopReason, ComputerSearchStopReason::maximumScrollsReached);
  EXPECT_EQ(spent->scroll->scrollsPerformed, 2);
  ASSERT_EQ(spent->queries.size(), 1u);
  EXPECT_TRUE(spent->queries[0].notFound);
}

}  // namespace
}  // namespace wayfern
