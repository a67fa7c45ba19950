#pragma once
// A failure of the secrets backend: its own message, and the text of the error that caused it.
#include <optional>
#include <string>

namespace vaded_secrets {

struct SecretsError {
  std::string message;
  std::optional<std::string> cause;

  // The outermost message, as callers show it.
  const std::string& text() const { return message; }
  friend bool operator==(const SecretsError&, const SecretsError&) = default;
};

}  // namespace vaded_secrets
