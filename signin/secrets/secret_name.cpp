#include "signin/secrets/secret_name.hpp"

#include <algorithm>

#include "foundation/text/white_space.hpp"

namespace vaded_secrets {

std::expected<SecretName, SecretsError> SecretName::create(std::string_view raw) {
  const std::string_view trimmed = foundation::text::trimmedWhiteSpace(raw);
  if (trimmed.empty()) return std::unexpected(SecretsError{"secret name must not be empty", std::nullopt});
  const bool valid = std::ranges::all_of(trimmed, [](char character) {
    return (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9') || character == '_';
  });
  if (!valid) return std::unexpected(SecretsError{"secret name must contain only A-Z, 0-9, or _", std::nullopt});
  return SecretName(std::string(trimmed));
}

std::expected<SecretScope, SecretsError> environment_scope(std::string_view id) {
  const std::string_view trimmed = foundation::text::trimmedWhiteSpace(id);
  if (trimmed.empty()) return std::unexpected(SecretsError{"environment id must not be empty", std::nullopt});
  return SecretScope(EnvironmentScope{std::string(trimmed)});
}

std::string canonical_key(const SecretScope& scope, const SecretName& name) {
  if (const auto* environment = std::get_if<EnvironmentScope>(&scope)) return "env/" + environment->id + "/" + name.text();
  return "global/" + name.text();
}

}  // namespace vaded_secrets
