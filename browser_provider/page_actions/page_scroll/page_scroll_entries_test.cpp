// The approved scroll's checks before any page is touched: the approval's presence, the rebuilt request,
// the connection, and the binding against this call, in that order.
#include <gtest/gtest.h>

#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/page_actions/page_scroll/page_scroll_entries.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using Request = BrowserProgramActionApprovalRequest;

class PageScrollEntries : public ::testing::Test {
 protected:
  PageScrollEntries() { addPageScrollPageActions(entries_, {std::make_shared<foundation::SystemClock>(), nullptr}); }

  static Json arguments(std::int64_t tab, double pages) {
    return foundation::JsonObject{
        {"target", foundation::JsonObject{{"browserInstanceId", "b"}, {"connectionId", "c"}, {"tabId", tab}}},
        {"scrollTarget", foundation::JsonObject{{"kind", "viewport"}}},
        {"direction", "down"},
        {"pages", pages}};
  }
  // The request the user approved for a viewport scroll of `tab` by `pages`, asked with `asked`.
  static Request approved(std::int64_t tab, double pages, const Json& asked) {
    const BrowserPageScrollBinding binding{{"b", "c", tab},
                                           BrowserPageScrollViewportBinding{{"F", "L", "https://site-a.test/"}},
                                           BrowserPageScrollDirection::down,
                                           pages};
    return Request::makeScroll(binding, asked, "subcall-1").value();
  }

  // The message of the failure, and whether a connection was asked for.
  std::pair<std::string, std::size_t> run(const Json& value, const Request* approval) {
    const BrowserProgramJSONValue argumentValue(value);
    auto result = entries_.find("browser.page.scroll")
                      ->execute(BrowserOwnedCall{"browser.page.scroll", argumentValue, invocation_.get(), approval,
                                                 nullptr, nullptr, nullptr, connections_});
    EXPECT_FALSE(result);
    const auto& failure = result ? BrowserProgramFailure::documentChanged() : result.error();
    const auto text = failure.kind() == BrowserProgramFailure::Case::workerProtocolViolation
                          ? failure.payloadAs<std::string>()
                          : failure.code();
    return {text, connections_.asked.size()};
  }

  PageActionEntries entries_;
  testing::SingleConnection connections_{nullptr, nullptr};
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(PageScrollEntries, RefuseWhatTheApprovalDoesNotDescribeBeforeTouchingAPage) {
  connections_.refusal = BrowserProgramFailure::tabNotFound("gone", "the tab is gone");
  using Seen = std::pair<std::string, std::size_t>;
  EXPECT_EQ(run(arguments(3, 2), nullptr), (Seen{"page.scroll approval binding missing", 0}));
  EXPECT_EQ(run(foundation::JsonObject{{"direction", "down"}}, nullptr).first, "browser.page.scroll arguments invalid");
  const auto reload = Request::makeReload({"b", "c", 3}, {"F", "L", "u"}, arguments(3, 2), "subcall-1").value();
  EXPECT_EQ(run(arguments(3, 2), &reload).first, "page.scroll approval binding missing");
  // Approved for 2 pages, asked for 2.5: the rebuilt digest differs, and no connection is asked for.
  const auto twoPages = approved(3, 2, arguments(3, 2));
  EXPECT_EQ(run(arguments(3, 2.5), &twoPages), (Seen{"page.scroll approval binding invalid", 0}));
  // The approval fits: the connection's refusal is the answer.
  EXPECT_EQ(run(arguments(3, 2), &twoPages), (Seen{"browserProgram.tabNotFound", 1}));
}

TEST_F(PageScrollEntries, RefuseABindingOfAnotherTabUnderTheSameArguments) {
  // Rebuilding from the approved binding gives the approved request again, but it names tab 9.
  const auto otherTab = approved(9, 2, arguments(3, 2));
  EXPECT_EQ(run(arguments(3, 2), &otherTab).first, "page.scroll approved target does not match request");
}

}  // namespace
}  // namespace browser_provider
