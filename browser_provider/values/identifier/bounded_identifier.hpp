#pragma once
// The one rule for the identifiers that travel between the provider's processes and the browser (client,
// request and operation ids on the broker socket, connection targets, subscription, session and target
// ids, binding names): a text that is not empty, at most 1,024 bytes of UTF-8 and free of NUL, so any
// of them fits a log line, a map key and a C string alike.
#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace browser_provider {

inline constexpr std::size_t kBoundedIdentifierBytes = 1024;

bool isBoundedIdentifier(std::string_view text);

// The text of a JSON string that is a bounded identifier; nullptr for any other value.
const std::string* boundedIdentifierText(const foundation::Json& value);

}  // namespace browser_provider
