// The wheel at a DOM reference's point against a scripted tab: the approval it derives, the hook around
// each input, and a point that could not be resolved sending nothing.
#include "browser_provider/locator/dom_pointer_scroll/dom_reference_pointer_scroll.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_operations/pointer_drag/testing/scripted_pointer_page.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using Page = testing::ScriptedPointerPage;
using Session = CorvaneZurireviDebuggerPageSession;

struct DOMScrollBed {
  foundation::VirtualClock clock;
  Page page;
  std::unique_ptr<BrowserProgramInvocationContext> invocation = page_state_testing::newInvocationContext();
  std::vector<std::string> events;

  DOMReferencePointerScroll scroll() {
    return {Page::tab(),
            [this](Session&) -> std::expected<DOMReferenceScrollPoint, Failure> {
              events.push_back("resolve");
              return DOMReferenceScrollPoint{{30, 40}, Page::firstDocument()};
            },
            {0, 200},
            foundation::JsonObject{{"nodeId", "node-3"}},
            "abc",
            {}};
  }
  std::vector<std::string> inputs() const {
    std::vector<std::string> sent;
    for (const auto& command : page.commands) {
      if (command.method.starts_with("Input.")) sent.push_back(command.method);
    }
    return sent;
  }
};

TEST(DOMReferencePointerScroll, DerivesTheScrollPointApprovalOfTheResolvedPointAndChecksItAroundEachInput) {
  DOMScrollBed bed;
  auto scroll = bed.scroll();
  scroll.beforeInput = [&](Session&) -> std::expected<void, Failure> {
    bed.events.push_back("hook after " + std::to_string(bed.inputs().size()) + " inputs");
    return {};
  };
  auto dispatched = runDOMReferencePointerScroll(bed.page, bed.clock, scroll, *bed.invocation);
  ASSERT_TRUE(dispatched) << dispatched.error().code();
  EXPECT_EQ(bed.events, (std::vector<std::string>{"resolve", "hook after 0 inputs", "hook after 1 inputs"}));
  EXPECT_EQ(dispatched->binding.point, (BrowserPageScrollPoint{30, 40}));
  EXPECT_EQ(dispatched->binding.scrollDelta, (BrowserPageScrollDelta{0, 200}));
  EXPECT_EQ(dispatched->binding.sourceDocument, Page::firstDocument());
  const auto derived = derivedPointerScrollApproval(scroll, {{30, 40}, Page::firstDocument()});
  ASSERT_TRUE(derived);
  EXPECT_EQ(derived->method, "browser.page.scrollPoint");
  EXPECT_EQ(derived->programSubcallID, "dom-abc");
}

TEST(DOMReferencePointerScroll, StopsWhereTheResolutionTheDocumentOrTheHookSaysSo) {
  const Failure gone = Failure::stalePageReference("dom-reference-gone");
  struct Case {
    const char* name;
    std::function<void(DOMScrollBed&, DOMReferencePointerScroll&)> arrange;
    Failure::Case innermost;
    std::vector<std::string> inputs;
  };
  const std::vector<Case> cases = {
      {"point not resolved",
       [&](DOMScrollBed&, DOMReferencePointerScroll& scroll) {
         scroll.resolvePoint = [&](Session&) -> std::expected<DOMReferenceScrollPoint, Failure> {
           return std::unexpected(gone);
         };
       },
       Failure::Case::stalePageReference,
       {}},
      {"document changed since the point was resolved",
       [](DOMScrollBed& bed, DOMReferencePointerScroll&) { bed.page.document.loaderID = "loader-2"; },
       Failure::Case::actionApprovalStale,
       {}},
      {"hook refuses before the wheel",
       [&](DOMScrollBed& bed, DOMReferencePointerScroll& scroll) {
         scroll.beforeInput = [&bed, gone](Session&) -> std::expected<void, Failure> {
           if (bed.inputs().empty()) return {};
           return std::unexpected(gone);
         };
       },
       Failure::Case::stalePageReference,
       {"Input.dispatchMouseEvent"}},
  };
  for (const auto& c : cases) {
    DOMScrollBed bed;
    auto scroll = bed.scroll();
    c.arrange(bed, scroll);
    auto dispatched = runDOMReferencePointerScroll(bed.page, bed.clock, scroll, *bed.invocation);
    ASSERT_FALSE(dispatched) << c.name;
    EXPECT_EQ(dispatched.error().innermostFailure().kind(), c.innermost) << c.name << ": " << dispatched.error().code();
    EXPECT_EQ(bed.inputs(), c.inputs) << c.name;
  }
}

}  // namespace
}  // namespace browser_provider
