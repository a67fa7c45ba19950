#include "signin/oauth/callback_parameters.hpp"

#include "foundation/text/form_urlencoded.hpp"

namespace vaded_login::oauth {

CallbackParameters CallbackParameters::from_query(std::string_view query) {
  CallbackParameters parameters;
  for (auto& [name, value] : foundation::text::formUrldecode(query)) {
    if (name == "code") {
      parameters.code = std::move(value);
    } else if (name == "state") {
      parameters.state = std::move(value);
    } else if (name == "error") {
      parameters.error = std::move(value);
    } else if (name == "error_description") {
      parameters.error_description = std::move(value);
    }
  }
  return parameters;
}

CallbackValidation CallbackParameters::validate(std::string_view expected_state) const {
  if (!state || *state != expected_state) return {CallbackValidation::StateMismatch{}};
  if (error) {
    std::optional<std::string_view> description;
    if (error_description) description = *error_description;
    return {CallbackValidation::ProviderError{*error, description}};
  }
  if (!code || code->empty()) return {CallbackValidation::MissingCode{}};
  return {CallbackValidation::Code{*code}};
}

}  // namespace vaded_login::oauth
