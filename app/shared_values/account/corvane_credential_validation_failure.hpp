#pragma once
// Why a credential breaks the rules it must satisfy before it is stored or used. The case name is
// the stable failure code.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

// The token a validation failure is about; in `expirationInvalid`, the token whose expiry it is.
FOUNDATION_NAMED_ENUM(CorvaneCredentialTokenField, accessToken, refreshToken);

// The case name ("refreshToken").
std::string_view rawValue(CorvaneCredentialTokenField field);

class CorvaneCredentialValidationFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    tokenLengthInvalid,
    tokenCharactersInvalid,
    expirationInvalid,
    refreshFieldsIncomplete
  );

  static CorvaneCredentialValidationFailure tokenLengthInvalid(CorvaneCredentialTokenField field);
  static CorvaneCredentialValidationFailure tokenCharactersInvalid(CorvaneCredentialTokenField field);
  static CorvaneCredentialValidationFailure expirationInvalid(CorvaneCredentialTokenField field);
  static CorvaneCredentialValidationFailure refreshFieldsIncomplete();

  Case kind() const { return kind_; }
  // The token concerned; nothing for `refreshFieldsIncomplete`.
  std::optional<CorvaneCredentialTokenField> field() const { return field_; }

  // The case name, e.g. "tokenLengthInvalid".
  std::string_view code() const;
  // "tokenLengthInvalid(Wayfern.CorvaneCredentialTokenField.accessToken)", "refreshFieldsIncomplete".
  std::string plainText() const;
  // "Wayfern.CorvaneCredentialValidationFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const CorvaneCredentialValidationFailure&,
                         const CorvaneCredentialValidationFailure&) = default;

 private:
  CorvaneCredentialValidationFailure(Case kind, std::optional<CorvaneCredentialTokenField> field)
      : kind_(kind), field_(field) {}
  Case kind_;
  std::optional<CorvaneCredentialTokenField> field_;
};

}  // namespace wayfern
