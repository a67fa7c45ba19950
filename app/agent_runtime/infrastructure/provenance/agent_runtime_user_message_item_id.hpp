#pragma once
// The "id" of a user-message item of a turn.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

// 1 to 256 UTF-8 bytes.
class AgentRuntimeUserMessageItemID {
 public:
  static constexpr std::size_t kByteLimit = 256;
  // Nothing when the text is empty or longer than the limit.
  static std::optional<AgentRuntimeUserMessageItemID> make(std::string_view value);

  const std::string& rawValue() const { return rawValue_; }
  friend bool operator==(const AgentRuntimeUserMessageItemID&, const AgentRuntimeUserMessageItemID&) = default;

 private:
  explicit AgentRuntimeUserMessageItemID(std::string value) : rawValue_(std::move(value)) {}
  std::string rawValue_;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::AgentRuntimeUserMessageItemID> {
  std::size_t operator()(const wayfern::AgentRuntimeUserMessageItemID& id) const noexcept {
    return std::hash<std::string>{}(id.rawValue());
  }
};
