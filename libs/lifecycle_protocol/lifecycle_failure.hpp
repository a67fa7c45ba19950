#pragma once
// The one error of the lifecycle protocol's operations, and the two outside errors that pass through it
// unchanged: a frame that is no JSON text, and one that the typed decoder refuses. Programs report the
// outside errors under the fallback code.
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/json/json_coding.hpp"
#include "foundation/json/json_text.hpp"

namespace lifecycle_protocol {

// A failure with its code, one of the protocol's stable texts ("frameLimit", "schemaInvalid" ...).
struct Failure {
  std::string code;
  friend bool operator==(const Failure&, const Failure&) = default;
};

inline constexpr std::string_view kFallbackFailureCode = "invalidOrFailed";

using LifecycleError = std::variant<Failure, foundation::JsonReadError, foundation::DecodingFailure>;

template <class T>
using Result = std::expected<T, Failure>;
template <class T>
using Decoded = std::expected<T, LifecycleError>;

inline std::unexpected<Failure> failed(std::string_view code) { return std::unexpected(Failure{std::string(code)}); }

// The code a program reports for the error: a failure's own, the fallback for the outside errors.
std::string reportedCode(const LifecycleError& error);

}  // namespace lifecycle_protocol
