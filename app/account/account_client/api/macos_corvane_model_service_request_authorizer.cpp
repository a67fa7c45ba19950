#include "app/account/account_client/api/macos_corvane_model_service_request_authorizer.hpp"

#include <algorithm>

namespace wayfern {
namespace {

bool isSameModelServiceHeaderName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

void setModelServiceHeader(ModelServiceRequestHeaders& headers, std::string name, std::string value) {
  std::erase_if(headers, [&](const auto& header) { return isSameModelServiceHeaderName(header.first, name); });
  headers.emplace_back(std::move(name), std::move(value));
}

}  // namespace

void MacOSCorvaneModelServiceRequestAuthorizer::authorize(ModelServiceRequestHeaders& headers,
                                                          std::string_view accessToken) const {
  for (auto& [name, value] : authentication_.headers(accessToken)) setModelServiceHeader(headers, std::move(name), std::move(value));
}

void MacOSCorvaneModelServiceRequestAuthorizer::authorizeWithAPIKey(ModelServiceRequestHeaders& headers,
                                                                    std::string_view accessToken) const {
  if (!authentication_.serviceName()) {
    setModelServiceHeader(headers, "x-api-key", std::string(accessToken));
    return;
  }
  authorize(headers, accessToken);
}

}  // namespace wayfern
