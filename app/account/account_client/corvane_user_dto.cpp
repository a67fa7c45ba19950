#include "app/account/account_client/corvane_user_dto.hpp"

#include "app/account/account_client/corvane_envelope.hpp"

namespace wayfern {

foundation::Decoded<CorvaneTokenDTO> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneTokenDTO>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(token, reader.required<std::string>("token"));
  FOUNDATION_TRY(expiresAt, reader.required<CorvaneWireInteger>("expire_at"));
  FOUNDATION_TRY(refreshToken, reader.required<std::string>("refresh_token"));
  FOUNDATION_TRY(refreshExpiresAt, reader.required<CorvaneWireInteger>("refresh_expire_at"));
  return CorvaneTokenDTO{std::move(token), expiresAt.value, std::move(refreshToken), refreshExpiresAt.value};
}

foundation::Decoded<CorvaneUserDTO> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneUserDTO>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(id, reader.optional<std::string>("id"));
  FOUNDATION_TRY(email, reader.optional<std::string>("email"));
  FOUNDATION_TRY(phone, reader.optional<std::string>("phone"));
  FOUNDATION_TRY(avatar, reader.optional<std::string>("avatar"));
  FOUNDATION_TRY(registerType, reader.optional<std::string>("register_type"));
  FOUNDATION_TRY(nickname, reader.optional<std::string>("nickname"));
  FOUNDATION_TRY(token, reader.optional<CorvaneTokenDTO>("token"));
  return CorvaneUserDTO{std::move(id),           std::move(email),    std::move(phone), std::move(avatar),
                        std::move(registerType), std::move(nickname), std::move(token)};
}

CorvaneUserProfile CorvaneUserDTO::profile() const {
  return CorvaneUserProfile{id.value_or(""),           email.value_or(""),   phone.value_or(""), avatar.value_or(""),
                            registerType.value_or(""), nickname.value_or("")};
}

std::optional<CorvaneCredential> CorvaneUserDTO::credential() const {
  if (!token) return std::nullopt;
  return CorvaneCredential{token->token, token->expiresAtUnixSeconds, token->refreshToken,
                           token->refreshExpiresAtUnixSeconds};
}

foundation::Json toJSON(const CorvaneRefreshRequestDTO& request) {
  return foundation::JsonObjectWriter().set("refresh_token", request.refreshToken).done();
}

}  // namespace wayfern
