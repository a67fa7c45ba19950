#include "app/shared_values/account/corvane_user_profile.hpp"

#include <boost/url/parse.hpp>

#include "foundation/text/white_space.hpp"

namespace wayfern {

std::expected<void, CorvaneAccountValidationFailure> CorvaneUserProfile::validated() const {
  if (foundation::text::isBlank(id)) return std::unexpected(CorvaneAccountValidationFailure::userIDEmpty());
  if (!avatarURL.empty() && !validatedAvatarURL()) {
    return std::unexpected(CorvaneAccountValidationFailure::avatarURLInvalid());
  }
  return {};
}

const std::string& CorvaneUserProfile::displayName() const {
  for (const std::string* candidate : {&nickname, &email, &phone}) {
    if (!candidate->empty()) return *candidate;
  }
  return id;
}

std::optional<std::string> CorvaneUserProfile::validatedAvatarURL() const {
  if (avatarURL.empty()) return std::nullopt;
  const auto parsed = boost::urls::parse_uri(avatarURL);
  if (!parsed || parsed->scheme() != "https" || !parsed->has_authority() || parsed->host().empty()) {
    return std::nullopt;
  }
  return avatarURL;
}

}  // namespace wayfern
