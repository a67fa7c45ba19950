#pragma once
// The keys held during a pointer call, as the DevTools input events carry them:
// Alt 1, Control 2, Meta 4, Shift 8. "ControlOrMeta" is Meta, the one a Linux
// desktop's browser reads as the command key here too.
#include <cstdint>
#include <expected>

#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

// The bit set of a call's "modifiers" value (nullptr when the key is absent:
// 0). Unknown names are skipped; a value that is not an array of strings fails
// with "browser.page.move modifiers invalid", whichever pointer call decoded
// it.
std::expected<std::int64_t, BrowserProgramFailure> decodePointerModifiers(const foundation::Json *value);

}  // namespace browser_provider
