#include "signin/http/transport_error.hpp"

namespace vaded_http_client {

std::string TransportError::text() const {
  switch (kind) {
    case Kind::builder:
      return "builder error for url (" + url + "): " + detail;
    case Kind::redirect:
      return "error following redirect for url (" + url + "): " + detail;
    case Kind::body:
      return "error decoding response body for url (" + url + "): " + detail;
    case Kind::connect:
    case Kind::timeout:
    case Kind::tls:
    case Kind::request:
      break;
  }
  return "error sending request for url (" + url + "): " + detail;
}

}  // namespace vaded_http_client
