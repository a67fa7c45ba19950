#include "stand_ins/app_server/inbound_message.hpp"

#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

std::optional<Json> member(const Json& object, std::string_view name) {
  const Json* value = object.find(name);
  return value == nullptr ? std::nullopt : std::optional<Json>(*value);
}

bool isValidID(const Json& id) {
  return id.ifInteger() != nullptr || (id.ifString() != nullptr && !id.ifString()->empty());
}

}  // namespace

std::expected<InboundMessage, MalformedLine> classifyInboundLine(std::string_view line) {
  if (line.empty()) return std::unexpected(MalformedLine{"empty line"});
  // Generous depth: the peer reports what the application wrote rather than enforcing its limits.
  auto value = foundation::readJson(line, {.maximumDepth = 512});
  if (!value) return std::unexpected(MalformedLine{"not JSON: " + std::string(foundation::describe(value.error()))});
  if (value->ifObject() == nullptr) return std::unexpected(MalformedLine{"not a JSON object"});
  if (value->find("jsonrpc") != nullptr) return std::unexpected(MalformedLine{"carries a \"jsonrpc\" member"});

  const auto id = member(*value, "id");
  if (id && !isValidID(*id)) {
    return std::unexpected(MalformedLine{"\"id\" is neither an integer nor a non-empty string"});
  }
  const auto method = member(*value, "method");
  if (method && (method->ifString() == nullptr || method->ifString()->empty())) {
    return std::unexpected(MalformedLine{"\"method\" is not a non-empty string"});
  }
  auto params = member(*value, "params");
  auto result = member(*value, "result");
  auto error = member(*value, "error");

  if (method && !result && !error) {
    if (id) return InboundRequest{*id, *method->ifString(), std::move(params)};
    return InboundNotification{*method->ifString(), std::move(params)};
  }
  if (id && !method && (result.has_value() != error.has_value())) {
    return InboundReply{*id, std::move(result), std::move(error)};
  }
  return std::unexpected(MalformedLine{"neither a request, a notification nor a reply"});
}

}  // namespace stand_in
