// The locator actions in chromium on the locator actions fixture page: the approval binds the one element
// the plan finds, the approved call finds it again and acts only when it still means the same, and a page
// that changed in between gets no input at all.
#include <gtest/gtest.h>

#include <algorithm>

#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_actions/locator_actions/locator_action_approval.hpp"
#include "browser_provider/page_actions/locator_actions/locator_action_execution.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Request = BrowserProgramActionApprovalRequest;

class ChromiumLocatorPages final : public LocatorActionPages {
 public:
  explicit ChromiumLocatorPages(PageSessionConnection& chromium) : chromium_(chromium) {}
  std::expected<PageSessionConnection*, Failure> open(const BrowserPageTarget&) override { return &chromium_; }

 private:
  PageSessionConnection& chromium_;
};

class LocatorActionsChromiumBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("locator_actions.html"); }

  Json arguments(const std::string& selector, JsonObject more = {}) const {
    JsonObject members{{"target", JsonObject{{"browserInstanceId", "instance"},
                                             {"connectionId", "connection"},
                                             {"tabId", tabID_}}},
                       {"locator", JsonObject{{"kind", "css"}, {"selector", selector}}}};
    members.merge(more);
    return members;
  }

  std::expected<Request, Failure> approve(std::string_view method, const Json& value,
                                          std::string_view subcall = "subcall-1") {
    ChromiumLocatorPages pages(*chromium_);
    return locatorActionApprovalRequest(method, value, subcall, *invocation_, pages, clock_);
  }

  std::expected<BrowserProgramJSONValue, Failure> execute(std::string_view method, const Json& value,
                                                          const Request* approved) {
    ChromiumLocatorPages pages(*chromium_);
    if (method == "browser.locator.fill" || method == "browser.locator.type") {
      return executeApprovedLocatorTextInput(method, value, approved, *invocation_, pages, clock_);
    }
    if (method == "browser.locator.press") {
      return executeApprovedLocatorPress(method, value, approved, *invocation_, pages, clock_);
    }
    if (method == "browser.locator.selectOption") {
      return executeApprovedLocatorSelectOption(method, value, approved, *invocation_, pages, clock_);
    }
    if (method == "browser.locator.downloadMedia") {
      return executeApprovedLocatorDownloadMedia(value, approved, *invocation_, pages, clock_, {});
    }
    return executeApprovedLocatorClick(method, value, approved, *invocation_, pages, clock_);
  }

  std::size_t inputCommands() const {
    return static_cast<std::size_t>(std::ranges::count_if(
        chromium_->commands, [](const auto& sent) { return sent.first.starts_with("Input."); }));
  }

  Json received() { return evaluateInPage("window.received"); }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

std::string locatorReasonOf(const Failure& failure) {
  const auto& innermost = failure.innermostFailure();
  if (innermost.kind() == Failure::Case::actionApprovalStale ||
      innermost.kind() == Failure::Case::outcomeUnknownAfterDispatch) {
    return innermost.payloadAs<OperationReasonPayload>().reason;
  }
  return innermost.code();
}

TEST_F(LocatorActionsChromiumBed, ClickApprovalBindsTheRecordedElementAndTheClickReachesIt) {
  const auto value = arguments("#save");
  auto approval = approve("browser.locator.click", value);
  ASSERT_TRUE(approval) << approval.error().code();
  const auto* element = approval->clickElementBinding();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->role, "button");
  EXPECT_EQ(element->name, "Save");
  EXPECT_EQ(element->resolutionKind, BrowserPageActionElementResolutionKind::locator);
  EXPECT_TRUE(element->snapshotID.starts_with("locator-snapshot-")) << element->snapshotID;
  EXPECT_TRUE(element->elementReference.starts_with("locator-element-")) << element->elementReference;
  EXPECT_TRUE(invocation_->snapshots().contains(element->snapshotID));
  EXPECT_FALSE(approval->requiresConfirmation);
  EXPECT_EQ(inputCommands(), 0U);

  auto clicked = execute("browser.locator.click", value, &*approval);
  ASSERT_TRUE(clicked) << clicked.error().code() << " " << locatorReasonOf(clicked.error());
  EXPECT_EQ(*clicked->findString("operation"), "click");
  EXPECT_EQ(*clicked->find("input")->find("events"), Json(JsonArray{"mouseMoved", "mousePressed", "mouseReleased"}));
  // The element was recorded afresh for the call.
  const auto* reference = clicked->find("element")->findString("elementRef");
  ASSERT_NE(reference, nullptr);
  EXPECT_TRUE(reference->starts_with("locator-element-")) << *reference;
  EXPECT_NE(*reference, element->elementReference);
  EXPECT_EQ(received(), Json(JsonArray{"mousedown:save", "mouseup:save", "click:save"}));
}

TEST_F(LocatorActionsChromiumBed, ApprovalFailsWithoutAskingWhenThePlanFindsNoneOrSeveral) {
  // Two buttons: the strict resolution ends at once.
  auto twins = approve("browser.locator.click", arguments(".twin"));
  ASSERT_FALSE(twins);
  ASSERT_EQ(twins.error().innermostFailure().kind(), Failure::Case::locatorResolutionFailed);
  EXPECT_EQ(twins.error().innermostFailure().payloadAs<LocatorFailurePayload>().kind,
            BrowserLocatorResolutionFailureKind::strictMatchViolation);

  // An element that arrives after the time-out is not found.
  evaluateInPage("window.addLater(500), true");
  auto late = approve("browser.locator.click", arguments("#late", {{"timeoutMs", 1}}));
  ASSERT_FALSE(late);
  ASSERT_EQ(late.error().innermostFailure().kind(), Failure::Case::locatorResolutionFailed);
  EXPECT_EQ(late.error().innermostFailure().payloadAs<LocatorFailurePayload>().kind,
            BrowserLocatorResolutionFailureKind::notFound);
  EXPECT_EQ(inputCommands(), 0U);
}

TEST_F(LocatorActionsChromiumBed, TypeAppendsWhatAFillOfTheSameValueWouldRefuse) {
  const auto value = arguments("#name", {{"value", "two\nlines"}});
  auto typed = approve("browser.locator.type", value);
  ASSERT_TRUE(typed) << typed.error().code();
  const auto* fill = typed->fillBinding();
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->mode, BrowserPageFillMode::append);
  EXPECT_EQ(fill->value, "two\nlines");
  // The digest object's binding key is "fill" for both methods: the rebuilt request is the same.
  EXPECT_EQ(Request::makeFill(*fill, "browser.locator.type", value, "subcall-1", false), *typed);

  auto filled = approve("browser.locator.fill", value);
  ASSERT_FALSE(filled);
  EXPECT_EQ(filled.error().innermostFailure().kind(), Failure::Case::pageFillFailed);
  EXPECT_EQ(filled.error().innermostFailure().payloadAs<FillFailurePayload>().kind,
            BrowserPageFillFailureKind::valueInvalidForControl);
}

TEST_F(LocatorActionsChromiumBed, DigestsDifferByProgramSubcall) {
  const auto value = arguments("#name", {{"value", "Bea"}});
  auto first = approve("browser.locator.fill", value, "subcall-1");
  auto second = approve("browser.locator.fill", value, "subcall-2");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->operationDigest.size(), 64U);
  EXPECT_NE(first->operationDigest, second->operationDigest);
  // The download binds the element it recorded, under its own method.
  auto download = approve("browser.locator.downloadMedia", arguments("#save"));
  ASSERT_TRUE(download) << download.error().code();
  EXPECT_EQ(download->method, "browser.locator.downloadMedia");
  ASSERT_NE(download->clickElementBinding(), nullptr);
  EXPECT_TRUE(invocation_->snapshots().contains(download->clickElementBinding()->snapshotID));
}

TEST_F(LocatorActionsChromiumBed, ApprovedCallMustCarryItsOwnRequest) {
  const auto value = arguments("#save");
  auto click = approve("browser.locator.click", value);
  ASSERT_TRUE(click) << click.error().code();
  const struct {
    std::string_view method;
    Json value;
    const Request* approved;
    const char* message;
  } cases[] = {
      {"browser.locator.click", value, nullptr, "locator.click approval binding missing"},
      {"browser.locator.dblclick", value, &*click, "locator.click approval binding invalid"},
      {"browser.locator.click", arguments("#save", {{"timeoutMs", 4000}}), &*click,
       "locator.click approval binding invalid"},
      {"browser.locator.downloadMedia", value, &*click, "locator.downloadMedia approval binding invalid"},
      {"browser.locator.fill", arguments("#name", {{"value", "x"}}), &*click,
       "locator text input approval binding missing"},
      // The arguments are decoded before the approval is looked at.
      {"browser.locator.click", arguments("#save", {{"value", "x"}}), nullptr,
       "browser.locator.click arguments invalid"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(execute(test.method, test.value, test.approved),
              std::unexpected(Failure::workerProtocolViolation(test.message)))
        << test.method << " " << test.message;
  }
  EXPECT_EQ(inputCommands(), 0U);
  EXPECT_EQ(received(), Json(JsonArray{}));
}

TEST_F(LocatorActionsChromiumBed, ElementThatChangedSinceApprovalGetsNoInput) {
  const auto value = arguments("#save");
  struct Case {
    const char* change;
    Failure::Case failure;
    const char* reason;
  };
  const Case cases[] = {
      {"window.replaceSave('Saved')", Failure::Case::actionApprovalStale, "locator-element-semantics-changed"},
      {"a reload", Failure::Case::documentChanged, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.change);
    openPage("locator_actions.html");
    auto approval = approve("browser.locator.click", value);
    ASSERT_TRUE(approval) << approval.error().code();
    if (test.failure == Failure::Case::documentChanged) {
      // The reloaded page is the one the call finds.
      ASSERT_TRUE(reloadUntilLoaded());
    } else {
      evaluateInPage(std::string(test.change) + ", true");
    }
    const auto before = inputCommands();
    auto clicked = execute("browser.locator.click", value, &*approval);
    ASSERT_FALSE(clicked);
    EXPECT_EQ(clicked.error().innermostFailure().kind(), test.failure) << clicked.error().code();
    if (*test.reason != '\0') {
      EXPECT_EQ(locatorReasonOf(clicked.error()), test.reason);
    }
    EXPECT_EQ(inputCommands(), before);
    EXPECT_EQ(received(), Json(JsonArray{}));
  }
}

TEST_F(LocatorActionsChromiumBed, ReRenderedElementWithTheSameMeaningIsClicked) {
  const auto value = arguments("#save");
  auto approval = approve("browser.locator.dblclick", value);
  ASSERT_TRUE(approval) << approval.error().code();
  evaluateInPage("window.replaceSave('Save'), true");
  auto clicked = execute("browser.locator.dblclick", value, &*approval);
  ASSERT_TRUE(clicked) << clicked.error().code() << " " << locatorReasonOf(clicked.error());
  EXPECT_EQ(*clicked->findString("operation"), "doubleClick");
  EXPECT_EQ(received(), Json(JsonArray{"mousedown:save", "mouseup:save", "click:save", "mousedown:save",
                                       "mouseup:save", "click:save", "dblclick:save"}));
}

TEST_F(LocatorActionsChromiumBed, FillReplacesAndTypeAppends) {
  const auto fillValue = arguments("#name", {{"value", "Bea"}});
  auto fill = approve("browser.locator.fill", fillValue);
  ASSERT_TRUE(fill) << fill.error().code();
  auto filled = execute("browser.locator.fill", fillValue, &*fill);
  ASSERT_TRUE(filled) << filled.error().code() << " " << locatorReasonOf(filled.error());
  EXPECT_EQ(evaluateInPage("document.getElementById('name').value"), Json("Bea"));

  const auto typeValue = arguments("#name", {{"value", " Cox"}});
  auto type = approve("browser.locator.type", typeValue);
  ASSERT_TRUE(type) << type.error().code();
  auto typed = execute("browser.locator.type", typeValue, &*type);
  ASSERT_TRUE(typed) << typed.error().code() << " " << locatorReasonOf(typed.error());
  EXPECT_EQ(evaluateInPage("document.getElementById('name').value"), Json("Bea Cox"));
  // The value never appears in a result.
  EXPECT_EQ(foundation::writeJson(*typed).value_or("").find("Cox"), std::string::npos);
}

TEST_F(LocatorActionsChromiumBed, FillOfAControlThatChangedKindIsStale) {
  const auto value = arguments("#note", {{"value", "12"}});
  auto approval = approve("browser.locator.fill", value);
  ASSERT_TRUE(approval) << approval.error().code();
  // Same element, role and name; only its limit moved.
  evaluateInPage("document.getElementById('note').maxLength = 50, true");
  const auto before = inputCommands();
  auto filled = execute("browser.locator.fill", value, &*approval);
  ASSERT_FALSE(filled);
  EXPECT_EQ(locatorReasonOf(filled.error()), "locator-fill-control-changed");
  EXPECT_EQ(inputCommands(), before);
  EXPECT_EQ(evaluateInPage("document.getElementById('note').value"), Json(""));
}

TEST_F(LocatorActionsChromiumBed, PressDecodesItsKeyOnlyOnceTheElementIsRecorded) {
  const auto recorded = invocation_->snapshots().size();
  auto unknown = approve("browser.locator.press", arguments("#name", {{"key", "F5"}}));
  EXPECT_EQ(unknown, std::unexpected(Failure::workerProtocolViolation("locator.press key invalid")));
  EXPECT_EQ(invocation_->snapshots().size(), recorded + 1);

  const auto value = arguments("#name", {{"key", "Tab"}, {"modifiers", JsonArray{"Shift"}}});
  auto approval = approve("browser.locator.press", value);
  ASSERT_TRUE(approval) << approval.error().code();
  ASSERT_NE(approval->pressBinding(), nullptr);
  EXPECT_EQ(approval->pressBinding()->key, BrowserPagePressKey::tab);

  // An approval of a press at the current focus does not press on an element.
  auto focused = *approval;
  auto press = *approval->pressBinding();
  press.pressTarget = BrowserPagePressCurrentFocusBinding{approval->pressBinding()->sourceDocument()};
  focused.binding = std::make_shared<const BrowserPagePressBinding>(press);
  EXPECT_EQ(execute("browser.locator.press", value, &focused),
            std::unexpected(Failure::workerProtocolViolation("locator.press approval binding missing")));
  EXPECT_EQ(inputCommands(), 0U);

  auto pressed = execute("browser.locator.press", value, &*approval);
  ASSERT_TRUE(pressed) << pressed.error().code() << " " << locatorReasonOf(pressed.error());
  EXPECT_EQ(received(), Json(JsonArray{"keydown:Shift+Shift:name", "keydown:Shift+Tab:name"}));
}

TEST_F(LocatorActionsChromiumBed, SelectionRunsOnlyOnTheOptionsTheUserApproved) {
  const auto value = arguments("#size", {{"options", JsonArray{JsonObject{{"kind", "label"}, {"label", "Medium"}}}}});
  auto approval = approve("browser.locator.selectOption", value);
  ASSERT_TRUE(approval) << approval.error().code();
  ASSERT_NE(approval->selectBinding(), nullptr);
  ASSERT_EQ(approval->selectBinding()->resolvedOptions.size(), 1U);
  EXPECT_EQ(approval->selectBinding()->resolvedOptions.front().value, "m");
  auto selected = execute("browser.locator.selectOption", value, &*approval);
  ASSERT_TRUE(selected) << selected.error().code() << " " << locatorReasonOf(selected.error());
  EXPECT_EQ(evaluateInPage("document.getElementById('size').value"), Json("m"));

  // A disabled option is refused before any form.
  auto disabled = approve("browser.locator.selectOption",
                          arguments("#size", {{"options", JsonArray{JsonObject{{"kind", "value"}, {"value", "l"}}}}}));
  ASSERT_FALSE(disabled);
  EXPECT_EQ(disabled.error().innermostFailure().kind(), Failure::Case::pageSelectFailed);

  // An option list that gained an entry since approval is no longer the one approved.
  const auto small = arguments("#size", {{"options", JsonArray{JsonObject{{"kind", "value"}, {"value", "s"}}}}});
  auto again = approve("browser.locator.selectOption", small);
  ASSERT_TRUE(again) << again.error().code();
  evaluateInPage("document.getElementById('size').add(new Option('Extra', 'x')), true");
  auto stale = execute("browser.locator.selectOption", small, &*again);
  ASSERT_FALSE(stale);
  EXPECT_EQ(locatorReasonOf(stale.error()), "locator-select-control-or-options-changed");
  EXPECT_EQ(evaluateInPage("document.getElementById('size').value"), Json("m"));
  // No options at all: refused once the element was found.
  EXPECT_EQ(approve("browser.locator.selectOption", arguments("#size")),
            std::unexpected(Failure::workerProtocolViolation("locator.selectOption options missing")));
}

}  // namespace
}  // namespace browser_provider
