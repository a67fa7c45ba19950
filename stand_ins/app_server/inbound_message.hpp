#pragma once
// What the application sent on one line, as the app-server side sees it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/json/json.hpp"

namespace stand_in {

using foundation::Json;

struct InboundRequest {
  Json id;  // an integer or a non-empty string
  std::string method;
  std::optional<Json> params;
  friend bool operator==(const InboundRequest&, const InboundRequest&) = default;
};

struct InboundNotification {
  std::string method;
  std::optional<Json> params;
  friend bool operator==(const InboundNotification&, const InboundNotification&) = default;
};

// The application's answer to one of our server requests: a response or an error reply.
struct InboundReply {
  Json id;
  std::optional<Json> result;
  std::optional<Json> error;
  friend bool operator==(const InboundReply&, const InboundReply&) = default;
};

using InboundMessage = std::variant<InboundRequest, InboundNotification, InboundReply>;

struct MalformedLine {
  std::string reason;
  friend bool operator==(const MalformedLine&, const MalformedLine&) = default;
};

// One line without its line feed.
std::expected<InboundMessage, MalformedLine> classifyInboundLine(std::string_view line);

}  // namespace stand_in
