#pragma once
// The JSON text of the registration's files: compact, keys sorted, "/" unescaped, at most 65,536 bytes
// either way. Reading takes one object (no scalar, no repeated key) and ignores keys it does not know.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace wayfern::native_messaging_json {

inline constexpr std::size_t kMaximumBytes = 65536;

// Nothing when the text cannot be written or exceeds the limit.
std::optional<std::string> write(const foundation::Json& object);
// Nothing when the bytes are no JSON object within the limit.
std::optional<foundation::Json> readObject(std::string_view bytes);

}  // namespace wayfern::native_messaging_json
