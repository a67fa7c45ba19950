#pragma once
// A failure of the transport client: the request could not be built, sent or answered.
#include <optional>
#include <string>

#include "foundation/text/case_name.hpp"
#include "signin/http/header_map.hpp"

namespace vaded_http_client {

// The head of an answer that had arrived in full before its body could not be read.
struct ReceivedHead {
  int status = 0;
  HeaderMap headers;
  friend bool operator==(const ReceivedHead&, const ReceivedHead&) = default;
};

struct TransportError {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, builder, connect, timeout, tls, redirect, request, body)

  Kind kind;
  std::string url;     // the URL the failure concerns, as given
  std::string detail;  // what the library or the check reported
  std::optional<int> status;  // the HTTP status, when the failure came with one
  // Set when the failure came while the body was read: callers that judge an answer by its head (an
  // error status says more than the cut) read it; the failure itself stays a failure for the others.
  std::optional<ReceivedHead> head_before_body_failure = {};

  // "error sending request for url (<url>): <detail>", "builder error: <detail>" and the like.
  std::string text() const;
  friend bool operator==(const TransportError&, const TransportError&) = default;
};

}  // namespace vaded_http_client
