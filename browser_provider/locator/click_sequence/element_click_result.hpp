#pragma once
// What a successful element click or double click tells the program: what was clicked in which document,
// where and with which events, that the page's content is untrusted, and the calls it may make next. The
// click's effect on the page is not observed.
#include <cstdint>

#include "browser_provider/locator/click/click_geometry.hpp"
#include "browser_provider/page_state/element_binding/browser_page_action_element_binding.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

// The twelve keys of the result; a click count of 2 is a double click.
foundation::Json elementClickResultJSON(const BrowserPageActionElementBinding& binding,
                                        std::int64_t elapsedMilliseconds, int clickCount, BrowserPageClickPoint point);

}  // namespace browser_provider
