#include "stand_ins/app_server/conversation_messages.hpp"

#include <utility>

namespace stand_in {

using foundation::Json;
using foundation::JsonObject;

Json response(const Json& id, Json result) { return JsonObject{{"id", id}, {"result", std::move(result)}}; }

Json errorResponse(const Json& id, std::int64_t code, std::string message) {
  return JsonObject{{"error", JsonObject{{"code", Json(code)}, {"message", Json(std::move(message))}}}, {"id", id}};
}

Json notification(std::string_view method, JsonObject params) {
  return JsonObject{{"method", Json(method)}, {"params", Json(std::move(params))}};
}

std::string stringMember(const Json& object, std::string_view name) {
  const std::string* value = object.findString(name);
  return value ? *value : std::string();
}

}  // namespace stand_in
