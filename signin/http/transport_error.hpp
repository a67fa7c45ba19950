#pragma once
// A failure of the transport client: the request could not be built, sent or answered.
#include <optional>
#include <string>

#include "foundation/text/case_name.hpp"

namespace vaded_http_client {

struct TransportError {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, builder, connect, timeout, tls, redirect, request, body)

  Kind kind;
  std::string url;     // the URL the failure concerns, as given
  std::string detail;  // what the library or the check reported
  std::optional<int> status;  // the HTTP status, when the failure came with one

  // "error sending request for url (<url>): <detail>", "builder error: <detail>" and the like.
  std::string text() const;
  friend bool operator==(const TransportError&, const TransportError&) = default;
};

}  // namespace vaded_http_client
