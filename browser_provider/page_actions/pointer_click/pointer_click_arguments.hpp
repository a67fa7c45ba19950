#pragma once
// The arguments of "browser.page.clickPoint" and "browser.page.doubleClickPoint", decoded strictly and
// the same way by the approval builder and the executor. `method` has no "browser." prefix.
#include <cstdint>
#include <expected>
#include <string_view>

#include "browser_provider/approvals/bindings/browser_page_pointer_binding.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

// Click count 1 takes "target", "x", "y", "button", "modifiers"; 2 the same but "button". The first failed
// check decides the message: "browser.<method> click count invalid", "... arguments invalid",
// "... button invalid", then the target's and the modifiers' own.
std::expected<BrowserPagePointerClickRequest, BrowserProgramFailure> decodePointerClickArguments(
    const foundation::Json& arguments, std::int64_t clickCount, std::string_view method);

}  // namespace browser_provider
