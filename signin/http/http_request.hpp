#pragma once
// One HTTP request and one response, as the transport client sends and receives them.
#include <chrono>
#include <optional>
#include <string>

#include "signin/http/header_map.hpp"

namespace vaded_http_client {

struct HttpRequest {
  std::string method;
  std::string url;  // absolute
  HeaderMap headers;
  std::optional<std::string> body;
  // The whole exchange, connection included, ends within this when given.
  std::optional<std::chrono::milliseconds> timeout;
  // Connecting (TLS included) ends within this when given.
  std::optional<std::chrono::milliseconds> connect_timeout = {};
};

struct HttpResponse {
  int status = 0;
  HeaderMap headers;
  std::string body;
  std::string url;      // of the request that produced it (the last hop)
  std::string version;  // "HTTP/1.1", "HTTP/2"
};

}  // namespace vaded_http_client
