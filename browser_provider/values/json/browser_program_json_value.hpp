#pragma once
// The provider's one JSON value. It is the shared document model (signed integers, unsigned integers
// and doubles are kept apart and never equal one another) with the provider's own equality: texts and
// object keys that are canonically equivalent Unicode are equal, so a request approved in one
// normalisation is the request performed in another. Records holding it compare the same way.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "foundation/json/json_coding.hpp"

namespace browser_provider {

// Same case and equal payloads, texts and keys by canonical equivalence, doubles by IEEE equality.
bool isEqual(const foundation::Json& a, const foundation::Json& b);

class BrowserProgramJSONValue : public foundation::Json {
 public:
  using foundation::Json::Json;
  BrowserProgramJSONValue() = default;
  BrowserProgramJSONValue(const foundation::Json& value) : foundation::Json(value) {}
  BrowserProgramJSONValue(foundation::Json&& value) noexcept : foundation::Json(std::move(value)) {}

  friend bool operator==(const BrowserProgramJSONValue& a, const BrowserProgramJSONValue& b);
  // Against a member read from a value (the shared model's type), either way round, by the same rules. A
  // template, so a literal on the right still converts to a value and compares as one.
  template <std::same_as<foundation::Json> Member>
  friend bool operator==(const BrowserProgramJSONValue& a, const Member& b) {
    return isEqual(a, b);
  }
};

// Containers that may nest in one another: deep enough for page trees, shallow enough that the recursive
// encoding and equality stay far from the stack's end.
inline constexpr std::size_t kBrowserProgramJSONMaximumDepth = 1024;

// Why bytes or a tree did not become a value.
enum class BrowserProgramJSONDecodeFailure {
  invalidText,             // not exactly one JSON value in UTF-8
  depthExceeded,           // nested deeper than kBrowserProgramJSONMaximumDepth
  equivalentKeys,          // an object holds two keys that are equal or canonically equivalent
  nonFiniteNumber,         // a number that no double holds, or a NaN or infinity in a tree
};

// The text a reader reports, for example as the evidence of a protocol violation.
std::string_view describe(BrowserProgramJSONDecodeFailure failure);

// Any JSON value at the top; the shape is the reader's rule.
std::expected<BrowserProgramJSONValue, BrowserProgramJSONDecodeFailure> decodeBrowserProgramJSON(std::string_view text);

// A tree built elsewhere, accepted only when it holds no NaN or infinity.
std::expected<BrowserProgramJSONValue, BrowserProgramJSONDecodeFailure> browserProgramJSONFromTree(
    foundation::Json tree);

// Compact UTF-8 text, members in ascending key order, "/" unescaped; nothing when a number is not finite.
std::optional<std::string> encodedData(const foundation::Json& value);

// The signed 64-bit integer a value stands for: a signed integer, or an unsigned one that fits.
std::optional<std::int64_t> integerValue(const foundation::Json& value);

foundation::Decoded<BrowserProgramJSONValue> fromJSON(const foundation::Json& json,
                                                      foundation::JsonTag<BrowserProgramJSONValue>);

}  // namespace browser_provider
