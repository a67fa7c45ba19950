#pragma once
// What the authorization service sent back to the redirect URI, and its verdict against this sign-in.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vaded_login::oauth {

struct CallbackValidation {
  struct StateMismatch {
    friend bool operator==(const StateMismatch&, const StateMismatch&) = default;
  };
  struct ProviderError {
    std::string_view error;
    std::optional<std::string_view> error_description;
    friend bool operator==(const ProviderError&, const ProviderError&) = default;
  };
  struct MissingCode {
    friend bool operator==(const MissingCode&, const MissingCode&) = default;
  };
  struct Code {
    std::string_view code;
    friend bool operator==(const Code&, const Code&) = default;
  };
  std::variant<StateMismatch, ProviderError, MissingCode, Code> verdict;

  friend bool operator==(const CallbackValidation&, const CallbackValidation&) = default;
};

struct CallbackParameters {
  std::optional<std::string> code;
  std::optional<std::string> state;
  std::optional<std::string> error;
  std::optional<std::string> error_description;

  // Reads the four names from the URL's query (the text after "?", without the fragment); a later
  // occurrence of a name replaces an earlier one, other names are ignored.
  static CallbackParameters from_query(std::string_view query);

  // The state is checked first, so an error reply without this sign-in's state never ends it.
  CallbackValidation validate(std::string_view expected_state) const;

  friend bool operator==(const CallbackParameters&, const CallbackParameters&) = default;
};

}  // namespace vaded_login::oauth
