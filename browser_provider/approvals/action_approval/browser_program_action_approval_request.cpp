#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"

#include <cassert>
#include <string_view>

#include "browser_provider/approvals/action_approval/browser_page_history_transition.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_press_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_scroll_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_select_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_set_checked_binding.hpp"
#include "browser_provider/approvals/bindings/browser_page_text_input_binding.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "foundation/text/utf8.hpp"

namespace browser_provider {
namespace {

template <class Binding>
const Binding* bindingOf(const BrowserProgramActionApprovalBinding& binding) {
  const auto* held = std::get_if<std::shared_ptr<const Binding>>(&binding);
  return held ? held->get() : nullptr;
}

bool sameBinding(const BrowserProgramActionApprovalBinding& a, const BrowserProgramActionApprovalBinding& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b]<class Held>(const Held& held) {
        if constexpr (std::is_same_v<Held, std::monostate>) {
          return true;
        } else {
          const Held& other = std::get<Held>(b);
          return held == other || (held && other && *held == *other);
        }
      },
      a);
}

bool sameText(std::string_view a, std::string_view b) {
  return a == b || foundation::text::canonicallyEquivalent(a, b);
}

struct TitleRow {
  std::string_view method;
  std::string_view title;
};

// First match wins; the pointer actions have titles of their own so that no prompt names another action.
constexpr TitleRow kConfirmationTitles[] = {
    {"browser.page.back", "Allow going back?"},
    {"browser.page.forward", "Allow going forward?"},
    {"browser.page.reload", "Allow page reload?"},
    {"browser.page.click", "Allow element click?"},
    {"browser.locator.click", "Allow element click?"},
    {"browser.locator.dblclick", "Allow element double-click?"},
    {"browser.locator.downloadMedia", "Allow media download?"},
    {"browser.page.scroll", "Allow page scroll?"},
    {"browser.page.press", "Allow key press?"},
    {"browser.locator.press", "Allow key press?"},
    {"browser.page.fill", "Allow field value replacement?"},
    {"browser.locator.fill", "Allow field value replacement?"},
    {"browser.locator.type", "Allow text input?"},
    {"browser.page.typeText", "Allow text input?"},
    {"browser.page.select", "Allow selection change?"},
    {"browser.locator.selectOption", "Allow selection change?"},
    {"browser.locator.setChecked", "Allow checked state change?"},
    {"browser.dialog.respond", "Allow dialog response?"},
    {"browser.page.navigate", "Allow navigation?"},
    {"browser.page.move", "Allow pointer move?"},
    {"browser.page.scrollPoint", "Allow scroll at a point?"},
    {"browser.page.clickPoint", "Allow click at a point?"},
    {"browser.page.doubleClickPoint", "Allow double-click at a point?"},
    {"browser.page.dragPath", "Allow drag?"},
};

constexpr std::string_view kFallbackTitle = "Allow navigation?";

}  // namespace

const BrowserPageHistoryTransition* BrowserProgramActionApprovalRequest::historyTransition() const {
  return bindingOf<BrowserPageHistoryTransition>(binding);
}

const BrowserPageMainFrame* BrowserProgramActionApprovalRequest::reloadSourceDocument() const {
  return bindingOf<BrowserPageMainFrame>(binding);
}

const BrowserPageActionElementBinding* BrowserProgramActionApprovalRequest::clickElementBinding() const {
  return bindingOf<BrowserPageActionElementBinding>(binding);
}

const BrowserPageScrollBinding* BrowserProgramActionApprovalRequest::scrollBinding() const {
  return bindingOf<BrowserPageScrollBinding>(binding);
}

const BrowserPagePointerMoveBinding* BrowserProgramActionApprovalRequest::pointerMoveBinding() const {
  return bindingOf<BrowserPagePointerMoveBinding>(binding);
}

const BrowserPagePointerClickBinding* BrowserProgramActionApprovalRequest::pointerClickBinding() const {
  return bindingOf<BrowserPagePointerClickBinding>(binding);
}

const BrowserPagePressBinding* BrowserProgramActionApprovalRequest::pressBinding() const {
  return bindingOf<BrowserPagePressBinding>(binding);
}

const BrowserPageFillBinding* BrowserProgramActionApprovalRequest::fillBinding() const {
  return bindingOf<BrowserPageFillBinding>(binding);
}

const BrowserPageSelectBinding* BrowserProgramActionApprovalRequest::selectBinding() const {
  return bindingOf<BrowserPageSelectBinding>(binding);
}

const BrowserPageSetCheckedBinding* BrowserProgramActionApprovalRequest::setCheckedBinding() const {
  return bindingOf<BrowserPageSetCheckedBinding>(binding);
}

const BrowserPageTextInputBinding* BrowserProgramActionApprovalRequest::textInputBinding() const {
  return bindingOf<BrowserPageTextInputBinding>(binding);
}

std::string BrowserProgramActionApprovalRequest::confirmationTitle() const {
  for (const auto& row : kConfirmationTitles) {
    if (row.method == method) return std::string(row.title);
  }
  // Every builder makes a request of a method the table names.
  assert(!"an approval request of a method without a confirmation title");
  return std::string(kFallbackTitle);
}

BrowserProgramJSONValue BrowserProgramActionApprovalRequest::elicitationParams() const {
  foundation::JsonObject confirmation{
      {"default", false}, {"title", confirmationTitle()}, {"type", "boolean"}};
  foundation::JsonObject schema{{"properties", foundation::JsonObject{{"confirmation", std::move(confirmation)}}},
                                {"required", foundation::JsonArray{"confirmation"}},
                                {"type", "object"}};
  foundation::JsonObject meta{{"corvane_talvo_interaction_kind", "browser_action"},
                              {"operation", method},
                              {"presentation", presentation},
                              {"schema_version", 1}};
  return foundation::JsonObject{
      {"_meta", std::move(meta)}, {"message", message}, {"mode", "form"}, {"requestedSchema", std::move(schema)}};
}

bool operator==(const BrowserProgramActionApprovalRequest& a, const BrowserProgramActionApprovalRequest& b) {
  return sameText(a.method, b.method) && sameText(a.programSubcallID, b.programSubcallID) && a.target == b.target &&
         sameBinding(a.binding, b.binding) && a.requiresConfirmation == b.requiresConfirmation &&
         a.operationDigest == b.operationDigest && sameText(a.message, b.message) &&
         isEqual(a.presentation, b.presentation);
}

}  // namespace browser_provider
