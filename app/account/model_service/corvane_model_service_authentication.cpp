#include "app/account/model_service/corvane_model_service_authentication.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kBearerPrefix = "Bearer ";

}  // namespace

std::vector<std::pair<std::string, std::string>> CorvaneModelServiceAuthentication::headers(
    std::string_view accessToken) const {
  if (accessToken.starts_with(kBearerPrefix)) accessToken.remove_prefix(kBearerPrefix.size());
  std::string value(kBearerPrefix);
  value += accessToken;
  if (serviceName_) return {{"X-JWT-TOKEN", std::move(value)}, {"X-Service-Name", *serviceName_}};
  return {{"Authorization", std::move(value)}};
}

}  // namespace wayfern
