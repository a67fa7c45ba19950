#pragma once
// An identifier the app-server issued for a turn, item or approval of a server request. The
// application only compares it and sends it back; it never interprets it.
#include <optional>
#include <string>
#include <utility>

namespace wayfern {

class AgentRuntimeOpaqueServerRequestID {
 public:
  // Nothing for the empty text; any other text is kept exactly as received.
  static std::optional<AgentRuntimeOpaqueServerRequestID> init(std::string value) {
    if (value.empty()) return std::nullopt;
    return AgentRuntimeOpaqueServerRequestID(std::move(value));
  }

  const std::string& rawValue() const { return rawValue_; }
  friend bool operator==(const AgentRuntimeOpaqueServerRequestID&, const AgentRuntimeOpaqueServerRequestID&) = default;

 private:
  explicit AgentRuntimeOpaqueServerRequestID(std::string value) : rawValue_(std::move(value)) {}
  std::string rawValue_;
};

}  // namespace wayfern
