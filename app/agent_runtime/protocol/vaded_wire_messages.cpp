#include "app/agent_runtime/protocol/vaded_wire_messages.hpp"

namespace wayfern {

foundation::Json toJSON(const VadedWireRequest& request) {
  return foundation::JsonObjectWriter()
      .set("id", request.id)
      .set("method", request.method)
      .set("params", request.params)
      .done();
}

foundation::Json toJSON(const VadedWireNotification& notification) {
  return foundation::JsonObjectWriter()
      .set("method", notification.method)
      .setIfPresent("params", notification.params)
      .done();
}

foundation::Json toJSON(const VadedWireResponse& response) {
  return foundation::JsonObjectWriter().set("id", response.id).set("result", response.result).done();
}

foundation::Json toJSON(const VadedWireError::Body& body) {
  return foundation::JsonObjectWriter()
      .set("code", body.code)
      .setIfPresent("data", body.data)
      .set("message", body.message)
      .done();
}

foundation::Json toJSON(const VadedWireError& error) {
  return foundation::JsonObjectWriter().set("error", error.error).set("id", error.id).done();
}

}  // namespace wayfern
