#pragma once
// The host's JSON value: the shared document model, whose eight kinds keep signed integers, unsigned
// integers and doubles apart (they never compare equal), read with any value allowed at the top and
// written compact, members sorted by name, "/" not escaped, so equal values are always the same bytes.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"

namespace native_host {

using CorvaneZurireviJSONValue = foundation::Json;

// Deep enough for browser data the extension relays; repeated member names are refused, so no two
// readers of one frame can see different values.
inline constexpr std::size_t kMaximumJSONDepth = 512;

// Nothing for text that is not exactly one JSON value in UTF-8.
std::optional<CorvaneZurireviJSONValue> parseJSONValue(std::string_view text);

// Nothing only for a value holding a NaN or an infinity, which has no JSON text.
std::optional<std::string> encodedData(const CorvaneZurireviJSONValue& value);

// Whether a text has at most `maximum` user-perceived characters (counted only when its bytes could exceed).
bool hasAtMostCharacters(std::string_view text, std::size_t maximum);
// A string member of 1 to `maximum` characters, else nullptr.
const std::string* boundedStringMember(const CorvaneZurireviJSONValue& object, std::string_view name,
                                       std::size_t maximum);

}  // namespace native_host
