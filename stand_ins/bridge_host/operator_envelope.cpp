#include "stand_ins/bridge_host/operator_envelope.hpp"

namespace bridge_host {
namespace {

// The API protocol version the stand-in's record publishes.
constexpr std::string_view kAPIProtocolVersion = "1";

}  // namespace

foundation::Json operatorFrame(foundation::JsonObject message, const foundation::Json& hello, const std::string& sessionID) {
  message.try_emplace("protocolVersion", kAPIProtocolVersion);
  foundation::JsonObject envelope{{"kind", "bridge:operator"},
                                  {"protocolVersion", "2.0.0"},
                                  {"bridgeSessionId", sessionID},
                                  {"message", std::move(message)}};
  for (const auto member : {"browserInstanceId", "connectionId", "runtimeGeneration"}) {
    if (const auto* value = hello.find(member)) envelope[member] = *value;
  }
  return foundation::Json(std::move(envelope));
}

}  // namespace bridge_host
