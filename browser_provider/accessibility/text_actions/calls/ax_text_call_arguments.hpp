#pragma once
// The argument shapes of the text calls. Kept apart from the owner's own rules, which link the owner: the
// owner links these calls to register them.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "browser_provider/accessibility/revisions/browser_ax_revision_store.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

// The object when it has every `required` key and nothing beyond `required` and `allowed`.
const foundation::JsonObject* textCallObject(const foundation::Json& arguments,
                                             std::initializer_list<std::string_view> required,
                                             std::initializer_list<std::string_view> allowed = {});

// An index: a JSON integer, signed or unsigned, from 0 to the largest signed 64-bit value.
std::optional<std::int64_t> textCallIndex(const foundation::Json* value);

inline BrowserAXScope textCallScope(const BrowserProgramInvocationContext& invocation,
                                    const BrowserPageTarget& target) {
  return {invocation.toolCallContext().browserSessionID.rawValue(), target};
}

}  // namespace browser_provider
