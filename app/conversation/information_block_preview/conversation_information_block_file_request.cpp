#include "app/conversation/information_block_preview/conversation_information_block_file_request.hpp"

namespace wayfern {
namespace {

// Absent, or present with the kind asked for; `false` when present with another.
template <typename Value, typename Read>
bool readOptional(const foundation::Json& body, std::string_view name, std::optional<Value>& into, Read read) {
  const foundation::Json* member = body.find(name);
  if (member == nullptr) return true;
  const auto value = read(*member);
  if (!value) return false;
  into = *value;
  return true;
}

std::optional<std::int64_t> integerOf(const foundation::Json& value) {
  if (const auto* integer = value.ifInteger()) return *integer;
  return std::nullopt;
}

std::optional<double> numberOf(const foundation::Json& value) {
  if (const auto* integer = value.ifInteger()) return static_cast<double>(*integer);
  if (const auto* number = value.ifNumber()) return *number;
  return std::nullopt;
}

std::optional<std::string> textOf(const foundation::Json& value) {
  if (const auto* text = value.ifString()) return *text;
  return std::nullopt;
}

}  // namespace

std::optional<ConversationInformationBlockFileRequest> ConversationInformationBlockFileRequest::read(
    const foundation::Json& body) {
  if (body.ifObject() == nullptr) return std::nullopt;
  ConversationInformationBlockFileRequest request;
  const std::string* generation = body.findString("generation");
  const std::string* path = body.findString("path");
  if (generation == nullptr || path == nullptr) return std::nullopt;
  request.generation = *generation;
  request.path = *path;
  if (!readOptional(body, "line", request.line, integerOf) || !readOptional(body, "column", request.column, integerOf) ||
      !readOptional(body, "action", request.action, textOf) || !readOptional(body, "clientX", request.clientX, numberOf) ||
      !readOptional(body, "clientY", request.clientY, numberOf)) {
    return std::nullopt;
  }
  return request;
}

}  // namespace wayfern
