#pragma once
// The signed-in user's profile as the account service reports it. Values are kept as received.
#include <expected>
#include <optional>
#include <string>

#include "app/shared_values/account/corvane_account_validation_failure.hpp"

namespace wayfern {

struct CorvaneUserProfile {
  std::string id;  // the service's user identifier
  std::string email;
  std::string phone;
  std::string avatarURL;
  std::string registerType;  // passed through uninterpreted
  std::string nickname;

  // Fails with `userIDEmpty` when `id` is blank, or `avatarURLInvalid` when a non-empty avatar address
  // is not usable; changes nothing (surrounding blanks stay).
  std::expected<void, CorvaneAccountValidationFailure> validated() const;
  // The first non-empty of nickname, e-mail and phone (untrimmed: one blank counts), else `id`.
  const std::string& displayName() const;
  // The avatar address when it parses as an absolute URL whose scheme is exactly "https" and which has
  // a host; nothing otherwise.
  std::optional<std::string> validatedAvatarURL() const;

  friend bool operator==(const CorvaneUserProfile&, const CorvaneUserProfile&) = default;
};

}  // namespace wayfern
