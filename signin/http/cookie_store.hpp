#pragma once
// What a transport client asks of a cookie store: the cookies a response sets, and the Cookie header
// for a request. Implementations are shared by many clients on many threads.
#include <optional>
#include <string>
#include <vector>

namespace vaded_http_client {

class CookieStore {
 public:
  virtual ~CookieStore() = default;
  // The values of every Set-Cookie header of a response, in header order, and the URL it came from.
  virtual void store_response_cookies(const std::vector<std::string>& set_cookie_values, const std::string& url) = 0;
  virtual std::optional<std::string> cookie_header_for(const std::string& url) = 0;
};

}  // namespace vaded_http_client
