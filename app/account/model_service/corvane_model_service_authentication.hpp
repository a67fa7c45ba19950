#pragma once
// In which headers a model-service request carries the account's access token.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wayfern {

class CorvaneModelServiceAuthentication {
 public:
  // "X-JWT-TOKEN" with the token, "X-Service-Name" with the service name.
  static CorvaneModelServiceAuthentication jwt(std::string serviceName) {
    return CorvaneModelServiceAuthentication(std::move(serviceName));
  }
  // "Authorization" with the token.
  static CorvaneModelServiceAuthentication legacyHeaders() { return CorvaneModelServiceAuthentication(std::nullopt); }

  // The service name of `jwt`; nothing for `legacyHeaders`.
  const std::optional<std::string>& serviceName() const { return serviceName_; }

  // The headers to set (each replacing any earlier value), in order. The value is "Bearer " and the
  // token, a leading "Bearer " of the token being removed once first.
  std::vector<std::pair<std::string, std::string>> headers(std::string_view accessToken) const;

  friend bool operator==(const CorvaneModelServiceAuthentication&, const CorvaneModelServiceAuthentication&) = default;

 private:
  explicit CorvaneModelServiceAuthentication(std::optional<std::string> serviceName)
      : serviceName_(std::move(serviceName)) {}
  std::optional<std::string> serviceName_;
};

}  // namespace wayfern
