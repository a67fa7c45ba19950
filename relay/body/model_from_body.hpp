#pragma once
// The `model` of a Responses request body, read from the top level only; nested values are skipped.
#include <expected>
#include <string>
#include <string_view>

namespace relay {

// Fails with "invalid JSON", "expected object", "model required" or "duplicate model".
std::expected<std::string, std::string> modelFromBody(std::string_view body);

}  // namespace relay
