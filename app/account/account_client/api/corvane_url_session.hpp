#pragma once
// CorvaneURLSession: carries the account client's HTTP(S) exchanges over the platform's HTTP layer
// (HTTP/2 where the server offers it, TLS through OpenSSL against the system's certificate authorities). Nothing is
// cached, no cookie is kept and no redirect is followed: a 3xx is handed back as the answer. A body is
// read only up to the caller's limit plus one byte; a longer one ends the transfer at once and is
// reported as too large, never downloaded whole.
//
// Transfers run on the transfer thread the session is given (the application's one, shared with its
// other HTTP clients), or on one of its own, so awaiting one never holds a strand. Cancelling the awaiting coroutine ends the transfer and answers the URL-loading code
// for cancellation.
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/http/url_loading_error.hpp"

namespace platform::http {
class HttpTransferThread;
}

namespace wayfern {

struct CorvaneURLSessionConfiguration {
  std::chrono::milliseconds requestTimeout{60'000};   // to connect, and without progress
  std::chrono::milliseconds resourceTimeout{60'000};  // the whole exchange
  // Tests reach a service host name at a loopback port ("host:443:127.0.0.1:port") and trust the test
  // certificate authority; the application leaves both empty.
  std::vector<std::string> connectTo;
  std::optional<std::string> certificateAuthorityFile;
  // The application's transfer thread; none: the session makes one of its own.
  std::shared_ptr<platform::http::HttpTransferThread> transfers;
};

struct CorvaneHTTPRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  std::optional<std::string> body;
};

struct CorvaneHTTPResponse {
  long statusCode = 0;
  // At most the limit plus one byte; `bodyExceedsLimit` when the answer had more than the limit.
  std::string body;
  bool bodyExceedsLimit = false;
};

class CorvaneURLSession {
 public:
  explicit CorvaneURLSession(CorvaneURLSessionConfiguration configuration = {});
  // When it holds its transfer thread last, waits for the transfers under way (each bounded by the
  // resource time-out); on a thread others still hold they finish without the session.
  ~CorvaneURLSession();
  CorvaneURLSession(const CorvaneURLSession&) = delete;
  CorvaneURLSession& operator=(const CorvaneURLSession&) = delete;

  // False when a header name or value holds a line break or NUL (it could add headers of its own);
  // `send` refuses such a request without sending it.
  static bool isSendable(const CorvaneHTTPRequest& request);

  // Any thread, any number at once.
  boost::asio::awaitable<std::expected<CorvaneHTTPResponse, URLLoadingError>> send(CorvaneHTTPRequest request,
                                                                                   std::size_t bodyLimit);

 private:
  struct Transfers;
  CorvaneURLSessionConfiguration configuration_;
  std::unique_ptr<Transfers> transfers_;
};

}  // namespace wayfern
