#pragma once
// What a transport client asks of a cookie store: the cookies a response sets, and the Cookie header
// for a request. Implementations are shared by many clients on many threads.
#include <optional>
#include <string>
#include <vector>

namespace signin {

class CookieStore {
 public:
  virtual ~CookieStore() = default;
  // The values of every Set-Cookie header of a response, in header order, and the URL it came from.
  virtual void storeResponseCookies(const std::vector<std::string>& setCookieValues, const std::string& url) = 0;
  virtual std::optional<std::string> cookieHeaderFor(const std::string& url) = 0;
};

}  // namespace signin
