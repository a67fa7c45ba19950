#include "app/shared_values/account/corvane_response_decoding_failure.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace wayfern {
namespace {

using Kind = CorvaneResponseDecodingFailure::Kind;

Kind kindOf(foundation::DecodingFailure::Kind kind) {
  switch (kind) {
    case foundation::DecodingFailure::Kind::typeMismatch: return Kind::typeMismatch;
    case foundation::DecodingFailure::Kind::keyNotFound: return Kind::missingKey;
    case foundation::DecodingFailure::Kind::valueNotFound: return Kind::nullValue;
    case foundation::DecodingFailure::Kind::dataCorrupted: return Kind::dataCorrupted;
  }
  return Kind::unknown;
}

// The JSON layer writes a list index as its decimal digits without leading zeros; no wire key is made
// of digits alone. A component such as "007" can only be a member name of the answer.
std::optional<std::uint64_t> listIndex(std::string_view component) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (component.empty() || !std::all_of(component.begin(), component.end(), isDigit)) return std::nullopt;
  if (component.size() > 1 && component.front() == '0') return std::nullopt;
  std::uint64_t index = 0;
  const auto [end, error] = std::from_chars(component.data(), component.data() + component.size(), index);
  if (error != std::errc{} || end != component.data() + component.size()) return std::nullopt;
  return index;
}

std::string renderedComponent(std::string_view component) {
  if (const auto index = listIndex(component)) return "[" + std::to_string(*index) + "]";
  if (std::find(corvaneDecodingPathKeys.begin(), corvaneDecodingPathKeys.end(), component) !=
      corvaneDecodingPathKeys.end()) {
    return std::string(component);
  }
  return "<field>";
}

}  // namespace

CorvaneResponseDecodingFailure CorvaneResponseDecodingFailure::fromError(const foundation::DecodingFailure& error) {
  CorvaneResponseDecodingFailure failure{kindOf(error.kind), {}};
  const std::size_t kept = std::min(error.codingPath.size(), kMaximumPathComponents);
  for (std::size_t index = 0; index < kept; ++index) {
    if (index > 0) failure.fieldPath += '.';
    failure.fieldPath += renderedComponent(error.codingPath[index]);
  }
  return failure;
}

CorvaneResponseDecodingFailure CorvaneResponseDecodingFailure::fromOtherError() {
  return CorvaneResponseDecodingFailure{Kind::unknown, {}};
}

std::string_view rawValue(CorvaneResponseDecodingFailure::Kind kind) { return foundation::caseName(kind); }

std::optional<CorvaneResponseDecodingFailure::Kind> corvaneResponseDecodingFailureKindFromRawValue(
    std::string_view text) {
  return foundation::caseFromName<Kind>(text);
}

}  // namespace wayfern
