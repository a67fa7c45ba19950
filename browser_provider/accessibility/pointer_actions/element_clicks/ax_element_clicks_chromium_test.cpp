// The accessibility-addressed element calls in chromium: a click by index and a click by snapshot
// reference land on their buttons, an index scroll of two pages over a 300-px list moves it 600 px, an
// approval gone stale (the element renamed, the document replaced) is refused with no input sent, and a
// click whose mouse press fails is an unknown outcome.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "browser_provider/accessibility/pointer_actions/element_clicks/ax_index_calls.hpp"
#include "browser_provider/accessibility/pointer_actions/element_clicks/page_click_call.hpp"
#include "browser_provider/accessibility/pointer_actions/testing/ax_pointer_test_reads.hpp"
#include "browser_provider/accessibility/service/ax_state_call.hpp"
#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_operations/inspection/page_inspection_readers.hpp"
#include "browser_provider/values/json/finite_json_number.hpp"

namespace browser_provider {
namespace {

using Failure = BrowserProgramFailure;
using testing::axPointerFailureReason;
using Request = BrowserProgramActionApprovalRequest;
using foundation::Json;
using foundation::JsonObject;

class AXElementClicksChromium : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override {
    openPage("ax_pointer_main.html");
    opener_ = [this](const BrowserPageTarget&) -> std::expected<PageSessionConnection*, Failure> {
      return connection_ != nullptr ? connection_ : &*chromium_;
    };
  }

  // The index "browser.page.axState" gives the element named `name`.
  std::int64_t indexOf(const std::string& name) {
    auto state = readAXState(*chromium_, clock_, {target(), true}, invocation_, *services_.axRevisions);
    EXPECT_TRUE(state) << (state ? "" : axPointerFailureReason(state.error()));
    const std::string text = state ? "\n" + *state->findString("state") : "";
    const auto at = text.find("\"name\":\"" + name + "\"");
    EXPECT_NE(at, std::string::npos) << name << " in " << text;
    return at == std::string::npos ? -1 : std::stoll(text.substr(text.rfind("\n[", at) + 2));
  }
  // {"target", "snapshotId", "elementRef"} of the element an inspection names `name`.
  Json snapshotArguments(const std::string& name) {
    auto inspection = inspectPage(*chromium_, clock_, target(), true, invocation_);
    EXPECT_TRUE(inspection) << (inspection ? "" : axPointerFailureReason(inspection.error()));
    if (!inspection) return Json();
    for (const Json& element : *inspection->find("elements")->ifArray()) {
      if (element.findString("name") != nullptr && *element.findString("name") == name) {
        return JsonObject{{"target", target().jsonValue()},
                          {"snapshotId", *inspection->findString("snapshotId")},
                          {"elementRef", *element.findString("elementRef")}};
      }
    }
    ADD_FAILURE() << name << " not inspected";
    return Json();
  }
  Json indexArguments(std::int64_t index, JsonObject more = {}) const {
    JsonObject members{{"target", target().jsonValue()}, {"index", index}};
    members.merge(more);
    return members;
  }
  AXIndexCall call(const Json& arguments) { return {arguments, invocation_, opener_}; }
  PageClickCall pageClick(const Json& arguments) { return {arguments, invocation_, opener_}; }
  std::string clicksOf(const std::string& id) {
    const Json clicks = evaluateInPage("document.getElementById('" + id + "').dataset.clicks || '0'");
    return clicks.ifString() != nullptr ? *clicks.ifString() : "?";
  }
  double settledScrollTop(const std::string& id) {
    return testing::settledOffset([&] {
      const Json value = evaluateInPage("document.getElementById('" + id + "').scrollTop");
      return finiteJSONNumber(&value).value_or(-1);
    });
  }
  std::size_t mouseEvents() const { return sentCount("Input.dispatchMouseEvent"); }

  BrowserProgramInvocationContext invocation_{
      "6a6a6a6a-0000-4000-8000-00000axclick",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
  AXIndexServices services_{std::make_shared<foundation::SystemClock>(), std::make_shared<BrowserAXRevisionStore>()};
  PageSessionConnection* connection_ = nullptr;
  AXActionPages opener_;
};

TEST_F(AXElementClicksChromium, AClickByIndexAndAClickBySnapshotReferenceLand) {
  const Json byIndex = indexArguments(indexOf("Save"));
  auto request = prepareAXClickApproval(services_, call(byIndex), "subcall-1");
  ASSERT_TRUE(request) << axPointerFailureReason(request.error());
  EXPECT_EQ(request->method, "browser.page.click");
  EXPECT_EQ(request->clickElementBinding()->name, "Save");
  EXPECT_EQ(mouseEvents(), 0u);
  auto clicked = axClick(services_, call(byIndex), &*request);
  ASSERT_TRUE(clicked) << axPointerFailureReason(clicked.error());
  EXPECT_EQ(clicksOf("save"), "1");
  EXPECT_GE(integerValue(*clicked->find("elapsedMilliseconds")).value_or(-1), 0);

  const Json byReference = snapshotArguments("Send");
  auto approval = preparePageClickApproval(clock_, pageClick(byReference), "subcall-2");
  ASSERT_TRUE(approval) << axPointerFailureReason(approval.error());
  auto sent = executePageClick(clock_, pageClick(byReference), &*approval);
  ASSERT_TRUE(sent) << axPointerFailureReason(sent.error());
  EXPECT_EQ(clicksOf("send"), "1");
  EXPECT_EQ(clicksOf("save"), "1");
}

TEST_F(AXElementClicksChromium, AnApprovalGoneStaleIsRefusedWithNoInputSent) {
  // The element renamed between approval and execution.
  const Json byIndex = indexArguments(indexOf("Save"));
  auto request = prepareAXClickApproval(services_, call(byIndex), "subcall-1");
  ASSERT_TRUE(request) << axPointerFailureReason(request.error());
  evaluateInPage("document.getElementById('save').textContent = 'Delete everything'; true");
  auto renamed = axClick(services_, call(byIndex), &*request);
  ASSERT_FALSE(renamed);
  EXPECT_NE(renamed.error().innermostFailure().kind(), Failure::Case::outcomeUnknownAfterDispatch)
      << axPointerFailureReason(renamed.error());

  // The document replaced between approval and execution.
  const Json byReference = snapshotArguments("Send");
  auto approval = preparePageClickApproval(clock_, pageClick(byReference), "subcall-2");
  ASSERT_TRUE(approval) << axPointerFailureReason(approval.error());
  evaluateInPage("location.reload(); true");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto replaced = executePageClick(clock_, pageClick(byReference), &*approval);
  ASSERT_FALSE(replaced);
  EXPECT_NE(replaced.error().innermostFailure().kind(), Failure::Case::outcomeUnknownAfterDispatch)
      << axPointerFailureReason(replaced.error());

  // Another call's approval, or none.
  const Json other = indexArguments(indexOf("Send"));
  EXPECT_EQ(axPointerFailureReason(axClick(services_, call(other), &*approval).error()),
            "AX-click-capture-changed-after-preparation");
  EXPECT_EQ(axPointerFailureReason(axClick(services_, call(other), nullptr).error()),
            "AX-click-capture-changed-after-preparation");
  auto current = prepareAXClickApproval(services_, call(other), "subcall-3");
  ASSERT_TRUE(current) << axPointerFailureReason(current.error());
  Request altered = *current;
  altered.operationDigest = std::string(64, '0');
  EXPECT_EQ(axPointerFailureReason(axClick(services_, call(other), &altered).error()),
            "AX click execution binding invalid");
  EXPECT_EQ(axPointerFailureReason(executePageClick(clock_, pageClick(byReference), nullptr).error()),
            "page.click approval element binding missing");
  EXPECT_EQ(mouseEvents(), 0u);
  EXPECT_EQ(clicksOf("save"), "0");
  EXPECT_EQ(clicksOf("send"), "0");
}

TEST_F(AXElementClicksChromium, AClickWhosePressFailsIsAnUnknownOutcome) {
  const Json byIndex = indexArguments(indexOf("Save"));
  auto request = prepareAXClickApproval(services_, call(byIndex), "subcall-1");
  ASSERT_TRUE(request) << axPointerFailureReason(request.error());
  auto scripted = this->scripted(
      [](const testing::ScriptedPageCommand& command) -> std::optional<testing::ScriptedPageCommands::Answer> {
        const std::string* type = command.parameters.findString("type");
        if (command.method == "Input.dispatchMouseEvent" && type != nullptr && *type == "mousePressed") {
          return std::unexpected(Failure::bridgeDisconnected());
        }
        return std::nullopt;
      });
  connection_ = &scripted;
  auto clicked = axClick(services_, call(byIndex), &*request);
  ASSERT_FALSE(clicked);
  EXPECT_EQ(clicked.error().innermostFailure().kind(), Failure::Case::outcomeUnknownAfterDispatch)
      << axPointerFailureReason(clicked.error());
}

TEST_F(AXElementClicksChromium, AnIndexScrollOfTwoPagesOverAThreeHundredPixelListMovesItSixHundred) {
  const std::int64_t list = indexOf("Main list");
  const Json down = indexArguments(list, {{"direction", "d"}, {"pages", 2}});
  auto request = prepareAXScrollApproval(services_, call(down), "subcall-1");
  ASSERT_TRUE(request) << axPointerFailureReason(request.error());
  EXPECT_EQ(request->method, "browser.page.scroll");
  EXPECT_EQ(request->scrollBinding()->direction, BrowserPageScrollDirection::down);
  EXPECT_EQ(request->scrollBinding()->pages, 2.0);
  auto scrolled = axScroll(services_, call(down), &*request);
  ASSERT_TRUE(scrolled) << axPointerFailureReason(scrolled.error());
  EXPECT_EQ(settledScrollTop("main-list"), 600);

  const struct {
    JsonObject more;
    std::string refusal;
  } refusals[] = {
      {{{"direction", "Up"}}, "AX scroll direction invalid"},
      {{{"direction", "down"}, {"pages", "2"}}, "AX scroll pages must be finite"},
      {{{"direction", "down"}, {"pages", 20}}, "AX scroll pages must be between 0.1 and 10"},
      {{{"direction", "down"}, {"button", 1}}, "AX scroll arguments invalid"},
  };
  for (const auto& refusal : refusals) {
    auto refused = prepareAXScrollApproval(services_, call(indexArguments(list, refusal.more)), "subcall-2");
    ASSERT_FALSE(refused) << refusal.refusal;
    EXPECT_EQ(axPointerFailureReason(refused.error()), refusal.refusal);
  }
  // An approval of the wrong family.
  const Json byIndex = indexArguments(indexOf("Save"));
  auto click = prepareAXClickApproval(services_, call(byIndex), "subcall-3");
  ASSERT_TRUE(click);
  EXPECT_EQ(axPointerFailureReason(axScroll(services_, call(down), &*click).error()),
            "AX-scroll-capture-changed-after-preparation");
}

}  // namespace
}  // namespace browser_provider
