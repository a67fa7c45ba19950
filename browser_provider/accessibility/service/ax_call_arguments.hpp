#pragma once
// The argument rules every accessibility call shares: an object whose keys are exactly a set, or hold a
// required set within an allowed one (never empty), indices as JSON integers from 0 to the largest signed
// 64-bit value, and the scope a call's invocation and target make.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "browser_provider/accessibility/revisions/browser_ax_revision_store.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "foundation/json/json.hpp"

namespace browser_provider {

// The object when its keys are exactly `keys`; nothing otherwise.
const foundation::JsonObject* objectWithExactKeys(const foundation::Json& arguments,
                                                  std::initializer_list<std::string_view> keys);
// The object when it is not empty, holds every `required` key and no key outside `required` and `optional`.
const foundation::JsonObject* objectWithKeys(const foundation::Json& arguments,
                                             std::initializer_list<std::string_view> required,
                                             std::initializer_list<std::string_view> optional);

// A signed or unsigned JSON integer from 0 to 9,223,372,036,854,775,807.
std::optional<std::int64_t> axIndexArgument(const foundation::Json& value);

BrowserAXScope axScopeOf(const BrowserProgramInvocationContext& invocation, const BrowserPageTarget& target);

}  // namespace browser_provider
