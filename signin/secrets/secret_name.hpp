#pragma once
// Names and scopes of stored secrets: a name of A-Z, 0-9 and "_", global or within one environment,
// stored under the canonical key "global/<name>" or "env/<id>/<name>".
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "signin/secrets/secrets_error.hpp"

namespace vaded_secrets {

class SecretName {
 public:
  // Trimmed of white space; refused when empty or holding another character.
  static std::expected<SecretName, SecretsError> create(std::string_view raw);
  const std::string& text() const { return text_; }
  friend bool operator==(const SecretName&, const SecretName&) = default;

 private:
  explicit SecretName(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

struct GlobalScope {
  friend bool operator==(const GlobalScope&, const GlobalScope&) = default;
};
struct EnvironmentScope {
  std::string id;
  friend bool operator==(const EnvironmentScope&, const EnvironmentScope&) = default;
};
using SecretScope = std::variant<GlobalScope, EnvironmentScope>;

// Trimmed of white space; refused when nothing is left.
std::expected<SecretScope, SecretsError> environment_scope(std::string_view id);
std::string canonical_key(const SecretScope& scope, const SecretName& name);

struct SecretListEntry {
  SecretScope scope;
  SecretName name;
  friend bool operator==(const SecretListEntry&, const SecretListEntry&) = default;
};

}  // namespace vaded_secrets
