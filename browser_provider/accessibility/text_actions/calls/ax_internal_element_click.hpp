#pragma once
// The click a value setting or a secondary action runs on an indexed element of its own accord: the element
// revalidated in the live page, looked up in the index store once more (it must not have changed), then
// clicked once as an element click of "browser.page.click" under a subcall id of its own. The request is
// checked like any approved click but never put to the user.
#include <expected>
#include <functional>
#include <string_view>

#include "browser_provider/accessibility/pointer_actions/element_clicks/approved_element_click.hpp"

namespace browser_provider {

struct AXInternalElementClick {
  BrowserPageActionElementBinding element;  // the clicked element, as revalidated
  ApprovedElementClick click;
};

using AXIndexedBindingLookup = std::function<std::expected<BrowserPageActionElementBinding, BrowserProgramFailure>()>;

// `changedReason` when the lookup no longer gives the revalidated binding; `subcallPrefix` + a lowercase UUID
// names the click.
std::expected<AXInternalElementClick, BrowserProgramFailure> clickIndexedElement(
    PageSessionConnection& pages, const foundation::Clock& clock, const BrowserPageActionElementBinding& element,
    const AXIndexedBindingLookup& lookUpAgain, std::string_view changedReason, std::string_view subcallPrefix,
    const foundation::Json& arguments, BrowserProgramInvocationContext& invocation);

}  // namespace browser_provider
