#pragma once
// Adds the account's access token to a request for the maker's model service, in the headers the
// configured model-service authentication names. Setting a header replaces every earlier value of that
// field (names compared without case); no other header is touched.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/account/model_service/corvane_model_service_authentication.hpp"

namespace wayfern {

using ModelServiceRequestHeaders = std::vector<std::pair<std::string, std::string>>;

class MacOSCorvaneModelServiceRequestAuthorizer {
 public:
  explicit MacOSCorvaneModelServiceRequestAuthorizer(CorvaneModelServiceAuthentication authentication)
      : authentication_(std::move(authentication)) {}

  const CorvaneModelServiceAuthentication& authentication() const { return authentication_; }

  // jwt: "X-JWT-TOKEN" = "Bearer " + the token without one leading "Bearer ", "X-Service-Name" = the
  // service name. Legacy headers: "Authorization" = "Bearer " + the token without that prefix.
  void authorize(ModelServiceRequestHeaders& headers, std::string_view accessToken) const;
  // As `authorize` for jwt; legacy headers put the token, unchanged, into "x-api-key".
  void authorizeWithAPIKey(ModelServiceRequestHeaders& headers, std::string_view accessToken) const;

 private:
  CorvaneModelServiceAuthentication authentication_;
};

}  // namespace wayfern
