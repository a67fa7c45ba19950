// The dispatch's own checks of "browser.page.fill" and "browser.page.select", which refuse a call before
// any connection is acquired: the arguments, the approval's presence and the rebuilt request.
#include "browser_provider/page_actions/page_fill/page_fill_page_actions.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/page_actions/native_select/native_select_page_actions.hpp"
#include "browser_provider/page_actions/page_fill/page_fill_arguments.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using approval_testing::targetArguments;
using approval_testing::testElement;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

// The checks under test come before the connection; reaching it is a fault.
class UnreachedConnections final : public BrowserConnectionAcquiring {
 public:
  std::expected<std::shared_ptr<CorvaneZurireviBrowserConnection>, BrowserProgramFailure> acquireCachedConnection(
      const BrowserConnectionBrokerTarget&) override {
    ADD_FAILURE() << "a connection was acquired";
    return std::unexpected(BrowserProgramFailure::browserMethodUnavailable("connection"));
  }
  CorvaneZurireviBrowserConnectionBrokerClient& brokerClient() override {
    throw std::logic_error("the broker client was asked for");
  }
};

class PageCallEntries : public ::testing::Test {
 protected:
  PageCallEntries() {
    const PageActionServices services{std::make_shared<foundation::SystemClock>(), nullptr};
    addPageFillPageActions(entries_, services);
    addNativeSelectPageActions(entries_, services);
  }

  std::string refusal(std::string_view method, const Json& arguments,
                      const BrowserProgramActionApprovalRequest* approved) {
    const BrowserOwnedCall call{.method = method,
                                .arguments = arguments,
                                .approvedAction = approved,
                                .connection = nullptr,
                                .connections = connections_};
    const auto result = entries_.find(method)->execute(call);
    if (result) return "succeeded";
    return result.error().kind() == BrowserProgramFailure::Case::workerProtocolViolation
               ? result.error().payloadAs<std::string>()
               : result.error().code();
  }

  PageActionEntries entries_;
  UnreachedConnections connections_;
};

Json fillArguments(std::string value) {
  return targetArguments({{"snapshotId", "snapshot-1"}, {"elementRef", "e12"}, {"value", std::move(value)}});
}

BrowserPageFillBinding fillOf(std::string value) {
  return {testElement("textbox", "Name"),
          {BrowserPageFillControlKind::input, "input", "text", std::nullopt, false},
          std::move(value),
          BrowserPageFillMode::replace};
}

Json selectCallArguments(JsonArray options) {
  return targetArguments({{"snapshotId", "snapshot-1"}, {"elementRef", "e12"}, {"options", std::move(options)}});
}

Json byValueOption(std::string value) { return JsonObject{{"kind", "value"}, {"value", std::move(value)}}; }

BrowserPageSelectBinding selectOf(std::vector<BrowserPageSelectOptionRequest> requested) {
  const std::vector<BrowserPageSelectOptionState> options{{0, "a", "A", false, false}, {1, "b", "B", false, false}};
  return {testElement("listbox", "Letters"), {true, false, true, options}, std::move(requested), options};
}

TEST_F(PageCallEntries, FillRefusesAMissingOrChangedApprovalBeforeTheConnection) {
  const auto approved = *makeFillApprovalRequest(fillOf("one"), fillArguments("one"), "subcall-1");
  const auto select = *makeSelectApprovalRequest(selectOf({BrowserPageSelectOptionByValue{"a"}}),
                                                 selectCallArguments({byValueOption("a")}), "subcall-1");
  EXPECT_EQ(refusal("browser.page.fill", fillArguments("one"), nullptr), "page.fill approval binding missing");
  EXPECT_EQ(refusal("browser.page.fill", fillArguments("one"), &select), "page.fill approval binding missing");
  EXPECT_EQ(refusal("browser.page.fill", fillArguments("two"), &approved), "page.fill approval binding invalid");
  EXPECT_EQ(refusal("browser.page.fill", targetArguments({{"value", "one"}}), nullptr),
            "browser.page.fill arguments invalid")
      << "the arguments are decoded before the approval is looked at";
  EXPECT_EQ(makeFillApprovalRequest(fillOf("one"), fillArguments("one"), "subcall-1")->operationDigest,
            approved.operationDigest);
}

TEST_F(PageCallEntries, SelectRefusesAMissingOrChangedApprovalBeforeTheConnection) {
  const std::vector<BrowserPageSelectOptionRequest> both{BrowserPageSelectOptionByValue{"a"},
                                                         BrowserPageSelectOptionByValue{"b"}};
  const auto approved = *makeSelectApprovalRequest(
      selectOf(both), selectCallArguments({byValueOption("a"), byValueOption("b")}), "subcall-1");
  EXPECT_EQ(refusal("browser.page.select", selectCallArguments({byValueOption("a")}), nullptr),
            "page.select approval binding missing");
  EXPECT_EQ(refusal("browser.page.select", selectCallArguments({byValueOption("b"), byValueOption("a")}), &approved),
            "page.select approval binding invalid")
      << "the options in another order";
  EXPECT_EQ(refusal("browser.page.select", selectCallArguments(JsonArray{}), &approved),
            "browser.page.select arguments invalid");
}

TEST(PageFillArguments, DecodesTheValueWithinItsLimits) {
  struct Case {
    const char* name;
    Json arguments;
    bool accepted;
  };
  auto extraKey = fillArguments("a");
  extraKey.ifObject()->emplace("mode", "append");
  const Case cases[] = {
      {"an empty value", fillArguments(""), true},
      {"16,384 units", fillArguments(std::string(16384, 'v')), true},
      {"16,385 units", fillArguments(std::string(16385, 'v')), false},
      {"a short value with NUL", fillArguments(std::string("a\0", 2)), false},
      {"a value that is a number", targetArguments({{"snapshotId", "s"}, {"elementRef", "e"}, {"value", 1}}), false},
      {"a snapshot id of 1,025 characters",
       targetArguments({{"snapshotId", std::string(1025, 's')}, {"elementRef", "e"}, {"value", "a"}}), false},
      {"an empty element reference", targetArguments({{"snapshotId", "s"}, {"elementRef", ""}, {"value", "a"}}), false},
      {"an element reference with a tab",
       targetArguments({{"snapshotId", "s"}, {"elementRef", "e\t1"}, {"value", "a"}}), false},
      {"an extra key", extraKey, false},
  };
  for (const auto& c : cases) {
    const auto request = decodeFillArguments(c.arguments);
    EXPECT_EQ(request.has_value(), c.accepted) << c.name;
    if (!request) {
      EXPECT_EQ(request.error().payloadAs<std::string>(), "browser.page.fill arguments invalid") << c.name;
    }
  }
  const auto request = decodeFillArguments(fillArguments("x/y"));
  ASSERT_TRUE(request);
  EXPECT_EQ(*request, (BrowserPageFillRequest{approval_testing::testTarget(), "snapshot-1", "e12", "x/y"}));
  EXPECT_EQ(decodeFillArguments(JsonObject{{"target", 1}, {"snapshotId", "s"}, {"elementRef", "e"}, {"value", ""}})
                .error()
                .payloadAs<std::string>(),
            "page.fill target arguments invalid");
}

}  // namespace
}  // namespace browser_provider
